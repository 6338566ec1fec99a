// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How long a keystroke in the panel's search field takes to reach the screen: from the key
// press to the frame that shows the new results, for Spaces of 10 and of 5,000 resources.
// Offscreen, with the software scene graph the panel uses.

#include "panel/panelviews.h"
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
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times single keystrokes through the real panel views, once for each Space size. For each size,
// measure writes a spaces file of generated names, loads a fresh store, window and view on the
// shared engine, opens the search and waits for its text input to take focus. It then sends keys
// one at a time, waiting for a frame after each, so no two keystrokes overlap. The sorted times
// give the median and the maximum, which main prints.
const char *const kWords[] = {"Report",   "Budget",       "Notes",  "Draft",     "Invoice",
                              "Contract", "Floor plan",   "Slides", "Übersicht", "Scan",
                              "Minutes",  "Reading list", "Export", "Résumé",    "Data",
                              "Recipe",   "Repository"};

// The file entries point into a "missing" folder that is not created here, so they name files that
// do not exist.
QString makeSpacesFile(const QTemporaryDir &dir, int count)
{
    QJsonArray resources;
    for (int i = 0; i < count; ++i) {
        // The second word moves on once every seven entries, which varies the pairs, and the
        // number keeps each name unique. For i = 24 the 17 words give index 7 and index 3: "Slides
        // Draft 24".
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromUtf8(kWords[i % std::size(kWords)]))
                                 .arg(QString::fromUtf8(kWords[(i / 7) % std::size(kWords)]))
                                 .arg(i);
        // Every third entry is a link, starting with the first: of 10 entries, 0, 3, 6 and 9 are
        // links and six are files.
        const bool link = i % 3 == 0;
        resources.append(QJsonObject{
            {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("kind"), link ? QStringLiteral("link") : QStringLiteral("file")},
            {QStringLiteral("name"), name},
            {QStringLiteral("value"), link ? QStringLiteral("https://example.org/docs/%1").arg(i)
                                           : dir.filePath(QStringLiteral("missing/%1.pdf").arg(i))},
        });
    }
    const QJsonObject space{{QStringLiteral("name"), QStringLiteral("Bench")},
                            {QStringLiteral("finderTag"), QStringLiteral("Bench")},
                            {QStringLiteral("color"), QStringLiteral("blue")},
                            {QStringLiteral("resources"), resources}};
    // The count is part of the file name because all sizes share one folder.
    const QString path = dir.filePath(QStringLiteral("spaces-%1.json").arg(count));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("spaces"), QJsonArray{space}},
                                             {QStringLiteral("activeIndex"), 0}})
                       .toJson());
    return path;
}

// Waits until the window has shown a new frame; false after a second without one.
bool waitForFrame(QQuickWindow &window)
{
    // quit() makes exec() return 0 and the timer makes it return 1, which is how a frame is told
    // from a timeout.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Connected after the caller has sent its events, so only a frame swapped from here on counts.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    timeout.start(1000);
    return loop.exec() == 0;
}

// Both stay 0 when nothing could be measured, either because the view did not load or because no
// key was followed by a frame.
struct Figures {
    double p50 = 0;
    double max = 0;
};

Figures measure(QQmlEngine &engine, const QTemporaryDir &dir, Prefs &prefs, int count)
{
    Store store(&prefs, nullptr, makeSpacesFile(dir, count));
    QQuickWindow window;
    window.resize(380, 340);
    QQmlComponent component(&engine, PanelViews::rootViewUrl());
    // The view receives bare pointers, so the store and preferences must outlive it; it is deleted
    // below, before the store leaves scope.
    auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(&store)},
         {QStringLiteral("prefs"), QVariant::fromValue(&prefs)}}));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    root->setParentItem(window.contentItem());
    window.show();
    waitForFrame(window);

    store.setIsSearchOpen(true);
    QElapsedTimer focusWait;
    focusWait.start();
    // Keys sent before the text input has focus would not reach it. After five seconds the run
    // goes on regardless.
    while (!(window.activeFocusItem() && window.activeFocusItem()->inherits("QQuickTextInput")) &&
           focusWait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Lets a frame from opening the search pass first, so that it is not taken for the answer to
    // the first key.
    waitForFrame(window);

    // Type a word and take it back again, over and over: every key changes the results.
    const QList<QPair<int, QString>> keys = {
        {Qt::Key_R, QStringLiteral("r")},          {Qt::Key_E, QStringLiteral("e")},
        {Qt::Key_P, QStringLiteral("p")},          {Qt::Key_O, QStringLiteral("o")},
        {Qt::Key_Backspace, QStringLiteral("\b")}, {Qt::Key_Backspace, QStringLiteral("\b")},
        {Qt::Key_Backspace, QStringLiteral("\b")}, {Qt::Key_Backspace, QStringLiteral("\b")},
    };
    std::vector<double> times;
    // Twelve rounds of eight keys give at most 96 samples.
    for (int round = 0; round < 12; ++round) {
        for (const auto &[key, text] : keys) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
            // A key without a frame is left out of the samples, so neither figure includes
            // timeouts.
            if (!waitForFrame(window))
                continue;
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    delete root;
    // Taking the last element of an empty vector is undefined, so this check must come before the
    // figures are picked.
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    // With 96 samples the median is element 48, the upper of the two middle ones; the last element
    // is the largest because the vector is sorted.
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object is created, since Qt reads the platform choice there, and
    // before Prefs, so that the run finds fresh folders.
    QTemporaryDir home;
    for (const char *name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        // Owner-only access is what Qt expects of the runtime directory.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    Prefs prefs;
    QQmlEngine engine;
    PanelViews::prepareEngine(engine);
    // One size only when given (bench_panel_search 5000).
    QList<int> counts{10, 5000};
    // toInt() gives 0 for text that is not a number, which measures a Space without resources.
    if (argc > 1)
        counts = {QString::fromLocal8Bit(argv[1]).toInt()};
    // The engine and preferences carry over from one size to the next; the store, window and view
    // do not.
    for (const int count : counts) {
        const Figures figures = measure(engine, dir, prefs, count);
        std::printf("BENCH search.key_to_frame_%d_p50_ms %.2f ms\n", count, figures.p50);
        std::printf("BENCH search.key_to_frame_%d_max_ms %.2f ms\n", count, figures.max);
    }
    return 0;
}
