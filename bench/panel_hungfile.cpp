// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The panel showing a Space that holds a file on a FUSE mount whose daemon never answers, beside
// 200 files on the local disk: the longest the main thread is held while building the views and
// once they are shown, the first frame, keystrokes in the search field meanwhile, and the time
// until the other rows have their details (looked up on their own file system's lane, not behind
// the hung lookup).
// Offscreen, with the software scene graph the panel uses. Needs /dev/fuse and root.

#include "panel/panelviews.h"
#include "panel/resourcelistmodel.h"
#include "prefs/prefs.h"
#include "store/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Points the panel's views at a Space whose first entry lies on a FUSE mount that nothing here
// answers, and prints timings as BENCH lines. The spaces file puts the hung file in row 0 and the
// local files after it, and the later checks of the rows rely on that order. TimedApp keeps one
// running maximum, which main resets before building the views and again after the first frame, so
// each phase has its own figure. The wait helpers keep the event loop turning while main waits,
// and the mount is detached only after the store, engine and views are gone.
constexpr int kLocalFiles = 200;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times every event the main thread handles: the longest one is the longest block.
class TimedApp : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    // Sent events pass through here as well, so a handler that sends further events is charged for
    // them too. The waits in main run their loops outside any handler, so idle waiting does not
    // count as a block.
    bool notify(QObject *receiver, QEvent *event) override
    {
        const auto start = Clock::now();
        const bool done = QGuiApplication::notify(receiver, event);
        longest = std::max(longest, msSince(start));
        return done;
    }
    double longest = 0;
};

// Waits until the window has shown a new frame; false after a second without one.
bool waitForFrame(QQuickWindow &window)
{
    // The loop's exit code carries the answer: quit() leaves with 0 for a frame, the timer with 1.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Only a frame swapped after this point ends the wait. The loop is the receiver of both
    // connections, so they end with it and a late signal cannot reach a dead loop.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    timeout.start(1000);
    return loop.exec() == 0;
}

// Tests the condition before the clock, so one that already holds returns at once without handling
// any events. The limit is checked between batches of events, so a long handler can overrun it.
template <typename F> bool waitFor(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // This returns as soon as nothing is pending, so the loop polls rather than sleeps.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The far path is only written down as text; touching it here would hang the benchmark itself.
QString makeSpacesFile(const QTemporaryDir &dir, const QString &far)
{
    const auto entry = [](const QString &path) {
        // The name is what follows the last slash: ".../net/report.pdf" gives "report.pdf".
        // Without a slash lastIndexOf gives -1, and mid(0) keeps the whole path.
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("file")},
                           {QStringLiteral("name"), path.mid(path.lastIndexOf(u'/') + 1)},
                           {QStringLiteral("value"), path}};
    };
    QJsonArray resources{entry(far)};
    // Opening a file for writing creates the file but not its folder, so the folder has to come
    // first.
    QDir().mkpath(dir.filePath(QStringLiteral("files")));
    for (int i = 0; i < kLocalFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("files/notes %1.txt").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("notes");
        resources.append(entry(path));
    }
    const QJsonObject space{{QStringLiteral("name"), QStringLiteral("Bench")},
                            {QStringLiteral("color"), QStringLiteral("blue")},
                            {QStringLiteral("resources"), resources}};
    const QString path = dir.filePath(QStringLiteral("spaces.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("spaces"), QJsonArray{space}},
                                             {QStringLiteral("activeIndex"), 0}})
                       .toJson());
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    // The environment must be in place before the application object exists, because Qt picks its
    // platform plugin there. The temporary folders also keep the run away from the user's own
    // settings and data.
    QTemporaryDir home;
    for (const char *name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        // Qt expects the runtime directory to be open to its owner only and warns otherwise.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    // A value set by the caller wins, so the same run can be tried on another platform or backend.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    TimedApp app(argc, argv);
    QTemporaryDir dir;

    const QString mountPoint = dir.filePath(QStringLiteral("net"));
    QDir().mkpath(mountPoint);
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    // The mount is tied to the open descriptor by number. The kernel reads rootmode as octal:
    // 40000 marks the root as a directory.
    const QByteArray options =
        "fd=" + QByteArray::number(fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
    // The mount is tried only with a valid descriptor. A machine that cannot mount ends with 0, so
    // a skipped run does not count as a failure.
    if (fd < 0 || ::mount("hung", QFile::encodeName(mountPoint).constData(), "fuse.hung", 0,
                          options.constData()) != 0) {
        std::fprintf(stderr, "no FUSE mount here: hung-file figures skipped\n");
        return 0;
    }
    {
        // This inner scope destroys everything that uses the Space before the mount is detached
        // and the descriptor closed.
        Prefs prefs;
        QQmlEngine engine;
        PanelViews::prepareEngine(engine);
        Store store(&prefs, nullptr,
                    makeSpacesFile(dir, mountPoint + QStringLiteral("/report.pdf")));
        // The rows as the panel's list sees them, to tell when their details are in.
        ResourceListModel rows;
        rows.setStore(&store);
        rows.setSpaceId(store.spaces().first().id.toString());
        const auto detailsKnown = [&rows] {
            // Starts at 1 to leave out the hung file in row 0; one empty detail among the rest is
            // enough to say no.
            for (int i = 1; i < rows.count(); ++i) {
                if (rows.data(rows.index(i), ResourceListModel::DetailRole).toString().isEmpty())
                    return false;
            }
            return true;
        };

        QQuickWindow window;
        window.resize(380, 340);
        app.longest = 0;
        const auto start = Clock::now();
        QQmlComponent component(&engine, PanelViews::rootViewUrl());
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("store"), QVariant::fromValue(&store)},
             {QStringLiteral("prefs"), QVariant::fromValue(&prefs)}}));
        // Null when the view fails to load or its root is not a QQuickItem.
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        // This sets the visual parent only, not ownership, hence the explicit delete at the end.
        root->setParentItem(window.contentItem());
        window.show();
        waitForFrame(window);
        // Counts from before the component is loaded, so it covers building the views as well as
        // drawing them.
        const double firstFrame = msSince(start);
        const double showBlock = app.longest;
        // From here on the panel is on screen while the hung file's lookup is held up.
        app.longest = 0;

        // Typing while the hung file's lookup is held up.
        store.setIsSearchOpen(true);
        // The window passes keys to the item with active focus, so typing has to wait until the
        // text input has it.
        waitFor(
            [&] {
                return window.activeFocusItem() &&
                       window.activeFocusItem()->inherits("QQuickTextInput");
            },
            5000);
        double keyMax = 0;
        int answered = 0;
        for (int k = 0; k < 10; ++k) {
            const auto sent = Clock::now();
            // Even turns type "n" and odd turns take it back, so the text differs after every key
            // and the field is empty again after each pair.
            const int key = k % 2 ? Qt::Key_Backspace : Qt::Key_N;
            const QString text = k % 2 ? QStringLiteral("\b") : QStringLiteral("n");
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
            // A key without a frame within the second lowers the answered count and stays out of
            // the maximum.
            if (waitForFrame(window)) {
                ++answered;
                keyMax = std::max(keyMax, msSince(sent));
            }
        }
        const bool known = waitFor(detailsKnown, 20000);
        // Measured from the same start as the first frame and first checked after the typing, so
        // it includes the ten keystrokes and can come out later than the moment the details
        // arrived.
        const double otherDetails = msSince(start);
        // Gives the hung row up to 20 seconds more to show some detail. If none comes the text
        // stays empty and the last figure is 0.
        waitFor(
            [&] {
                return !rows.data(rows.index(0), ResourceListModel::DetailRole)
                            .toString()
                            .isEmpty();
            },
            20000);
        const QString hungDetail =
            rows.data(rows.index(0), ResourceListModel::DetailRole).toString();

        // The maximum by now spans everything since the reset after the first frame: opening the
        // search, the keys and both waits for details.
        std::printf("BENCH panel.hung_file_main_block_ms %.2f ms (on show, while the lookup "
                    "is held up; former: blocked until the mount returns)\n",
                    app.longest);
        std::printf("BENCH panel.hung_file_show_main_block_ms %.2f ms (building the views)\n",
                    showBlock);
        std::printf("BENCH panel.hung_file_first_frame_ms %.2f ms\n", firstFrame);
        std::printf("BENCH panel.hung_file_keys_answered %d of 10\n", answered);
        std::printf("BENCH panel.hung_file_key_to_frame_max_ms %.2f ms\n", keyMax);
        std::printf("BENCH panel.hung_file_other_details_ms %.2f ms (%d local files%s)\n",
                    otherDetails, kLocalFiles, known ? "" : ", not all known");
        std::printf("BENCH panel.hung_file_shown_unavailable %d bool\n",
                    hungDetail == QLatin1StringView("Unavailable") ? 1 : 0);
        std::fflush(stdout);
        // The view holds pointers to the store and the preferences, so it has to go before they
        // do.
        delete root;
    }
    ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    ::close(fd);
    return 0;
}
