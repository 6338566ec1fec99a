// A small program for the end-to-end tests of the desktop adapters. Each role runs until it is
// ended and says on stdout when it is ready:
//   copy-file PATH | copy-text TEXT | open URL | reveal PATH
//                         performs one request through LinuxDesktopServices ("done")
//   file-manager LOG      owns org.freedesktop.FileManager1 on the session bus and appends
//                         every ShowItems call to LOG ("ready")
//   grab-key KEYCODE MASK holds a passive grab of that key on the root window from its own X
//                         connection, as another application would ("grabbed")
#include "platform/linuxdesktopservices.h"

#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QTextStream>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

int grabKey(int keycode, int mask)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, root, uint16_t(mask), xcb_keycode_t(keycode),
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
        std::printf("grab failed %d\n", error->error_code);
        std::free(error);
        return 1;
    }
    say("grabbed");
    for (;;)
        pause();
}

} // namespace

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FakeFileManager(QString log) : m_log(std::move(log)) {}

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        QFile file(m_log);
        if (!file.open(QIODevice::Append | QIODevice::Text))
            return;
        QTextStream out(&file);
        for (const QString &uri : uris)
            out << uri << ' ' << (startupId.isEmpty() ? QStringLiteral("-") : startupId) << '\n';
    }

private:
    QString m_log;
};

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "grab-key")
        return grabKey(std::atoi(argv[2]), std::atoi(argv[3]));

    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3)
        return 2;
    const QString role = args.at(1);
    const QString value = args.at(2);

    if (role == QLatin1String("file-manager")) {
        FakeFileManager manager(value);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                QDBusConnection::ExportAllSlots) ||
            !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
            return 1;
        say("ready");
        return QGuiApplication::exec();
    }

    LinuxDesktopServices services;
    if (role == QLatin1String("copy-file"))
        services.copyFile(value);
    else if (role == QLatin1String("copy-text"))
        services.copyText(value);
    else if (role == QLatin1String("open"))
        services.openUrl(QUrl(value));
    else if (role == QLatin1String("reveal"))
        services.revealFile(value);
    else
        return 2;
    say("done");
    return QGuiApplication::exec();
}

#include "desktopdriver.moc"
