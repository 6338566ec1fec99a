// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A small program for the end-to-end tests of the desktop adapters. Each role runs until it is
// ended and says on stdout when it is ready:
//   copy-file PATH | copy-text TEXT | open URL | reveal PATH
//                         performs one request through LinuxDesktopServices ("done")
//   file-manager LOG      owns org.freedesktop.FileManager1 on the session bus and appends
//                         every ShowItems call to LOG ("ready")
#include "platform/linuxdesktopservices.h"

#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

void say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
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
