// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QStringList>

#include <optional>

class QLineEdit;

// Qt's own file dialog, set up so that files and folders can be chosen together, several at
// once. A plain QFileDialog in ExistingFiles mode opens a chosen folder instead of accepting it.
// Here a selection made in the list is taken as it stands, folders included, and so are several
// names typed into the name field ("a.txt" "Photos"); one folder typed alone is still opened,
// as the user navigates that way.
class FileChooser : public QFileDialog {
    Q_OBJECT

public:
    // `acceptLabel` is the confirm button's text and the dialog's title.
    explicit FileChooser(const QString &acceptLabel, QWidget *parent = nullptr);

    // The chosen paths, in the order the list shows them or the names were typed; valid after
    // the dialog was accepted.
    QStringList chosenPaths() const;

    void accept() override;

private:
    QStringList selectedInList() const;
    // The names in the name field as absolute paths (quoted names for several at once).
    QStringList typedPaths() const;
    // What accepting now chooses; nothing when Qt's own handling should go on (open a typed
    // folder, complain about a missing file).
    std::optional<QStringList> choice() const;

    QLineEdit *m_nameField = nullptr;
    // The name field holds what the user typed, not what Qt filled in from the list.
    bool m_typed = false;
    std::optional<QStringList> m_chosen;
};
