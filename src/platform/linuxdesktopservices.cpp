// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linuxdesktopservices.h"

#include "model/resource.h"
#include "platform/log.h"
#include "platform/x11.h"
#include "tags/filetaskqueue.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <atomic>
#include <optional>

namespace {

// Long enough for a file manager that D-Bus starts on demand.
constexpr int revealTimeoutMs = 10000;

// Qt reports a launch that failed with the whole command line, the address included ("Launch
// failed (xdg-open https://…)"), and so do its other launcher messages. While one launch runs,
// what this thread would log goes nowhere; other threads log as before.
class QuietLaunch {
public:
    QuietLaunch()
    {
        s_thread = QThread::currentThread();
        s_previous = qInstallMessageHandler(&QuietLaunch::handle);
    }
    ~QuietLaunch()
    {
        qInstallMessageHandler(s_previous);
        s_thread = nullptr;
    }
    QuietLaunch(const QuietLaunch &) = delete;
    QuietLaunch &operator=(const QuietLaunch &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (QThread::currentThread() != s_thread && s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::atomic<QThread *> s_thread = nullptr;
};

// The address as it may go to a launcher: absolute, with a scheme, so its text starts with a
// letter and can never be read as an option; file addresses name absolute paths. Nothing for
// anything else and for addresses that run code or carry their content.
std::optional<QUrl> launchable(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty() || Resource::isRefusedScheme(url.scheme()))
        return std::nullopt;
    if (!url.isLocalFile())
        return url;
    const QString path = url.toLocalFile();
    if (!path.startsWith(u'/'))
        return std::nullopt;
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

} // namespace

LinuxDesktopServices::LinuxDesktopServices(QObject *parent) : QObject(parent)
{
    X11::trackUserTime();
}

LinuxDesktopServices::~LinuxDesktopServices()
{
    if (m_liveness)
        m_liveness->end();
}

void LinuxDesktopServices::copyFile(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QByteArray copied = "copy\n" + url.toEncoded();
    auto *data = new QMimeData;
    data->setUrls({url});
    // GNOME-family and KDE file managers paste a file only from their own flavours.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setData(QStringLiteral("x-special/mate-copied-files"), copied);
    data->setData(QStringLiteral("application/x-kde-cutselection"), "0");
    data->setText(path);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void LinuxDesktopServices::copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void LinuxDesktopServices::openUrl(const QUrl &url)
{
    // The address itself stays out of the log: links can carry private tokens, paths name
    // the user's files.
    const std::optional<QUrl> address = launchable(url);
    if (!address) {
        Log::write(QStringLiteral("Stowly: refused to open an address that is not an absolute "
                                  "file or link, or that runs code"));
        return;
    }
    bool opened = false;
    {
        const QuietLaunch quiet;
        opened = QDesktopServices::openUrl(*address);
    }
    if (!opened)
        Log::write(QStringLiteral("Stowly: could not hand a ") + address->scheme() +
                   QStringLiteral(" address to the desktop to open"));
}

void LinuxDesktopServices::revealFile(const QString &path)
{
    // A relative path would name a file of whatever folder Stowly runs in.
    if (!path.startsWith(u'/'))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // A startup id carrying the time of the user's action lets the file manager's window take
    // the focus past the window manager's focus-stealing prevention.
    QString startupId;
    if (const xcb_timestamp_t time = X11::userTime(); time != XCB_CURRENT_TIME) {
        startupId = QStringLiteral("stowly-%1-reveal_TIME%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(time);
    }
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << startupId;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, revealTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (finished->isError())
                    openContainingFolder(path);
            });
}

void LinuxDesktopServices::openContainingFolder(const QString &path)
{
    if (!m_files) {
        m_files = std::make_unique<FileTaskQueue>();
        m_liveness = std::make_shared<Liveness>();
    }
    // Whichever comes first: the folder, or word that the look got stuck (a folder opening
    // once the call returns, minutes later, would come out of nowhere).
    auto answered = std::make_shared<std::atomic_bool>(false);
    const auto unreachable = [] {
        Log::write(QStringLiteral("Stowly: could not open the folder of a file to show: its "
                                  "file system does not answer"));
    };
    m_files->post(
        [path, answered, unreachable, liveness = m_liveness, self = this] {
            // The nearest folder that still exists: a resource may point at a file that moved
            // away.
            QString folder = QFileInfo(path).absolutePath();
            while (folder != QDir::rootPath()) {
                if (!FileTaskQueue::reach(folder)) {
                    folder.clear();
                    break;
                }
                if (QFileInfo(folder).isDir())
                    break;
                folder = QFileInfo(folder).absolutePath();
            }
            if (answered->exchange(true))
                return;
            liveness->post(self, [self, folder, unreachable] {
                if (folder.isEmpty())
                    unreachable();
                else
                    self->openUrl(QUrl::fromLocalFile(folder));
            });
        },
        [answered, unreachable, liveness = m_liveness, self = this] {
            if (!answered->exchange(true))
                liveness->post(self, unreachable);
        });
}
