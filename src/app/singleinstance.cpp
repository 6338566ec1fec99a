#include "app/singleinstance.h"

#include "app/instanceservice.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A running Stowly answers at once; this only bounds a hung one.
constexpr int kCallTimeoutMs = 10000;
// The owner may end between our failed claim and our call: claim again a few times.
constexpr int kClaimAttempts = 3;
constexpr int kLockRetries = 20;
constexpr unsigned long kLockRetryMs = 100;

QString methodFor(SingleInstance::Request request)
{
    switch (request) {
    case SingleInstance::Request::toggle:
        return QStringLiteral("Toggle");
    case SingleInstance::Request::settings:
        return QStringLiteral("Settings");
    case SingleInstance::Request::show:
        break;
    }
    return QStringLiteral("Show");
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent), m_service(new InstanceService(this))
{
    connect(m_service, &InstanceService::showRequested, this, &SingleInstance::showRequested);
    connect(m_service, &InstanceService::toggleRequested, this, &SingleInstance::toggleRequested);
    connect(m_service, &InstanceService::settingsRequested, this,
            &SingleInstance::settingsRequested);
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::lockFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/stowly.lock");
}

SingleInstance::Outcome SingleInstance::claim(Request request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_hasBus = bus.isConnected();
    return m_hasBus ? claimOnBus(request) : claimWithoutBus();
}

SingleInstance::Outcome SingleInstance::claimOnBus(Request request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = QString::fromLatin1(InstanceService::busName);
    const QString path = QString::fromLatin1(InstanceService::objectPath);
    // The object is in place before the name is ours, so no early call finds nothing there.
    bus.registerObject(path, m_service, QDBusConnection::ExportScriptableSlots);

    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid()) {
            m_error = QStringLiteral("cannot use the session bus: ") + reply.error().message();
            return Outcome::failed;
        }
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            // A Stowly that just ended may not have let go of its lock yet; one of another
            // session keeps it.
            bool locked = takeLock();
            for (int wait = 0; !locked && wait < kLockRetries; ++wait) {
                QThread::msleep(kLockRetryMs);
                locked = takeLock();
            }
            if (!locked) {
                m_error = QStringLiteral("another Stowly of this user runs in another session");
                return Outcome::failed;
            }
            return Outcome::primary;
        }

        const QDBusMessage call = QDBusMessage::createMethodCall(
            name, path, QString::fromLatin1(InstanceService::interfaceName), methodFor(request));
        const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Outcome::forwarded;
        // An owner that ended meanwhile (or while answering) leaves the name free: claim again.
        if (bus.interface()->isServiceRegistered(name).value()) {
            m_error = QStringLiteral("the running Stowly did not answer: ") + answer.errorMessage();
            return Outcome::failed;
        }
    }
    m_error = QStringLiteral("another Stowly keeps starting and ending; try again");
    return Outcome::failed;
}

SingleInstance::Outcome SingleInstance::claimWithoutBus()
{
    if (!takeLock()) {
        m_error = QStringLiteral("Stowly is already running, and without a session bus it cannot "
                                 "be asked to show its panel");
        return Outcome::failed;
    }
    Log::write(QStringLiteral("Stowly: no D-Bus session bus — `stowly toggle` is unavailable"));
    return Outcome::primary;
}

bool SingleInstance::takeLock()
{
    const QString path = lockFilePath();
    // Close-on-exec: a program Stowly opens must not keep holding the lock after Stowly ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Cannot tell whether another one runs; better to run than to refuse.
        Log::write(QStringLiteral("Stowly: could not open the instance lock ") + path +
                   QStringLiteral(" — ") + QString::fromLocal8Bit(std::strerror(errno)));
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
