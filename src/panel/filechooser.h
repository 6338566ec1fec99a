#pragma once

#include <QFileDialog>
#include <QStringList>

// Qt's own file dialog, set up so that files and folders can be chosen together, several at
// once. A plain QFileDialog in ExistingFiles mode opens a selected folder instead of accepting
// it; here a selection made in the list is taken as it stands, folders included, while a
// folder named in the file-name field is still opened as usual.
class FileChooser : public QFileDialog {
    Q_OBJECT

public:
    // `acceptLabel` is the confirm button's text.
    explicit FileChooser(const QString &acceptLabel, QWidget *parent = nullptr);

    // The chosen paths in the order the list shows them; valid after the dialog was accepted.
    QStringList chosenPaths() const;

    void accept() override;

private:
    QStringList selectedInList() const;

    QStringList m_chosen;
    bool m_tookSelection = false;
};
