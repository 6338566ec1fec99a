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

void InstanceService::Show(const QString &activationToken)
{
    Q_EMIT activationTokenReceived(activationToken);
    Q_EMIT showRequested();
}

void InstanceService::Toggle(const QString &activationToken)
{
    Q_EMIT activationTokenReceived(activationToken);
    Q_EMIT toggleRequested();
}
