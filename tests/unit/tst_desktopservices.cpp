// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "hungmount.h"
#include "platform/linuxdesktopservices.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Showing a file in the file manager when no file manager answers on the bus: the folder is
// looked for off the panel's thread.
class TestDesktopServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A file on a file system that stopped answering: the panel keeps running, and the log says
    // why no folder opens.
    void revealOnAHungMountWaitsOnNothing()
    {
        QTemporaryDir dir;
        HungMount hung(dir.filePath(QStringLiteral("net")));
        QVERIFY2(hung.ok(), "a FUSE mount is needed (/dev/fuse, root)");

        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { logged += line; });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        LinuxDesktopServices services;
        // Were the folder looked at here, this call would wait for as long as the mount lives.
        services.revealFile(dir.filePath(QStringLiteral("net/Projects/plan.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(logged.join(u'\n').contains(QLatin1String("does not answer")),
                                 20000);
    }
};

int main(int argc, char **argv)
{
    // No session bus, so that no file manager of the machine's own session is asked.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/stowly-test-bus");
    QGuiApplication app(argc, argv);
    TestDesktopServices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopservices.moc"
