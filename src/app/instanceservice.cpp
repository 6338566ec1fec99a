#include "app/instanceservice.h"

#include "app/quitsignals.h"

InstanceService::InstanceService(QObject *parent) : QObject(parent) {}

void InstanceService::Show()
{
    if (!refuseWhileQuitting())
        Q_EMIT showRequested();
}

void InstanceService::Toggle()
{
    if (!refuseWhileQuitting())
        Q_EMIT toggleRequested();
}

bool InstanceService::refuseWhileQuitting()
{
    // A quit signal may have arrived before the event loop saw it. Taking the request would leave
    // its caller ending in the belief that a Stowly runs, and then none would.
    if (!m_quitting && !QuitSignals::pending())
        return false;
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(quittingError), QStringLiteral("Stowly is quitting"));
    return true;
}

void InstanceService::Show(const QString &activationToken)
{
    if (refuseWhileQuitting())
        return;
    Q_EMIT activationTokenReceived(activationToken);
    Q_EMIT showRequested();
}

void InstanceService::Toggle(const QString &activationToken)
{
    if (refuseWhileQuitting())
        return;
    Q_EMIT activationTokenReceived(activationToken);
    Q_EMIT toggleRequested();
}

void InstanceService::Settings()
{
    if (!refuseWhileQuitting())
        Q_EMIT settingsRequested();
}
