#pragma once

#include <QDBusContext>
#include <QObject>

// What the running Stowly offers other processes of the session on D-Bus, at `objectPath` under
// the name `busName`: a second `stowly` calls Show, `stowly toggle` calls Toggle,
// `stowly settings` calls Settings. Show and Toggle come with the activation token that the
// caller's launcher handed it (XDG_ACTIVATION_TOKEN) when there is one: on Wayland the panel can
// take the focus only with such a token. A Stowly on its way out answers every request with the
// error `quittingError`, so the caller waits and takes over.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.stowly.Stowly")

public:
    static constexpr const char *busName = "io.stowly.Stowly";
    static constexpr const char *objectPath = "/io/stowly/Stowly";
    static constexpr const char *interfaceName = "io.stowly.Stowly";
    static constexpr const char *quittingError = "io.stowly.Stowly.Error.Quitting";

    explicit InstanceService(QObject *parent = nullptr);

    // From now on requests are refused: this process is ending.
    void setQuitting() { m_quitting = true; }

public Q_SLOTS:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Show(const QString &activationToken);
    Q_SCRIPTABLE void Toggle(const QString &activationToken);
    Q_SCRIPTABLE void Settings();

Q_SIGNALS:
    // Comes right before the request it belongs to.
    void activationTokenReceived(const QString &token);
    void showRequested();
    void toggleRequested();
    void settingsRequested();

private:
    bool refuseWhileQuitting();

    bool m_quitting = false;
};
