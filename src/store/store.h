// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/space.h"
#include "tags/tagmonitoroptions.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class DesktopServices;
class FileFacts;
class Prefs;
class QMimeData;
class SpacesFileWatcher;

// The one object that holds the application's state: the Spaces with the Space on show, and
// the transient interface state the panel's views and keyboard handling share. Every setter
// notifies only on a real change.
class Store : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeIndexChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isSearchOpen READ isSearchOpen WRITE setIsSearchOpen NOTIFY isSearchOpenChanged)
    Q_PROPERTY(
        int selectedResult READ selectedResult WRITE setSelectedResult NOTIFY selectedResultChanged)
    Q_PROPERTY(
        bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)
    Q_PROPERTY(int focusRequest READ focusRequest WRITE setFocusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(bool showSelector READ showSelector WRITE setShowSelector NOTIFY showSelectorChanged)
    Q_PROPERTY(bool isAddingResource READ isAddingResource WRITE setIsAddingResource NOTIFY
                   isAddingResourceChanged)
    Q_PROPERTY(QUuid editingResourceID READ editingResourceID WRITE setEditingResourceID NOTIFY
                   editingResourceIDChanged)
    Q_PROPERTY(QUuid copiedID READ copiedID NOTIFY copiedIDChanged)
    Q_PROPERTY(QUuid flashID READ flashID NOTIFY flashIDChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted WRITE setIsDropTargeted NOTIFY
                   isDropTargetedChanged)
    Q_PROPERTY(double rawDrag READ rawDrag NOTIFY rawDragChanged)
    Q_PROPERTY(Activity activity READ activity NOTIFY activityChanged)

public:
    // What the Store is doing by itself rather than for a user's action in the panel, set while
    // that work's change signals go out: applying the file tags' news, or putting the panel's
    // state back to closed before a show. Views show such changes at once, without transitions.
    enum class Activity { None, SyncingTags, PreparingForShow };
    Q_ENUM(Activity)

    // Loads the spaces file at `filePath` (the XDG default when empty). `desktop` may be null:
    // clipboard, open and reveal then do nothing.
    explicit Store(Prefs *prefs, DesktopServices *desktop = nullptr, QString filePath = {},
                   QObject *parent = nullptr);
    ~Store() override;

    // $XDG_DATA_HOME/Stowly/stowly.json
    static QString defaultFilePath();

    // --- state -------------------------------------------------------------------------------
    const QList<Space> &spaces() const { return m_spaces; }
    int activeIndex() const { return m_activeIndex; }
    const Space &activeSpace() const { return m_spaces.at(m_activeIndex); }
    // Position of the Space with this id, or none.
    std::optional<int> index(const QUuid &spaceId) const;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool isSearchOpen() const { return m_isSearchOpen; }
    void setIsSearchOpen(bool open);
    int selectedResult() const { return m_selectedResult; }
    void setSelectedResult(int index);
    bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool focused);
    int focusRequest() const { return m_focusRequest; }
    void setFocusRequest(int request);
    bool showSelector() const { return m_showSelector; }
    void setShowSelector(bool show);
    bool isAddingResource() const { return m_isAddingResource; }
    void setIsAddingResource(bool adding);
    // A null id means none.
    QUuid editingResourceID() const { return m_editingResourceID; }
    void setEditingResourceID(const QUuid &id);
    QUuid copiedID() const { return m_copiedID; }
    QUuid flashID() const { return m_flashID; }
    // A null string means no toast.
    QString toast() const { return m_toast; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    void setIsDropTargeted(bool targeted);
    double rawDrag() const { return m_rawDrag; }
    double lastDragDelta() const { return m_lastDragDelta; }
    Activity activity() const { return m_activity; }

    Prefs *prefs() const { return m_prefs; }
    QString filePath() const { return m_filePath; }

    // The panel controller installs these; they do nothing until then.
    void setRequestChooseFiles(std::function<void()> request);
    void setRequestClosePanel(std::function<void()> request);
    void requestChooseFiles() const;
    void requestClosePanel() const;

    // --- persistence -------------------------------------------------------------------------
    // Brings the spaces file up to date with the Spaces: takes in first what another program
    // wrote there meanwhile, then writes only when the file does not already hold the Spaces. A
    // failure is logged and the state kept. Returns success (also when nothing needed writing).
    bool saveNow();
    // Saves 0.3 s after the last of a burst of calls.
    void scheduleSave();
    bool isSavePending() const { return m_saveTimer.isActive(); }
    // Takes in a change another program made to the spaces file: the file's Spaces replace these
    // when Stowly has changed nothing since it last read or wrote the file; otherwise both are
    // merged by id (SpacesMerge), what gave way is kept beside the file, and the merge is saved.
    // The file is watched, so this runs by itself shortly after such a change.
    void takeInFileChanges();
    // The Spaces differ from what the spaces file holds.
    bool hasUnsavedChanges() const;

    // Where the spaces file was found, as last seen: a new version means another writer.
    struct FileVersion {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const FileVersion &) const = default;
    };

Q_SIGNALS:
    // Any change to the list of Spaces or to the records in it.
    void spacesChanged();
    void activeIndexChanged();
    void queryChanged();
    void isSearchOpenChanged();
    void selectedResultChanged();
    void searchFocusedChanged();
    void focusRequestChanged();
    void showSelectorChanged();
    void isAddingResourceChanged();
    void editingResourceIDChanged();
    void copiedIDChanged();
    void flashIDChanged();
    void toastChanged();
    void isDropTargetedChanged();
    void rawDragChanged();
    void activityChanged();
    // The colour of the Space on show changed (another Space shown, or its colour set).
    void accentColorChanged();

    // Finer-grained news for list models, each emitted after its change and before the
    // spacesChanged() that closes the operation. Rows are positions in the Space at
    // `spaceIndex`; several removed ranges are reported from the last to the first, so every
    // range is valid in the order it arrives.
    void resourcesInserted(int spaceIndex, int first, int last);
    void resourcesRemoved(int spaceIndex, int first, int last);
    void resourceChanged(int spaceIndex, int row);
    void spaceInserted(int index);
    void spaceRemoved(int index);
    // The Space at `from` now sits at `to` (as QList::move).
    void spaceMoved(int from, int to);
    // A Space's own fields (name, tag, colour, intensity) changed.
    void spaceChanged(int index);

public:
    // --- operations ----------------------------------------------------------------------------
    // They take identifiers, not positions, and silently ignore ids, indices or names that match
    // nothing.

    // Resources (storeresources.cpp). `spaceId` null means the Space on show.
    void add(const QList<Resource> &resources, const QUuid &spaceId = QUuid());
    // Adds what typed text names to the Space on show: an existing file or folder, else a link.
    // A typed path is looked up off the main thread, so `done` (told whether the text made a
    // resource) may run later; a link is added at once.
    void addFromText(const QString &text, std::function<void(bool made)> done = {});
    // Reads text/uri-list, Firefox's text/x-moz-url and plain text, in drop order.
    void handleDrop(const QMimeData *data);
    void update(const Resource &resource);
    void remove(const Resource &resource);
    void move(const Resource &resource, const QUuid &toSpace);
    void copy(const Resource &resource);
    void open(const Resource &resource);
    void revealInFinder(const Resource &resource);
    Q_INVOKABLE void showToast(const QString &message);

    // Spaces (storespaces.cpp). The colour of the Space on show; the GUI side turns it into the
    // accent tint.
    SpaceColor accentColor() const;
    void switchTo(int index);
    // Why `name` cannot name a Space (blank, or holding a comma, which no file tag can hold);
    // empty when it can. addSpace() and renameSpace() ignore such names.
    Q_INVOKABLE static QString spaceNameProblem(const QString &name);
    void addSpace(const QString &name);
    void renameSpace(const QUuid &spaceId, const QString &name);
    void setColor(SpaceColor color, const QUuid &spaceId);
    void setColorIntensity(double intensity, const QUuid &spaceId);
    void deleteSpace(const QUuid &spaceId);
    void moveSpace(const QList<int> &offsets, int destination);

    // Search and keyboard actions (storesearch.cpp).
    bool isSearching() const;
    QList<Resource> results() const;
    void moveSelection(int step);
    void submitSearch();
    void copySelected();
    void revealSelected();
    // Closes the innermost open layer; false when nothing was open.
    bool handleEscape();
    void prepareForShow();

    // Swipe paging (storeswipe.cpp).
    void dragBy(double delta, double width);
    double dragOffset() const;
    void endDrag(double width);

    // File tags (storetags.cpp). Keys are lower-cased tag names; values absolute paths. The
    // files are read off the main thread; the Spaces change when the reads are done.
    void syncFinderTaggedFiles(const FinderTagMap &taggedFiles,
                               const FinderTagChanges &changes = {});
    // Whether tag reads or writes on users' files are still under way.
    bool isFileWorkPending() const;
    // What the file system says about the files of the Spaces, looked up off the main thread
    // for the views (made on first use).
    FileFacts *fileFacts();

private:
    // For the operations: replace the Spaces (notifies when different) and the index.
    void setSpaces(QList<Space> spaces);
    void setActiveIndex(int index);
    void setCopiedID(const QUuid &id);
    void setFlashID(const QUuid &id);
    void setToast(const QString &toast);
    void setRawDrag(double drag);
    void setLastDragDelta(double delta) { m_lastDragDelta = delta; }
    void setActivity(Activity activity);

    DesktopServices *desktop() const { return m_desktop; }

    void load();
    struct FileRead {
        enum class State { missing, unreadable, read } state = State::missing;
        QByteArray bytes;
        // None when nothing is at the path.
        std::optional<FileVersion> version;
    };
    // Only a regular file of at most the size Stowly writes is read.
    FileRead readSpacesFile() const;
    // The file's content as the Store holds it (index clamped, repeated ids made unique), and
    // whether writing it back would change ids; none when it does not decode.
    struct Decoded {
        Snapshot snapshot;
        bool changesIds = false;
    };
    static std::optional<Decoded> decodeFile(const QByteArray &bytes);
    bool isUntouchedSeed() const;
    bool hasOwnChanges() const;
    // Puts the Spaces and the Space on show of `snapshot` in place of these (a reload or merge).
    void applySnapshot(const Snapshot &snapshot);
    std::optional<QByteArray> encodeForDisk();
    void removeSaveLeftovers();
    // The file Stowly writes, past a symbolic link at the path.
    QString resolvedFilePath() const;
    QString asidePath(const QString &kind) const;
    // Moves the file on disk aside under `kind` before a save replaces it; tells the user.
    // The path it went to; empty when nothing was there any more; none on failure.
    std::optional<QString> setAsideFileOnDisk(const QString &kind, const QString &why);
    // Writes `bytes` beside the file under `kind`; the path, or none.
    std::optional<QString> writeAside(const QString &kind, const QByteArray &bytes);
    // A message the user must not miss: shown now and again at the panel's next show.
    void notify(const QString &message);
    void flash(const QUuid &resourceId);
    SpaceColor nextColor() const;
    void assignInitialColorsIfNeeded();
    void linkExistingFilesToFinderTags();
    // The file whose tags mirror this resource's Space: a file resource's absolute path. Links
    // are never tagged, whatever their flag says.
    static std::optional<QString> taggablePath(const Resource &resource);
    // Emits accentColorChanged() whenever the colour of the Space on show changes.
    void watchAccentColor();
    // Removes the resources at `rows` (ascending) from the Space at `spaceIndex` and reports the
    // removed ranges; no spacesChanged().
    void removeRows(int spaceIndex, const QList<int> &rows);
    // Takes every resource with this id out of every Space; true when any was there.
    bool removeEverywhere(const QUuid &resourceId);

    // Work on users' files, done on a thread of its own (storetags.cpp).
    struct TagFiles;
    struct TagPass;
    TagFiles &tagFiles();
    // Runs `write` off the main thread, then `done` here with its error (empty on success). A
    // write held up by a file system that stopped answering ends as a failure.
    void writeTags(std::function<bool(QString *error)> write,
                   std::function<void(const QString &error)> done);
    // Whether the resource's file carries its Space's tag: it is tag-sourced, or a write under
    // way (an add, a rename) is putting the tag on. Removing or moving it must take the tag off.
    bool carriesSpaceTag(const Resource &resource);
    // Counts a write that puts a record's Space tag on its file, and its end; endTagWrite()
    // says whether it was the last one under way for that record.
    void noteTagWrite(const QUuid &resourceId);
    bool endTagWrite(const QUuid &resourceId);
    // The record `resourceId` of that Space, still at `path`, becomes tag-sourced: its file now
    // carries `tag`, if the Space still goes by that name (a rename meanwhile writes its own).
    void markTagSourced(const QUuid &spaceId, const QUuid &resourceId, const QString &path,
                        const QString &tag);
    // What typed text names, with a typed path looked up off the main thread; `then` runs on
    // this thread, at once when no path is typed. A path on a file system that does not answer
    // counts as there (adding it then says that it could not be tagged).
    void lookUpText(const QString &text, std::function<void(const std::optional<Resource> &)> then);
    // Puts the tag on a file just added; its record becomes tag-sourced when that succeeds.
    void tagAddedFile(const QUuid &resourceId, const QUuid &spaceId, const QString &tag,
                      const QString &path);
    // Moves the tag of the Space at `spaceIndex` from `oldTag` to `newTag` on its tag-sourced
    // files, off the main thread. Until a file carries the new tag its record counts as not
    // tag-sourced (so that neither a sync nor the next start drops it), and stays so when the write
    // fails.
    void retagSpaceFiles(int spaceIndex, const QString &oldTag, const QString &newTag);
    // Puts a resource back at `row` of a Space after its tags could not follow a change.
    void putBack(const Resource &resource, const QUuid &spaceId, int row);
    void runTagPass();
    void applyTagPass(const std::shared_ptr<TagPass> &pass);
    void tagPassLeftBehind(const std::shared_ptr<TagPass> &pass);
    // Runs the pass's news again (after the newest, when one waits).
    void requeueTagPass(const std::shared_ptr<TagPass> &pass);

    Prefs *m_prefs;
    DesktopServices *m_desktop;
    QString m_filePath;

    QList<Space> m_spaces;
    int m_activeIndex = 0;
    QString m_query;
    bool m_isSearchOpen = false;
    int m_selectedResult = 0;
    bool m_searchFocused = false;
    int m_focusRequest = 0;
    bool m_showSelector = false;
    bool m_isAddingResource = false;
    QUuid m_editingResourceID;
    QUuid m_copiedID;
    QUuid m_flashID;
    QString m_toast;
    bool m_isDropTargeted = false;
    double m_rawDrag = 0;
    double m_lastDragDelta = 0;
    Activity m_activity = Activity::None;

    std::function<void()> m_requestChooseFiles;
    std::function<void()> m_requestClosePanel;

    QTimer m_saveTimer;
    QTimer m_toastTimer;

    // The spaces file as last seen by this Store.
    // The version at the path; none when nothing is there.
    std::optional<FileVersion> m_diskVersion;
    // The content last read from or written to the file: the common ground of a merge.
    std::optional<Snapshot> m_base;
    // The version at the path holds m_base.
    bool m_diskHoldsBase = false;
    // m_base has ids the file lacks (records without ids, or repeated ones).
    bool m_baseNeedsWrite = false;
    // The version at the path is moved aside before a save replaces it, under this name
    // ("unreadable": it could not be read; "conflict": a merge let its changes give way).
    QString m_setAsideAs;
    QString m_pendingNotice;
    std::unique_ptr<SpacesFileWatcher> m_watcher;
    // Gathers a burst of the watcher's news into one look at the file.
    QTimer m_fileCheckTimer;
    qint64 m_fileCheckSince = 0;

    // The lower-cased names and values of the Space on show, reused by later searches for as
    // long as the resources hold the very same strings (storesearch.cpp).
    struct SearchKeys;
    mutable std::shared_ptr<SearchKeys> m_searchKeys;

    std::shared_ptr<TagFiles> m_tagFiles;
    FileFacts *m_fileFacts = nullptr;
};
