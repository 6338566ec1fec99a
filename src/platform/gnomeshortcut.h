// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcut.h"

#include <QString>
#include <QStringList>

#include <optional>

// The toggle binding as a custom shortcut in GNOME's keyboard settings, for a GNOME that lets
// apps register no global shortcut of their own: an entry of
// org.gnome.settings-daemon.plugins.media-keys' `custom-keybindings` that runs `stowly toggle`,
// which GNOME's settings daemon binds. Stowly's entry is appended under a free path and found
// again by its command; the user's own entries are never replaced, renumbered or removed.
// Everything goes through the `gsettings` command, which GNOME always has.
class GnomeShortcut {
public:
    // One of GNOME's bindings that already uses a combination.
    struct Clash {
        QString schema;
        QString key;
        // What the binding does, in GNOME's own words ("Activate the window menu").
        QString action;
        // The accelerator as GNOME stores it ("<Alt>space").
        QString accelerator;
        // A custom shortcut of the user's rather than one of GNOME's own.
        bool custom = false;
    };

    // `program` is the absolute path of the stowly executable the entry runs.
    explicit GnomeShortcut(QString program);

    // This is GNOME (XDG_CURRENT_DESKTOP) and its media-keys settings are installed.
    static bool available();
    // GNOME's accelerator text for `shortcut` ("<Control><Alt>space"), or empty when the key
    // has no name GNOME knows.
    static QString accelerator(const Shortcut &shortcut);
    // Two accelerators name the same keys ("<Ctrl><Alt>T" and "<Alt><Primary>t").
    static bool sameKeys(const QString &a, const QString &b);
    // The quoted strings of a GVariant text ("['/a/', '/b/']", "@as []").
    static QStringList strings(const QString &variantText);
    // The first path of the form …/customN/ that neither `taken` holds.
    static QString freePath(const QStringList &taken);

    // Reads the settings again: Stowly's entry and what it is bound to.
    void refresh();
    // Stowly's entry exists.
    bool isSetUp() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // The accelerator Stowly's entry holds (empty when none).
    QString binding() const { return m_binding; }

    // The first of GNOME's bindings (window manager, shell, media keys, the user's other custom
    // shortcuts) that uses the same keys as `shortcut`.
    std::optional<Clash> clash(const Shortcut &shortcut) const;
    // Writes Stowly's entry bound to `shortcut`: updates it when there is one, else appends a
    // new one. False (and nothing changed) on failure; error() says why.
    bool setUp(const Shortcut &shortcut);
    // Removes Stowly's entry only. False on failure.
    bool remove();
    // Takes `clash`'s accelerator out of GNOME's own binding (keeping any other keys it has);
    // only on the user's explicit request.
    bool free(const Clash &clash);
    QString error() const { return m_error; }

private:
    std::optional<QString> run(const QStringList &arguments) const;
    std::optional<QString> get(const QString &schema, const QString &key) const;
    bool set(const QString &schema, const QString &key, const QString &value);
    QString entrySchema(const QString &path) const;
    bool isStowlyCommand(const QString &command) const;
    QString command() const;

    QString m_program;
    QString m_path;
    QString m_binding;
    mutable QString m_error;
};
