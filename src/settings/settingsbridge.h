// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gnomeshortcut.h"
#include "prefs/prefs.h"
#include "store/store.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

class Autostart;

// What the settings window's views need beyond the Store's and Prefs' own properties: the Spaces
// as rows, colours in the window's appearance, the bindings' rows with their conflict texts, the
// autostart entry, the spaces file's path, and the Store operations called with text ids.
class SettingsBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Store *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Prefs *prefs READ prefs WRITE setPrefs NOTIFY prefsChanged)
    // The desktop's colour scheme, as the window follows it.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // Why the toggle binding is not in force (empty when it is).
    Q_PROPERTY(
        QString hotKeyProblem READ hotKeyProblem WRITE setHotKeyProblem NOTIFY hotKeyProblemChanged)
    // How the toggle binding is in force when it is ("Registered through the desktop portal."),
    // empty for the X server's grab.
    Q_PROPERTY(QString hotKeyWay READ hotKeyWay WRITE setHotKeyWay NOTIFY hotKeyProblemChanged)
    // GNOME's keyboard settings as the way to the toggle binding: "" (not offered), "offer" (the
    // binding can be added there), "clash" (GNOME uses the combination itself), "set" (Stowly's
    // entry is there).
    Q_PROPERTY(QString gnomeState READ gnomeState NOTIFY gnomeChanged)
    // What the GNOME row says in that state.
    Q_PROPERTY(QString gnomeText READ gnomeText NOTIFY gnomeChanged)
    // A free combination to propose on a clash ("Ctrl+Alt+Space"), and the clashing one's text.
    Q_PROPERTY(QString gnomeSuggestion READ gnomeSuggestion NOTIFY gnomeChanged)
    Q_PROPERTY(QString gnomeTaken READ gnomeTaken NOTIFY gnomeChanged)
    // The active Space's colour in the window's appearance.
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(QString activeSpaceId READ activeSpaceId NOTIFY spacesChanged)
    // {id, name, color (stored name), count, intensity} per Space, in order.
    Q_PROPERTY(QVariantList spaces READ spaces NOTIFY spacesChanged)
    // {title, detail, binding, display, requiresModifier} per bindable action, in order.
    Q_PROPERTY(QVariantList shortcutRows READ shortcutRows NOTIFY shortcutRowsChanged)
    // {name, displayName} per colour, in listing order.
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
    Q_PROPERTY(QString spacesFileText READ spacesFileText NOTIFY storeChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)

public:
    static const QString autostartError;

    explicit SettingsBridge(QObject *parent = nullptr);
    ~SettingsBridge() override;

    Store *store() const { return m_store; }
    void setStore(Store *store);
    Prefs *prefs() const { return m_prefs; }
    void setPrefs(Prefs *prefs);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QString hotKeyProblem() const { return m_hotKeyProblem; }
    void setHotKeyProblem(const QString &problem);
    QString hotKeyWay() const { return m_hotKeyWay; }
    void setHotKeyWay(const QString &way);
    QString gnomeState() const { return m_gnomeState; }
    QString gnomeText() const { return m_gnomeText; }
    QString gnomeSuggestion() const { return m_gnomeSuggestion.displayText(); }
    QString gnomeTaken() const;
    // GNOME's keyboard settings, where this is GNOME (nullptr elsewhere); read again on every
    // refreshGnome().
    void setGnomeShortcut(GnomeShortcut *shortcut);
    Q_INVOKABLE void refreshGnome();
    // Adds (or updates) Stowly's entry in GNOME's keyboard settings with the toggle binding.
    Q_INVOKABLE void setUpGnomeShortcut();
    // Records the proposed free combination and sets it up in GNOME's keyboard settings.
    Q_INVOKABLE void useGnomeSuggestion();
    // Takes the clashing combination from GNOME's own binding (the user asked), then sets up.
    Q_INVOKABLE void takeFromGnome();
    // Removes Stowly's entry only.
    Q_INVOKABLE void removeGnomeShortcut();
    QColor accent() const;
    QString activeSpaceId() const;
    QVariantList spaces() const;
    QVariantList shortcutRows() const;
    static QVariantList colors();
    QString spacesFileText() const;
    bool recording() const { return m_recorders > 0; }

    // Bindings.
    Q_INVOKABLE void setBinding(int binding, const Shortcut &shortcut);
    Q_INVOKABLE void restoreDefaults();
    // A row's detail: the description, or "Also assigned to …." when other actions share the
    // binding; a registration problem of the toggle binding replaces the description and follows
    // a conflict.
    static QString detailText(const Shortcuts &shortcuts, Shortcuts::Binding binding,
                              const QString &problem);
    // What the Show Stowly row says when registering `shortcut` answered `status`.
    // `portal`: the desktop portal answered, whose refusal says nothing of other programs.
    static QString registrationProblem(const Shortcut &shortcut, int status, bool portal = false);

    // Spaces, by the text form of their ids.
    Q_INVOKABLE void renameSpace(const QString &spaceId, const QString &name);
    Q_INVOKABLE void setColor(const QString &colorName, const QString &spaceId);
    Q_INVOKABLE void setColorIntensity(double intensity, const QString &spaceId);
    Q_INVOKABLE void deleteSpace(const QString &spaceId);
    Q_INVOKABLE void moveSpace(int from, int to);
    Q_INVOKABLE void addSpace(const QString &name);
    Q_INVOKABLE QString nameProblem(const QString &name) const;

    // Looks.
    Q_INVOKABLE static QColor colorOf(const QString &colorName, bool dark);
    // "45%": the value × 100, rounded half away from zero.
    Q_INVOKABLE static QString percentText(double value);
    // "0 items", "1 item", "12 items".
    Q_INVOKABLE static QString itemCountText(int count);
    // `path` with the home folder written as "~".
    static QString tildePath(const QString &path, const QString &home);

    // Starting at login.
    Q_INVOKABLE bool launchAtLogin() const;
    // False (and nothing changed) when the entry could not be written or removed.
    Q_INVOKABLE bool setLaunchAtLogin(bool enabled);
    void setAutostart(Autostart *autostart);
    Q_INVOKABLE void revealSpacesFile() { Q_EMIT revealDataRequested(); }

    // Kept by every recorder while it records.
    void recorderStarted();
    void recorderStopped();
    // Ends every recording (the window is closing).
    void stopRecording() { Q_EMIT stopRecordingRequested(); }
    // The window is closing: pending edits are committed.
    void notifyClosing() { Q_EMIT closing(); }

Q_SIGNALS:
    void storeChanged();
    void prefsChanged();
    void darkChanged();
    void hotKeyProblemChanged();
    void accentChanged();
    void gnomeChanged();
    void spacesChanged();
    void shortcutRowsChanged();
    void recordingChanged();
    void stopRecordingRequested();
    void revealDataRequested();
    // GNOME gave up a combination that the desktop portal's binding needs: bind it again.
    void hotKeyRebindRequested();
    void closing();

private:
    std::optional<QUuid> spaceId(const QString &text) const;

    QPointer<Store> m_store;
    QPointer<Prefs> m_prefs;
    Autostart *m_autostart = nullptr;
    void setGnome(const QString &state, const QString &text);
    void followToggleBinding();
    // Asks for the portal's binding again once GNOME has applied a changed key setting.
    void requestRebindLater();
    static constexpr int gnomeSettleMs = 1000;
    // The desktop portal binds the toggle key (no entry of Stowly's in GNOME's settings).
    bool portalInForce() const;
    // "Alt+Space is GNOME's own key for “…”" (or the user's custom shortcut), for m_clash.
    QString clashOpening(const Shortcut &toggle) const;
    // A combination of Space that neither Stowly's other bindings nor GNOME's use, to propose
    // instead of `toggle` (none when all are taken).
    Shortcut freeGnomeCombination(const Shortcut &toggle) const;

    QString m_hotKeyProblem;
    QString m_hotKeyWay;
    GnomeShortcut *m_gnome = nullptr;
    QString m_gnomeState;
    QString m_gnomeText;
    QString m_gnomeTaken;
    std::optional<GnomeShortcut::Clash> m_clash;
    Shortcut m_gnomeSuggestion;
    bool m_dark = false;
    int m_recorders = 0;
};
