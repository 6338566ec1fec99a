// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include "app/instancelock.h"
#include "app/instanceprotocol.h"
#include "app/instanceservice.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// How long a Stowly that no longer answers may take to let go of the name, and one that let go
// of it to save and let go of the lock.
constexpr auto kTakeOverTime = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

QString methodFor(SingleInstance::Request request)
{
    switch (request) {
    case SingleInstance::Request::toggle:
        return QStringLiteral("Toggle");
    case SingleInstance::Request::settings:
        return QStringLiteral("Settings");
    case SingleInstance::Request::start:
        return QStringLiteral("Start");
    case SingleInstance::Request::show:
        break;
    }
    return QStringLiteral("Show");
}

// The request, in the form Stowly's own command line sends (instanceprotocol.h).
QDBusMessage callInstance(QDBusConnection &bus, SingleInstance::Request request)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(InstanceProtocol::busName),
        QString::fromLatin1(InstanceProtocol::objectPath),
        QString::fromLatin1(InstanceProtocol::interfaceName), methodFor(request));
    call.setAutoStartService(false);
    if (request == SingleInstance::Request::show || request == SingleInstance::Request::toggle)
        call << QString::fromStdString(InstanceProtocol::activationTokenFromEnvironment());
    call << qulonglong(InstanceProtocol::nowMicroseconds() +
                       InstanceProtocol::acceptWindowMs * 1000u);
    return bus.call(call, QDBus::Block, InstanceProtocol::answerTimeoutMs);
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent), m_service(new InstanceService(this))
{
    connect(m_service, &InstanceService::showRequested, this, &SingleInstance::showRequested);
    connect(m_service, &InstanceService::toggleRequested, this, &SingleInstance::toggleRequested);
    connect(m_service, &InstanceService::activationTokenReceived, this,
            &SingleInstance::activationTokenReceived);
    connect(m_service, &InstanceService::settingsRequested, this,
            &SingleInstance::settingsRequested);
}

SingleInstance::~SingleInstance()
{
    releaseLock();
}

QString SingleInstance::lockFilePath()
{
    return QFile::decodeName(QByteArray::fromStdString(InstanceLock::path()));
}

SingleInstance::Outcome SingleInstance::claim(Request request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_hasBus = bus.isConnected();
    return m_hasBus ? claimOnBus(request) : claimWithoutBus(request);
}

SingleInstance::Outcome SingleInstance::claimForBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_hasBus = bus.isConnected();
    if (!m_hasBus) {
        m_error = QStringLiteral("started for a D-Bus request, but the session bus is out of "
                                 "reach: ") +
                  bus.lastError().message();
        return Outcome::failed;
    }
    bus.registerObject(QString::fromLatin1(InstanceService::objectPath), m_service,
                       QDBusConnection::ExportScriptableSlots);
    return registerOnBus();
}

SingleInstance::Outcome SingleInstance::claimOnBus(Request request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = QString::fromLatin1(InstanceService::busName);

    // The object is in place before the name is ours, so no early call finds nothing there.
    bus.registerObject(QString::fromLatin1(InstanceService::objectPath), m_service,
                       QDBusConnection::ExportScriptableSlots);
    const Clock::time_point deadline = Clock::now() + kTakeOverTime;
    for (;;) {
        const Outcome registered = registerOnBus();
        if (registered != Outcome::forwarded)
            return registered;

        // Another process owns the name: hand it the request.
        const QDBusMessage answer = callInstance(bus, request);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Outcome::forwarded;
        const QString error = answer.errorName();
        // A Stowly from before quiet starts knows no Start, and has nothing to do for one.
        if (request == Request::start &&
            error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return Outcome::forwarded;
        if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            error == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
            error == QLatin1String(InstanceProtocol::expiredError)) {
            m_error = QStringLiteral("the running Stowly did not answer within 3 seconds (is it "
                                     "stopped or hung?)");
            return Outcome::failed;
        }
        // The owner is ending (it refused, or its object is gone): wait for the name to be free,
        // then claim again. Another start may take it first; that one then answers.
        bool owned = true;
        do {
            const QDBusReply<bool> held = bus.interface()->isServiceRegistered(name);
            owned = held.isValid() && held.value();
            if (owned)
                std::this_thread::sleep_for(kPollInterval);
        } while (owned && Clock::now() < deadline);
        if (owned) {
            m_error = QStringLiteral("the running Stowly did not answer: ") + answer.errorMessage();
            return Outcome::failed;
        }
        if (Clock::now() >= deadline) {
            m_error = QStringLiteral("another Stowly keeps starting and ending; try again");
            return Outcome::failed;
        }
    }
}

SingleInstance::Outcome SingleInstance::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromLatin1(InstanceService::busName),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        m_error = QStringLiteral("cannot use the session bus: ") + reply.error().message();
        return Outcome::failed;
    }
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return Outcome::forwarded;
    // A Stowly that just let go of the name may still be saving; one of another session keeps
    // the lock.
    const Clock::time_point lockDeadline = Clock::now() + kTakeOverTime;
    bool locked = takeLock();
    while (!locked && Clock::now() < lockDeadline) {
        std::this_thread::sleep_for(kPollInterval);
        locked = takeLock();
    }
    if (!locked) {
        m_error = QStringLiteral("another Stowly of this user runs in another session");
        return Outcome::failed;
    }
    // Connected before the Application's save at quit, so the name goes first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SingleInstance::releaseName);
    return Outcome::primary;
}

SingleInstance::Outcome SingleInstance::claimWithoutBus(Request request)
{
    if (!takeLock()) {
        // A quiet start has nothing to ask of the Stowly that runs.
        if (request == Request::start)
            return Outcome::forwarded;
        m_error = QStringLiteral("Stowly is already running, and without a session bus it cannot "
                                 "be asked to show its panel");
        return Outcome::failed;
    }
    Log::write(QStringLiteral("Stowly: no D-Bus session bus — `stowly toggle` is unavailable"));
    return Outcome::primary;
}

void SingleInstance::releaseName()
{
    m_service->setQuitting();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.interface()->unregisterService(QString::fromLatin1(InstanceService::busName));
}

void SingleInstance::releaseLock()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool SingleInstance::takeLock()
{
    const QString path = lockFilePath();
    const int fd = InstanceLock::open(InstanceLock::path(), true);
    if (fd < 0) {
        // Cannot tell whether another one runs; better to run than to refuse.
        const int error = errno;
        Log::write(QStringLiteral("Stowly: could not open the instance lock ") + path +
                   QStringLiteral(" — ") +
                   (error == ELOOP    ? QStringLiteral("it is a symbolic link")
                    : error == EEXIST ? QStringLiteral("it is not a regular file")
                                      : QString::fromLocal8Bit(std::strerror(error))));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        Log::write(QStringLiteral("Stowly: could not take the instance lock ") + path +
                   QStringLiteral(" — ") + QString::fromLocal8Bit(std::strerror(error)));
        return true;
    }
    m_lockFd = fd;
    return true;
}
