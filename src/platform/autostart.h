// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Starting Stowly at login, as an XDG autostart entry: io.stowly.Stowly.desktop in
// $XDG_CONFIG_HOME/autostart, which runs `<program> --autostart` (a quiet start) and names the
// program in TryExec too, so that a desktop skips an entry whose program is gone instead of
// failing at every login. The entry counts as on only while it will really start an existing
// program: it exists, is neither hidden nor disabled for GNOME, and the programs of its Exec and
// TryExec exist. Turning it off removes the file.
class Autostart {
public:
    // `configHome` and `program` default to the XDG config folder and the running executable.
    explicit Autostart(QString configHome = {}, QString program = {});

    QString entryPath() const;
    bool isEnabled() const;
    // Writes the entry atomically (never through a link at its name), or removes it. False when
    // the folder or file could not be changed, or there is no program to start; the entry then
    // stays as it was.
    bool setEnabled(bool enabled);

    enum class Repair {
        // Nothing to do: off, or starts an existing program as it should.
        none,
        // The entry started this program in an older form (without the quiet start or TryExec)
        // and now has the current one.
        updated,
        // The entry named a program that no longer exists (a removed build folder or package)
        // and now starts this one.
        repointed,
        // One of the above was due, but the entry could not be written.
        failed,
    };
    // Run at start-up: an entry that is on in the user's eyes but would start nothing, or would
    // start this very program without the quiet start (an entry of an older Stowly, or the
    // menu entry copied by a desktop's startup-applications tool), is rewritten for this
    // program. An entry that starts another existing program, or is off, is left alone.
    Repair repair();

    // The option the entry gives the program.
    static constexpr const char *loginOption = "--autostart";
    // The entry's text for `program` (an absolute path).
    static QByteArray entryText(const QString &program);
    // `program` quoted for an Exec line where it needs it (blanks or reserved characters).
    static QString execArgument(const QString &program);
    // The arguments of an Exec value as a desktop entry stores it (string escapes, quoting and
    // field codes undone); empty when it is malformed.
    static QStringList execArguments(const QString &value);

private:
    bool write(const QString &program) const;

    QString m_configHome;
    QString m_program;
};
