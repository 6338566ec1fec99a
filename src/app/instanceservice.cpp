#include "app/instanceservice.h"

InstanceService::InstanceService(QObject *parent) : QObject(parent) {}

void InstanceService::Show()
{
    Q_EMIT showRequested();
}

void InstanceService::Toggle()
{
    Q_EMIT toggleRequested();
}

void InstanceService::Settings()
{
    Q_EMIT settingsRequested();
}
