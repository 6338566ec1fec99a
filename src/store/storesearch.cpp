// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

constexpr int kNamePrefix = 100;
constexpr int kWordPrefix = 80;
constexpr int kNameContains = 60;
constexpr int kValueContains = 40;
constexpr int kSubsequence = 10;

// Spaces and tabs only: a line break is part of the query.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// Words are the maximal runs of letters and digits, taken over whole code points.
bool isWordCharacter(char32_t codePoint)
{
    return QChar::isLetterOrNumber(codePoint);
}

bool isAllWordCharacters(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!isWordCharacter(c))
            return false;
    }
    return true;
}

// Whether the code point before `pos` is not part of a word (or there is none).
bool startsAWord(QStringView text, qsizetype pos)
{
    if (pos == 0)
        return true;
    char32_t before = text[pos - 1].unicode();
    if (text[pos - 1].isLowSurrogate() && pos >= 2 && text[pos - 2].isHighSurrogate())
        before = QChar::surrogateToUcs4(text[pos - 2], text[pos - 1]);
    return !isWordCharacter(before);
}

// Below U+0300 every code unit is a whole user-perceived character, except that CR LF is one.
bool isSimple(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; });
}

QList<QStringView> graphemesOf(QStringView text)
{
    QList<QStringView> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(),
                               static_cast<int>(text.size()));
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        if (next > start)
            out.append(text.mid(start, next - start));
        start = next;
    }
    return out;
}

// The query, prepared once for all the resources it is scored against.
struct Query {
    QString text;
    // Only a query of letters and digits can lie at the start of a word and inside it.
    bool wordsOnly = false;
    bool simple = false;
    QList<QStringView> graphemes;
};

bool isSubsequence(QStringView name, const Query &q)
{
    // Matching code units is necessary for matching whole characters, and sufficient when both
    // sides are made of single-unit characters only.
    qsizetype at = 0;
    for (const QChar c : q.text) {
        while (at < name.size() && name[at] != c)
            ++at;
        if (at == name.size())
            return false;
        ++at;
    }
    if (q.simple && isSimple(name))
        return true;

    const QList<QStringView> parts = graphemesOf(name);
    qsizetype p = 0;
    for (const QStringView g : q.graphemes) {
        while (p < parts.size() && parts[p] != g)
            ++p;
        if (p == parts.size())
            return false;
        ++p;
    }
    return true;
}

// QString::toLower, with a quicker path for the common all-ASCII text.
QString lowered(const QString &text)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    bool upper = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return text.toLower();
        upper = upper || (p[i] >= u'A' && p[i] <= u'Z');
    }
    if (!upper)
        return text;
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        o[i] = (p[i] >= u'A' && p[i] <= u'Z') ? char16_t(p[i] + 32) : p[i];
    return out;
}

// A resource's name and value as the rules compare them.
struct Keys {
    QString name;
    QString value;
    QString lowerName;
    QString lowerValue;

    void set(const Resource &resource)
    {
        name = resource.name;
        value = resource.value;
        lowerName = lowered(name);
        lowerValue = lowered(value);
    }
    // True when these keys were made from the very strings the resource holds now: while the
    // keys keep a reference, an unchanged string keeps its buffer, and any change detaches it.
    bool madeFrom(const Resource &resource) const
    {
        return name.constData() == resource.name.constData() &&
               name.size() == resource.name.size() &&
               value.constData() == resource.value.constData() &&
               value.size() == resource.value.size();
    }
};

int scoreFor(const Keys &keys, const Query &q)
{
    const QString &name = keys.lowerName;
    qsizetype at = name.indexOf(q.text);
    if (at == 0)
        return kNamePrefix;
    if (at > 0) {
        if (q.wordsOnly) {
            for (; at >= 0; at = name.indexOf(q.text, at + 1)) {
                if (startsAWord(name, at))
                    return kWordPrefix;
            }
        }
        return kNameContains;
    }
    if (keys.lowerValue.contains(q.text))
        return kValueContains;
    if (isSubsequence(name, q))
        return kSubsequence;
    return 0;
}

} // namespace

struct Store::SearchKeys {
    // By position in the Space on show; each entry checks itself against its resource.
    std::vector<Keys> keys;
};

bool Store::isSearching() const
{
    return !trimBlanks(m_query).isEmpty();
}

QList<Resource> Store::results() const
{
    const QList<Resource> &resources = activeSpace().resources;
    Query q;
    q.text = trimBlanks(m_query).toString().toLower();
    if (q.text.isEmpty())
        return resources;
    q.wordsOnly = isAllWordCharacters(q.text);
    q.simple = isSimple(q.text);
    q.graphemes = graphemesOf(q.text);

    if (!m_searchKeys)
        m_searchKeys = std::make_shared<SearchKeys>();
    std::vector<Keys> &keys = m_searchKeys->keys;
    keys.resize(static_cast<size_t>(resources.size()));

    // Buckets by score, highest first, each in the Space's order: a stable sort in one pass.
    constexpr std::array<int, 5> kScores = {kNamePrefix, kWordPrefix, kNameContains, kValueContains,
                                            kSubsequence};
    std::array<QList<qsizetype>, kScores.size()> buckets;
    for (qsizetype i = 0; i < resources.size(); ++i) {
        Keys &k = keys[static_cast<size_t>(i)];
        if (!k.madeFrom(resources[i]))
            k.set(resources[i]);
        const int score = scoreFor(k, q);
        if (score == 0)
            continue;
        const auto bucket = std::find(kScores.begin(), kScores.end(), score) - kScores.begin();
        buckets[static_cast<size_t>(bucket)].append(i);
    }
    QList<Resource> out;
    qsizetype total = 0;
    for (const auto &bucket : buckets)
        total += bucket.size();
    out.reserve(total);
    for (const auto &bucket : buckets) {
        for (const qsizetype i : bucket)
            out.append(resources[i]);
    }
    return out;
}

namespace {
// The result the keyboard actions act on: a stale selection past the end means the last.
qsizetype selectedPosition(int selected, qsizetype count)
{
    return std::clamp<qsizetype>(selected, 0, count - 1);
}
} // namespace

void Store::moveSelection(int step)
{
    const qsizetype n = results().size();
    if (n == 0)
        return;
    // A true modulo, so that no step can leave a negative selection.
    qsizetype next = (static_cast<qsizetype>(m_selectedResult) + step) % n;
    if (next < 0)
        next += n;
    setSelectedResult(static_cast<int>(next));
}

void Store::submitSearch()
{
    const QList<Resource> found = results();
    if (!found.isEmpty()) {
        open(found.at(selectedPosition(m_selectedResult, found.size())));
        return;
    }
    if (!isSearching())
        return;
    const QString typed = m_query;
    const QUuid spaceId = activeSpace().id;
    lookUpText(typed, [this, typed, spaceId](const std::optional<Resource> &resource) {
        if (!resource)
            return;
        add({*resource}, spaceId);
        // Unless the search moved on while a typed path was looked up.
        if (m_query == typed)
            setQuery(QString());
    });
}

void Store::copySelected()
{
    const QList<Resource> found = results();
    if (!found.isEmpty())
        copy(found.at(selectedPosition(m_selectedResult, found.size())));
}

void Store::revealSelected()
{
    const QList<Resource> found = results();
    if (!found.isEmpty())
        revealInFinder(found.at(selectedPosition(m_selectedResult, found.size())));
}

bool Store::handleEscape()
{
    if (!m_editingResourceID.isNull()) {
        setEditingResourceID(QUuid());
        return true;
    }
    if (m_showSelector) {
        setShowSelector(false);
        return true;
    }
    if (m_isAddingResource) {
        setIsAddingResource(false);
        return true;
    }
    if (!m_query.isEmpty()) {
        setQuery(QString());
        setFocusRequest(m_focusRequest + 1);
        return true;
    }
    if (m_isSearchOpen) {
        setIsSearchOpen(false);
        setSearchFocused(false);
        return true;
    }
    return false;
}

void Store::prepareForShow()
{
    setActivity(Activity::PreparingForShow);
    setQuery(QString());
    setIsSearchOpen(false);
    setSelectedResult(0);
    setShowSelector(false);
    setIsAddingResource(false);
    setEditingResourceID(QUuid());
    setRawDrag(0);
    setActivity(Activity::None);
    // What happened to the spaces file while the panel was hidden.
    if (!m_pendingNotice.isEmpty())
        showToast(std::exchange(m_pendingNotice, QString()));
}
