// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Starting Stowly at login, as an XDG autostart entry: io.stowly.Stowly.desktop in
// $XDG_CONFIG_HOME/autostart. The entry counts as on while it exists and is neither hidden nor
// disabled for GNOME; turning it off removes the file.
class Autostart {
public:
    // `configHome` and `program` default to the XDG config folder and the running executable.
    explicit Autostart(QString configHome = {}, QString program = {});

    QString entryPath() const;
    bool isEnabled() const;
    // Writes the entry atomically, or removes it. False when the folder or file could not be
    // changed; the entry then stays as it was.
    bool setEnabled(bool enabled);

    // The entry's text for `program` (an absolute path).
    static QByteArray entryText(const QString &program);
    // `program` quoted for an Exec line where it needs it (blanks or reserved characters).
    static QString execArgument(const QString &program);

private:
    QString m_configHome;
    QString m_program;
};
