// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store.h"

#include "model/snapshotcodec.h"
#include "platform/log.h"
#include "store/spacesfilewatcher.h"
#include "store/spacesmerge.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kSaveDelayMs = 300;
constexpr int kToastMs = 1800;
// Far beyond any real spaces file; a larger one is not read into memory, and none is written.
constexpr qint64 kLargestSpacesFile = 64 * 1024 * 1024;
// Another program's writes: looked at once quiet this long, at the latest this long after the
// first.
constexpr qint64 kFileCheckQuietMs = 100;
constexpr qint64 kFileCheckLatestMs = 1000;

// One "Default" Space: what a first launch, or a file that cannot be read, starts from.
const Space &seedSpace()
{
    static const Space seed = [] {
        Space s;
        s.name = QStringLiteral("Default");
        s.finderTag = s.name;
        s.color = SpaceColor::blue;
        s.appearanceOpacity = 0.55;
        return s;
    }();
    return seed;
}

// Links the spaces file holds that are kept but never opened: one line each time the file is
// read, by scheme and count, never by address.
void logRefusedLinks(const QList<Space> &spaces)
{
    QMap<QString, int> counts;
    int total = 0;
    for (const Space &space : spaces) {
        for (const Resource &resource : space.resources) {
            if (const QString scheme = resource.refusedScheme(); !scheme.isEmpty()) {
                ++counts[scheme];
                ++total;
            }
        }
    }
    if (total == 0)
        return;
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(QStringLiteral("%1 %2:").arg(it.value()).arg(it.key()));
    Log::write(QStringLiteral("Stowly: the spaces file holds %1 %2 that will never be opened (%3)")
                   .arg(total)
                   .arg(total == 1 ? QStringLiteral("link") : QStringLiteral("links"))
                   .arg(parts.join(QStringLiteral(", "))));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes a completed rename in `folder` survive a crash.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether the file at `path`, named after the spaces file and `suffix`, is the temporary copy of
// a save that was cut short, and nothing a person put there: a regular file of this user whose
// suffix looks random rather than like a word ("backup", "OLD", "Before"), empty or holding the
// start of a spaces file as Stowly writes one.
bool isSaveLeftover(QStringView suffix, const QByteArray &path)
{
    const auto isLower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    const auto isUpper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (suffix.size() != 6 || !std::all_of(suffix.begin(), suffix.end(),
                                           [&](QChar c) { return isLower(c) || isUpper(c); }))
        return false;
    const QStringView rest = suffix.mid(1);
    if (std::all_of(suffix.begin(), suffix.end(), isUpper) ||
        std::all_of(rest.begin(), rest.end(), isLower))
        return false;

    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Either layout Stowly writes.
    static const std::array<QByteArray, 2> kStarts = [] {
        std::array<QByteArray, 2> starts;
        for (const auto layout : {SnapshotCodec::Layout::pretty, SnapshotCodec::Layout::compact}) {
            const QByteArray empty = SnapshotCodec::encode(Snapshot{}, layout);
            starts[layout == SnapshotCodec::Layout::pretty ? 0 : 1] =
                empty.left(empty.indexOf(':'));
        }
        return starts;
    }();
    char start[64];
    const ssize_t count = ::read(fd, start, size_t(kStarts[0].size()));
    if (count < 0)
        return false;
    return std::any_of(kStarts.cbegin(), kStarts.cend(), [&](const QByteArray &kStart) {
        const ssize_t n = std::min<ssize_t>(count, kStart.size());
        return std::memcmp(start, kStart.constData(), size_t(n)) == 0 &&
               (n == kStart.size() || st.st_size == count);
    });
}

qint64 monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

Store::FileVersion versionOf(const struct stat &st)
{
    return Store::FileVersion{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                              qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The version at `path` (past a link), none when nothing is there.
std::optional<Store::FileVersion> statVersion(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::stat(encoded.constData(), &st) == 0)
        return versionOf(st);
    // A link to nothing counts as nothing, as for reading.
    if (errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    // Something is there that cannot be looked into (a loop of links, no permission).
    return ::lstat(encoded.constData(), &st) == 0 ? versionOf(st) : Store::FileVersion{};
}

// An advisory lock on the data folder while a save looks at the file and replaces it, so that
// two Stowly processes sharing the folder take turns. Best effort: where the folder cannot be
// locked (some network file systems), or a peer holds it for long, the save goes on without.
class FolderLock {
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
                return;
            ::usleep(5000);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

} // namespace

Store::Store(Prefs *prefs, DesktopServices *desktop, QString filePath, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_desktop(desktop),
      m_filePath(filePath.isEmpty() ? defaultFilePath() : std::move(filePath))
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { saveNow(); });

    m_toastTimer.setSingleShot(true);
    m_toastTimer.setInterval(kToastMs);
    connect(&m_toastTimer, &QTimer::timeout, this, [this] { setToast(QString()); });

    load();
    // Decoding a large file leaves its buffers' pages with the allocator: give them back.
    ::malloc_trim(0);

    // Another program's change is looked at once its writes have gone quiet for a moment (an
    // editor may write in several steps), and at the latest a second after the first one.
    m_fileCheckTimer.setSingleShot(true);
    connect(&m_fileCheckTimer, &QTimer::timeout, this, [this] {
        m_fileCheckSince = 0;
        takeInFileChanges();
    });
    m_watcher = std::make_unique<SpacesFileWatcher>(m_filePath);
    connect(m_watcher.get(), &SpacesFileWatcher::changed, this, [this] {
        const qint64 now = monotonicMs();
        if (m_fileCheckSince == 0)
            m_fileCheckSince = now;
        m_fileCheckTimer.start(int(std::clamp<qint64>(kFileCheckLatestMs - (now - m_fileCheckSince),
                                                      0, kFileCheckQuietMs)));
    });

    assignInitialColorsIfNeeded();
    linkExistingFilesToFinderTags();
    watchAccentColor();
}

Store::~Store() = default;

QString Store::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Stowly/stowly.json");
}

void Store::load()
{
    m_spaces = {seedSpace()};
    m_activeIndex = 0;

    removeSaveLeftovers();
    const FileRead file = readSpacesFile();
    m_diskVersion = file.version;
    if (file.state == FileRead::State::missing)
        return;
    const std::optional<Decoded> decoded =
        file.state == FileRead::State::read ? decodeFile(file.bytes) : std::nullopt;
    if (!decoded) {
        m_setAsideAs = QStringLiteral("unreadable");
        return;
    }
    m_base = decoded->snapshot;
    m_diskHoldsBase = true;
    m_baseNeedsWrite = decoded->changesIds;
    if (m_base->spaces.isEmpty())
        return;
    m_spaces = m_base->spaces;
    m_activeIndex = int(m_base->activeIndex);
    logRefusedLinks(m_spaces);
}

std::optional<Store::Decoded> Store::decodeFile(const QByteArray &bytes)
{
    Decoded out;
    std::optional<Snapshot> snapshot = SnapshotCodec::decode(bytes, &out.changesIds);
    if (!snapshot)
        return std::nullopt;
    out.snapshot = std::move(*snapshot);
    const qint64 last = std::max<qint64>(out.snapshot.spaces.size() - 1, 0);
    out.snapshot.activeIndex = std::clamp<qint64>(out.snapshot.activeIndex, 0, last);
    if (SpacesMerge::makeIdsUnique(out.snapshot))
        out.changesIds = true;
    return out;
}

Store::FileRead Store::readSpacesFile() const
{
    // Non-blocking, so that a FIFO in its place cannot hold the start in open(); only a regular
    // file of a sane size is read (a link to /dev/zero would never end). Anything else is
    // unreadable and is set aside at the first save, like a file that does not decode.
    FileRead out;
    const QByteArray path = QFile::encodeName(m_filePath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file (or a link to nothing) is a first launch; nothing is there to keep.
        if (errno == ENOENT || errno == ENOTDIR)
            return out;
        out.state = FileRead::State::unreadable;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0)
            out.version = versionOf(st);
        else
            out.version = FileVersion{};
        return out;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    out.state = FileRead::State::unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.version = FileVersion{};
        return out;
    }
    out.version = versionOf(st);
    if (!S_ISREG(st.st_mode) || st.st_size > kLargestSpacesFile)
        return out;
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        // Room for one byte more than expected tells a file that grew meanwhile.
        if (size == bytes.size()) {
            if (size > kLargestSpacesFile)
                return out;
            bytes.resize(size + 4096);
        }
        const ssize_t count = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return out;
        if (count == 0)
            break;
        size += count;
    }
    bytes.truncate(size);
    // A writer still at work since the look above: its next event brings the finished file.
    struct stat after {};
    if (::fstat(fd, &after) == 0)
        out.version = versionOf(after);
    out.state = FileRead::State::read;
    out.bytes = std::move(bytes);
    return out;
}

void Store::removeSaveLeftovers()
{
    // A kill during a save leaves QSaveFile's temporary copy ("stowly.json.XXXXXX", six random
    // ASCII letters) beside the file. The file itself is still the last complete save, so the
    // copy only takes room; it never replaces the file by itself.
    const QFileInfo file(m_filePath);
    const QString prefix = file.fileName() + u'.';
    const QDir folder = file.absoluteDir();
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (isSaveLeftover(QStringView(name).mid(prefix.size()), QFile::encodeName(path))) {
            if (::unlink(QFile::encodeName(path).constData()) == 0)
                Log::write(QStringLiteral("Stowly: removed ") + path +
                           QStringLiteral(", left over from an interrupted save"));
        }
    }
}

std::optional<int> Store::index(const QUuid &spaceId) const
{
    for (int i = 0; i < m_spaces.size(); ++i) {
        if (m_spaces[i].id == spaceId)
            return i;
    }
    return std::nullopt;
}

bool Store::isUntouchedSeed() const
{
    return m_activeIndex == 0 && m_spaces.size() == 1 && m_spaces.first() == seedSpace();
}

bool Store::hasOwnChanges() const
{
    if (isUntouchedSeed())
        return false;
    return !m_base || m_base->spaces != m_spaces || m_base->activeIndex != m_activeIndex;
}

bool Store::hasUnsavedChanges() const
{
    return !m_diskVersion || !m_diskHoldsBase || m_baseNeedsWrite || !m_base ||
           m_base->spaces != m_spaces || m_base->activeIndex != m_activeIndex;
}

void Store::takeInFileChanges()
{
    const std::optional<FileVersion> now = statVersion(m_filePath);
    if (now == m_diskVersion)
        return;
    const FileRead file = now ? readSpacesFile() : FileRead{};
    m_diskVersion = file.version;
    if (file.state == FileRead::State::missing) {
        // Removed, or renamed away: the Spaces stay as they are, and the next save writes them.
        m_diskHoldsBase = false;
        m_setAsideAs.clear();
        Log::write(QStringLiteral("Stowly: the spaces file was removed by another program; the "
                                  "next save writes it again"));
        return;
    }
    const std::optional<Decoded> theirs =
        file.state == FileRead::State::read ? decodeFile(file.bytes) : std::nullopt;
    if (!theirs) {
        m_diskHoldsBase = false;
        if (m_setAsideAs != QLatin1String("unreadable"))
            Log::write(QStringLiteral("Stowly: another program left the spaces file in a form "
                                      "Stowly cannot read; Stowly keeps its Spaces and sets that "
                                      "file aside before it saves again"));
        m_setAsideAs = QStringLiteral("unreadable");
        return;
    }
    m_setAsideAs.clear();
    const bool ownChanges = hasOwnChanges();
    const std::optional<Snapshot> base = std::exchange(m_base, theirs->snapshot);
    m_diskHoldsBase = true;
    m_baseNeedsWrite = theirs->changesIds;
    if (base && *base == theirs->snapshot)
        return;

    if (!ownChanges) {
        applySnapshot(theirs->snapshot);
        Log::write(QStringLiteral("Stowly: took in the spaces file as another program changed it"));
        return;
    }

    const Snapshot ours{m_spaces, m_activeIndex};
    const SpacesMerge::Outcome outcome =
        SpacesMerge::merge(base.value_or(Snapshot{}), ours, theirs->snapshot);
    Log::write(QStringLiteral("Stowly: merged the spaces file, changed by another program, with "
                              "Stowly's own changes"));
    if (outcome.oursLost > 0) {
        const std::optional<QByteArray> bytes = [&]() -> std::optional<QByteArray> {
            QByteArray pretty = SnapshotCodec::encode(ours);
            if (pretty.size() <= kLargestSpacesFile)
                return pretty;
            pretty = SnapshotCodec::encode(ours, SnapshotCodec::Layout::compact);
            return pretty.size() <= kLargestSpacesFile ? std::optional(pretty) : std::nullopt;
        }();
        const std::optional<QString> kept =
            bytes ? writeAside(QStringLiteral("conflict"), *bytes) : std::nullopt;
        if (kept) {
            Log::write(QStringLiteral("Stowly: %1 of Stowly's changes gave way to the other "
                                      "program's; Stowly's version was kept as %2")
                           .arg(outcome.oursLost)
                           .arg(*kept));
            notify(QStringLiteral("Conflicting changes kept in ") + QFileInfo(*kept).fileName());
        } else {
            // Stowly's version could not be kept (a full disk): it stays as it is, and the
            // file's version is moved aside instead, which needs no room, before the next save.
            m_setAsideAs = QStringLiteral("conflict");
            scheduleSave();
            return;
        }
    }
    if (outcome.theirsLost > 0)
        m_setAsideAs = QStringLiteral("conflict");
    applySnapshot(outcome.merged);
    scheduleSave();
}

void Store::applySnapshot(const Snapshot &snapshot)
{
    const QUuid shownBefore = activeSpace().id;
    const int activeBefore = m_activeIndex;
    QList<Space> spaces = snapshot.spaces.isEmpty() ? QList<Space>{seedSpace()} : snapshot.spaces;
    const int active = int(std::clamp<qint64>(snapshot.activeIndex, 0, spaces.size() - 1));
    const bool spacesDiffer = spaces != m_spaces;
    m_spaces = std::move(spaces);
    m_activeIndex = active;
    if (m_spaces.at(active).id != shownBefore) {
        setQuery(QString());
        setIsSearchOpen(false);
        setSelectedResult(0);
        setIsAddingResource(false);
        setShowSelector(false);
        setRawDrag(0);
    }
    if (!m_editingResourceID.isNull()) {
        const bool stillThere =
            std::any_of(m_spaces.cbegin(), m_spaces.cend(), [&](const Space &s) {
                return std::any_of(s.resources.cbegin(), s.resources.cend(),
                                   [&](const Resource &r) { return r.id == m_editingResourceID; });
            });
        if (!stillThere)
            setEditingResourceID(QUuid());
    }
    if (spacesDiffer)
        Q_EMIT spacesChanged();
    if (active != activeBefore)
        Q_EMIT activeIndexChanged();
    logRefusedLinks(m_spaces);
    // As at start: files the other program added get their Space's tag.
    linkExistingFilesToFinderTags();
}

QString Store::resolvedFilePath() const
{
    const QFileInfo file(m_filePath);
    if (!file.isSymLink())
        return m_filePath;
    const QString target = file.symLinkTarget();
    return target.isEmpty() ? m_filePath : target;
}

QString Store::asidePath(const QString &kind) const
{
    const QString stem =
        m_filePath + u'.' + kind + u'-' +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    struct stat st {};
    for (int n = 2; ::lstat(QFile::encodeName(target).constData(), &st) == 0; ++n)
        target = stem + u'-' + QString::number(n);
    return target;
}

std::optional<QString> Store::setAsideFileOnDisk(const QString &kind, const QString &why)
{
    const QString target = asidePath(kind);
    // The name itself moves: a link stays a link to what it pointed at, which is not touched.
    if (::rename(QFile::encodeName(m_filePath).constData(),
                 QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            // Gone meanwhile: nothing left to protect.
            m_setAsideAs.clear();
            return QString();
        }
        Log::write(QStringLiteral("Stowly: failed to save — could not set aside the spaces file ") +
                   m_filePath + QStringLiteral(": ") + systemError(error));
        return std::nullopt;
    }
    m_setAsideAs.clear();
    m_diskVersion.reset();
    m_diskHoldsBase = false;
    Log::write(why + QStringLiteral("; it was kept as ") + target);
    return target;
}

std::optional<QString> Store::writeAside(const QString &kind, const QByteArray &bytes)
{
    const QString target = asidePath(kind);
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    int error = errno;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        error = n < 0 ? errno : ENOSPC;
        done += n > 0 ? n : 0;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        if (fd >= 0)
            ::unlink(QFile::encodeName(target).constData());
        Log::write(QStringLiteral("Stowly: could not keep a version of the spaces file as ") +
                   target + QStringLiteral(": ") + systemError(error));
        return std::nullopt;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return target;
}

void Store::notify(const QString &message)
{
    m_pendingNotice = message;
    showToast(message);
}

std::optional<QByteArray> Store::encodeForDisk()
{
    const Snapshot snapshot{m_spaces, m_activeIndex};
    QByteArray bytes = SnapshotCodec::encode(snapshot);
    if (bytes.size() <= kLargestSpacesFile)
        return bytes;
    // Pretty, it would be refused at the next start: compact is about a quarter smaller.
    const qsizetype pretty = bytes.size();
    bytes = QByteArray();
    bytes = SnapshotCodec::encode(snapshot, SnapshotCodec::Layout::compact);
    if (bytes.size() <= kLargestSpacesFile) {
        Log::write(QStringLiteral("Stowly: the spaces file is written without indentation; "
                                  "indented it would take %1 bytes, more than Stowly reads")
                       .arg(pretty));
        return bytes;
    }
    Log::write(QStringLiteral("Stowly: failed to save — the Spaces take %1 bytes, more than the "
                              "%2 Stowly reads back; the file was left as it was")
                   .arg(bytes.size())
                   .arg(kLargestSpacesFile));
    showToast(QStringLiteral("Could not save — too many resources"));
    return std::nullopt;
}

bool Store::saveNow()
{
    m_saveTimer.stop();

    const QString folder = QFileInfo(m_filePath).absolutePath();
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec) {
        Log::write(QStringLiteral("Stowly: failed to save — ") + folder + QStringLiteral(": ") +
                   QString::fromStdString(ec.message()));
        return false;
    }
    m_watcher->watch();

    // Another Stowly sharing the folder looks and writes under the same lock.
    const FolderLock lock(folder);
    takeInFileChanges();
    m_saveTimer.stop();
    if (!hasUnsavedChanges())
        return true;

    // The file is built whole in memory; glibc would keep those pages after the save.
    const auto returnMemory = qScopeGuard([] { ::malloc_trim(0); });
    const std::optional<QByteArray> bytes = encodeForDisk();
    if (!bytes)
        return false;

    if (!m_setAsideAs.isEmpty()) {
        const bool unreadable = m_setAsideAs == QLatin1String("unreadable");
        const std::optional<QString> kept = setAsideFileOnDisk(
            m_setAsideAs, unreadable ? QStringLiteral("Stowly: the spaces file could not be read")
                                     : QStringLiteral("Stowly: changes another program made to "
                                                      "the spaces file gave way to Stowly's "
                                                      "removals"));
        if (!kept)
            return false;
        if (!kept->isEmpty())
            notify((unreadable ? QStringLiteral("Could not read the spaces file — kept it as ")
                               : QStringLiteral("Conflicting changes kept in ")) +
                   QFileInfo(*kept).fileName());
    }

    const bool isNew = !QFileInfo::exists(m_filePath);
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        Log::write(QStringLiteral("Stowly: failed to save — ") + file.errorString());
        return false;
    }
    // It lists the user's files and sites: the user's alone, unless they chose otherwise for the
    // file already there (whose mode the new version keeps).
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(*bytes) != bytes->size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        Log::write(QStringLiteral("Stowly: failed to save — ") + reason);
        return false;
    }
    struct stat written {};
    if (::fsync(file.handle()) != 0 || ::fstat(file.handle(), &written) != 0) {
        const int error = errno;
        file.cancelWriting();
        Log::write(QStringLiteral("Stowly: failed to save — ") + systemError(error));
        return false;
    }
    if (!file.commit()) {
        Log::write(QStringLiteral("Stowly: failed to save — ") + file.errorString());
        return false;
    }
    syncFolder(QFileInfo(resolvedFilePath()).absolutePath());
    m_diskVersion = versionOf(written);
    m_base = Snapshot{m_spaces, m_activeIndex};
    m_diskHoldsBase = true;
    m_baseNeedsWrite = false;
    return true;
}

void Store::scheduleSave()
{
    m_saveTimer.start();
}

// --- observed fields ------------------------------------------------------------------------

void Store::setSpaces(QList<Space> spaces)
{
    if (spaces == m_spaces)
        return;
    m_spaces = std::move(spaces);
    Q_EMIT spacesChanged();
}

void Store::setActiveIndex(int index)
{
    if (index == m_activeIndex)
        return;
    m_activeIndex = index;
    Q_EMIT activeIndexChanged();
}

#define STOWLY_SETTER(Type, name, member, signal)                                                  \
    void Store::name(Type value)                                                                   \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        Q_EMIT signal();                                                                           \
    }

STOWLY_SETTER(const QString &, setQuery, m_query, queryChanged)
STOWLY_SETTER(bool, setIsSearchOpen, m_isSearchOpen, isSearchOpenChanged)
STOWLY_SETTER(int, setSelectedResult, m_selectedResult, selectedResultChanged)
STOWLY_SETTER(bool, setSearchFocused, m_searchFocused, searchFocusedChanged)
STOWLY_SETTER(int, setFocusRequest, m_focusRequest, focusRequestChanged)
STOWLY_SETTER(bool, setShowSelector, m_showSelector, showSelectorChanged)
STOWLY_SETTER(bool, setIsAddingResource, m_isAddingResource, isAddingResourceChanged)
STOWLY_SETTER(const QUuid &, setEditingResourceID, m_editingResourceID, editingResourceIDChanged)
STOWLY_SETTER(const QUuid &, setCopiedID, m_copiedID, copiedIDChanged)
STOWLY_SETTER(const QUuid &, setFlashID, m_flashID, flashIDChanged)
STOWLY_SETTER(bool, setIsDropTargeted, m_isDropTargeted, isDropTargetedChanged)
STOWLY_SETTER(double, setRawDrag, m_rawDrag, rawDragChanged)
STOWLY_SETTER(Activity, setActivity, m_activity, activityChanged)

#undef STOWLY_SETTER

void Store::setToast(const QString &toast)
{
    // A null string is "no toast"; an empty message is still a message.
    if (toast.isNull() == m_toast.isNull() && toast == m_toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

void Store::setRequestChooseFiles(std::function<void()> request)
{
    m_requestChooseFiles = std::move(request);
}

void Store::setRequestClosePanel(std::function<void()> request)
{
    m_requestClosePanel = std::move(request);
}

void Store::requestChooseFiles() const
{
    if (m_requestChooseFiles)
        m_requestChooseFiles();
}

void Store::requestClosePanel() const
{
    if (m_requestClosePanel)
        m_requestClosePanel();
}
