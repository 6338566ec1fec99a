// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelviews.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

// The settings window's views are tested here too, beside the panel's they share.
Q_IMPORT_QML_PLUGIN(Stowly_SettingsPlugin)

namespace {

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { PanelViews::prepareEngine(*engine); }
};

} // namespace

// The views run inside a QApplication, as in the application, with temporary XDG folders so no
// test touches the real home.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
    QApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "panelviews", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "main.moc"
