#pragma once

#include <QObject>

// What the running Stowly offers other processes of the session on D-Bus, at `objectPath` under
// the name `busName`: a second `stowly` calls Show, `stowly toggle` calls Toggle,
// `stowly settings` calls Settings.
class InstanceService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.stowly.Stowly")

public:
    static constexpr const char *busName = "io.stowly.Stowly";
    static constexpr const char *objectPath = "/io/stowly/Stowly";
    static constexpr const char *interfaceName = "io.stowly.Stowly";

    explicit InstanceService(QObject *parent = nullptr);

public Q_SLOTS:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Settings();

Q_SIGNALS:
    void showRequested();
    void toggleRequested();
    void settingsRequested();
};
