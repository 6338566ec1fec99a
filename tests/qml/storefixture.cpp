// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "storefixture.h"

#include "tags/filetags.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUrl>
#include <QUuid>

// Turns the short descriptions a QML test passes in into real objects: Stores loaded from JSON
// files, preferences, files on disk and clipboard contents. Everything written goes under m_dir,
// and m_count keeps the Stores' files apart. makeStore writes a complete spaces file, lets a Store
// load it and then waits through waitForFiles; syncTags tags the files first, hands the Store the
// result and waits the same way. Tests can therefore normally compare the Store's state straight
// after either call.
StoreFixture::StoreFixture(QObject *parent) : QObject(parent) {}

Store *StoreFixture::makeStore(const QJsonValue &spaces, int activeIndex)
{
    QJsonArray list;
    for (const QJsonValue &value : spaces.toArray()) {
        const QJsonObject in = value.toObject();
        QJsonArray resources;
        for (const QJsonValue &r : in.value(QStringLiteral("resources")).toArray()) {
            const QJsonObject res = r.toObject();
            // Fills in what a description leaves out: a new id, the kind "file" when none is
            // given, and false for fromFinderTag.
            resources.append(QJsonObject{
                {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {QStringLiteral("kind"),
                 res.value(QStringLiteral("kind")).toString(QStringLiteral("file"))},
                {QStringLiteral("name"), res.value(QStringLiteral("name"))},
                {QStringLiteral("value"), res.value(QStringLiteral("value"))},
                {QStringLiteral("fromFinderTag"),
                 res.value(QStringLiteral("fromFinderTag")).toBool(false)},
            });
        }
        // Serves as both the Space's name and its tag, so a test can pass the name to syncTags as
        // the tag.
        const QString name = in.value(QStringLiteral("name")).toString();
        list.append(QJsonObject{
            {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), name},
            {QStringLiteral("finderTag"), name},
            {QStringLiteral("resources"), resources},
            {QStringLiteral("todos"), QJsonArray()},
            {QStringLiteral("note"), QString()},
            {QStringLiteral("color"),
             in.value(QStringLiteral("color")).toString(QStringLiteral("blue"))},
            {QStringLiteral("appearanceOpacity"),
             in.value(QStringLiteral("appearanceOpacity")).toDouble(0.55)},
        });
    }
    // The counter goes up first, giving spaces-1.json, spaces-2.json and so on; two Stores in one
    // test do not share a file.
    const QString path = m_dir.filePath(QStringLiteral("spaces-%1.json").arg(++m_count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("spaces"), list},
                                         {QStringLiteral("activeIndex"), activeIndex}})
                   .toJson());
    // Flushes the buffered JSON, which the Store reads by path next.
    file.close();
    // Having a parent keeps the QML engine from taking ownership of the returned object.
    auto *store = new Store(nullptr, nullptr, path, this);
    waitForFiles(store);
    return store;
}

// Gives up silently after 20 seconds, possibly with work still pending.
void StoreFixture::waitForFiles(Store *store)
{
    // Tag reads and writes run off the main thread; their results arrive as events.
    QDeadlineTimer deadline(20000);
    while (store->isFileWorkPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void StoreFixture::syncTags(Store *store, const QString &tag, const QStringList &paths)
{
    // As the monitor would find them: the files carry the tag (the sync asks a new file itself).
    for (const QString &path : paths)
        FinderTags::add(tag, path);
    QHash<QString, QSet<QString>> map;
    // The map is keyed by the lower-case tag: "Work" is handed over as "work".
    map.insert(tag.toLower(), QSet<QString>(paths.cbegin(), paths.cend()));
    store->syncFinderTaggedFiles(map);
    waitForFiles(store);
}

QString StoreFixture::tempPath(const QString &name) const
{
    return m_dir.filePath(name);
}

Prefs *StoreFixture::makePrefs()
{
    return new Prefs(this);
}

QString StoreFixture::makeFile(const QString &name, const QByteArray &contents)
{
    const QString path = m_dir.filePath(name);
    // The name may contain folders, as in "a/b.txt"; opening the file would fail without them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(contents);
    return path;
}

void StoreFixture::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void StoreFixture::setClipboardFiles(const QStringList &paths)
{
    // The clipboard takes ownership in setMimeData, so nothing is deleted here.
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    data->setText(paths.join(u'\n'));
    QGuiApplication::clipboard()->setMimeData(data);
}

QString StoreFixture::homePath() const
{
    // Follows HOME, which the test program points at a temporary folder.
    return QDir::homePath();
}
