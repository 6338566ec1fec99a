// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instanceservice.h"

#include "app/quitsignals.h"
#include "platform/log.h"

InstanceService::InstanceService(QObject *parent) : QObject(parent) {}

bool InstanceService::accept(qulonglong notAfter)
{
    // A quit signal may have arrived before the event loop saw it. Taking the request would leave
    // its caller ending in the belief that a Stowly runs, and then none would.
    if (m_quitting || QuitSignals::pending()) {
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(InstanceProtocol::quittingError),
                           QStringLiteral("Stowly is quitting"));
        return false;
    }
    // This process was stopped or busy past the time its caller waited: the caller has reported
    // the failure and ended, and a panel or window appearing now would come out of nowhere.
    if (notAfter != 0 && InstanceProtocol::nowMicroseconds() > notAfter) {
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(InstanceProtocol::expiredError),
                           QStringLiteral("the caller has stopped waiting"));
        Log::write(QStringLiteral("Stowly: dropped a request whose caller had stopped waiting"));
        return false;
    }
    return true;
}

void InstanceService::withToken(const QString &token, void (InstanceService::*request)())
{
    Q_EMIT activationTokenReceived(token);
    Q_EMIT(this->*request)();
}

void InstanceService::Show()
{
    if (accept())
        Q_EMIT showRequested();
}

void InstanceService::Toggle()
{
    if (accept())
        Q_EMIT toggleRequested();
}

void InstanceService::Settings()
{
    if (accept())
        Q_EMIT settingsRequested();
}

void InstanceService::Show(const QString &activationToken)
{
    if (accept())
        withToken(activationToken, &InstanceService::showRequested);
}

void InstanceService::Toggle(const QString &activationToken)
{
    if (accept())
        withToken(activationToken, &InstanceService::toggleRequested);
}

void InstanceService::Show(const QString &activationToken, qulonglong notAfter)
{
    if (accept(notAfter))
        withToken(activationToken, &InstanceService::showRequested);
}

void InstanceService::Toggle(const QString &activationToken, qulonglong notAfter)
{
    if (accept(notAfter))
        withToken(activationToken, &InstanceService::toggleRequested);
}

void InstanceService::Settings(qulonglong notAfter)
{
    if (accept(notAfter))
        Q_EMIT settingsRequested();
}

void InstanceService::Start()
{
    accept();
}

void InstanceService::Start(qulonglong notAfter)
{
    accept(notAfter);
}
