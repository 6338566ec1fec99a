#include "panel/filechooser.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <algorithm>

FileChooser::FileChooser(const QString &acceptLabel, QWidget *parent) : QFileDialog(parent)
{
    // Only Qt's own dialog lets a folder be chosen alongside files.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, acceptLabel);

    // Qt renames the button to "Open" while a folder is selected, as it would open the folder;
    // here it adds the folder, so the label stays.
    const auto keepLabel = [this, acceptLabel] {
        auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (accept && !selectedInList().isEmpty())
            accept->setText(acceptLabel);
    };
    if (auto *list = findChild<QListView *>(QStringLiteral("listView"));
        list && list->selectionModel())
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, keepLabel);
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, keepLabel);
}

QStringList FileChooser::chosenPaths() const
{
    return m_tookSelection ? m_chosen : selectedFiles();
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

void FileChooser::accept()
{
    const QStringList selected = selectedInList();
    const bool allThere = !selected.isEmpty() &&
                          std::all_of(selected.cbegin(), selected.cend(),
                                      [](const QString &path) { return QFileInfo::exists(path); });
    if (allThere) {
        m_chosen = selected;
        m_tookSelection = true;
        QDialog::accept();
        return;
    }
    m_tookSelection = false;
    QFileDialog::accept();
}
