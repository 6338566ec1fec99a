#include "store/store.h"

#include "model/snapshotcodec.h"
#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kSaveDelayMs = 300;
constexpr int kToastMs = 1800;
// Far beyond any real spaces file; a larger one is not read into memory.
constexpr qint64 kLargestSpacesFile = 64 * 1024 * 1024;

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
    static const QByteArray kStart = [] {
        const QByteArray empty = SnapshotCodec::encode(Snapshot{});
        return empty.left(empty.indexOf(':'));
    }();
    char start[64];
    const ssize_t count = ::read(fd, start, size_t(kStart.size()));
    if (count < 0)
        return false;
    return std::memcmp(start, kStart.constData(), size_t(count)) == 0 &&
           (count == kStart.size() || st.st_size == count);
}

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
    const std::optional<QByteArray> bytes = readSpacesFile();
    if (!bytes)
        return;
    const std::optional<Snapshot> snapshot = SnapshotCodec::decode(*bytes);
    if (!snapshot) {
        m_unreadableFileOnDisk = true;
        return;
    }
    if (snapshot->spaces.isEmpty())
        return;
    m_spaces = snapshot->spaces;
    const qint64 last = m_spaces.size() - 1;
    m_activeIndex = static_cast<int>(std::clamp<qint64>(snapshot->activeIndex, 0, last));
}

std::optional<QByteArray> Store::readSpacesFile()
{
    // Non-blocking, so that a FIFO in its place cannot hold the start in open(); only a regular
    // file of a sane size is read (a link to /dev/zero would never end). Anything else is
    // unreadable and is set aside at the first save, like a file that does not decode.
    const int fd = ::open(QFile::encodeName(m_filePath).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file (or a link to nothing) is a first launch; nothing is there to keep.
        if (errno != ENOENT)
            m_unreadableFileOnDisk = true;
        return std::nullopt;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestSpacesFile) {
        m_unreadableFileOnDisk = true;
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        // Room for one byte more than expected tells a file that grew meanwhile.
        if (size == bytes.size()) {
            if (size > kLargestSpacesFile) {
                m_unreadableFileOnDisk = true;
                return std::nullopt;
            }
            bytes.resize(size + 4096);
        }
        const ssize_t count = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            m_unreadableFileOnDisk = true;
            return std::nullopt;
        }
        if (count == 0)
            break;
        size += count;
    }
    bytes.truncate(size);
    return bytes;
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

bool Store::setAsideUnreadableFile()
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = m_filePath + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_filePath + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);

    if (::rename(QFile::encodeName(m_filePath).constData(),
                 QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            // Gone meanwhile: nothing left to protect.
            m_unreadableFileOnDisk = false;
            return true;
        }
        Log::write(QStringLiteral("Stowly: failed to save — could not set aside the unreadable ") +
                   m_filePath + QStringLiteral(": ") + systemError(error));
        return false;
    }
    m_unreadableFileOnDisk = false;
    Log::write(QStringLiteral("Stowly: the spaces file could not be read; it was kept as ") +
               target);
    return true;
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

    if (m_unreadableFileOnDisk && !setAsideUnreadableFile())
        return false;

    // The file is built whole in memory; glibc would keep those pages after the save.
    const auto returnMemory = qScopeGuard([] { ::malloc_trim(0); });
    const QByteArray bytes = SnapshotCodec::encode(Snapshot{m_spaces, m_activeIndex});

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        Log::write(QStringLiteral("Stowly: failed to save — ") + file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        Log::write(QStringLiteral("Stowly: failed to save — ") + reason);
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        Log::write(QStringLiteral("Stowly: failed to save — ") + systemError(error));
        return false;
    }
    if (!file.commit()) {
        Log::write(QStringLiteral("Stowly: failed to save — ") + file.errorString());
        return false;
    }
    syncFolder(folder);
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
