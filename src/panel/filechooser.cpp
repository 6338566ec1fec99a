// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/filechooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <algorithm>

namespace {

bool allExist(const QStringList &paths)
{
    return !paths.isEmpty() && std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) {
        return QFileInfo::exists(path);
    });
}

} // namespace

FileChooser::FileChooser(const QString &acceptLabel, QWidget *parent) : QFileDialog(parent)
{
    // Only Qt's own dialog lets a folder be chosen alongside files.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(acceptLabel);
    setLabelText(QFileDialog::Accept, acceptLabel);

    m_nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = findChild<QListView *>(QStringLiteral("listView"));

    // Qt renames the button to "Open" whenever a folder is among the chosen, as it would open
    // it; here that is only so for a folder typed alone.
    const auto keepLabel = [this, acceptLabel] {
        auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (accept && choice())
            accept->setText(acceptLabel);
    };
    if (m_nameField) {
        connect(m_nameField, &QLineEdit::textEdited, this, [this] { m_typed = true; });
        connect(m_nameField, &QLineEdit::textChanged, this, keepLabel);
    }
    if (list && list->selectionModel()) {
        // A selection made in the list (not by the name field's completion) replaces what was
        // typed.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, keepLabel] {
                    if (!m_nameField || !m_nameField->hasFocus())
                        m_typed = false;
                    keepLabel();
                });
    }
    connect(this, &QFileDialog::directoryEntered, this, [this] { m_typed = false; });
}

QStringList FileChooser::chosenPaths() const
{
    return m_chosen ? *m_chosen : selectedFiles();
}

QStringList FileChooser::selectedInList() const
{
    // The list and the detail view share this selection model.
    const auto *list = findChild<QListView *>(QStringLiteral("listView"));
    if (!list || !list->selectionModel())
        return {};
    QModelIndexList rows = list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex &row : rows)
        paths.append(row.data(QFileSystemModel::FilePathRole).toString());
    return paths;
}

QStringList FileChooser::typedPaths() const
{
    const QString text = m_nameField ? m_nameField->text().trimmed() : QString();
    QStringList names;
    if (text.contains(QLatin1Char('"'))) {
        // "one" "two": the quoted parts are the names.
        const QStringList parts = text.split(QLatin1Char('"'));
        for (int i = 1; i < parts.size(); i += 2) {
            if (!parts.at(i).isEmpty())
                names.append(parts.at(i));
        }
    } else if (!text.isEmpty()) {
        names.append(text);
    }
    const QDir here = directory();
    QStringList paths;
    for (QString name : std::as_const(names)) {
        if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
            name.replace(0, 1, QDir::homePath());
        paths.append(QDir::cleanPath(here.absoluteFilePath(name)));
    }
    return paths;
}

std::optional<QStringList> FileChooser::choice() const
{
    if (!m_typed) {
        const QStringList selected = selectedInList();
        if (allExist(selected))
            return selected;
        return std::nullopt;
    }
    const QStringList typed = typedPaths();
    if (typed.size() == 1 && QFileInfo(typed.first()).isDir())
        return std::nullopt; // go into it
    if (allExist(typed))
        return typed;
    return std::nullopt;
}

void FileChooser::accept()
{
    m_chosen = choice();
    if (m_chosen) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}
