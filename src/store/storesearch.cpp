#include "store/store.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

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

// The code point at `i` and how many code units it takes.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *units)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

bool isWordCharacter(char32_t codePoint)
{
    return QChar::isLetterOrNumber(codePoint);
}

bool isAllWordCharacters(QStringView text)
{
    for (qsizetype i = 0, n = 0; i < text.size(); i += n) {
        if (!isWordCharacter(codePointAt(text, i, &n)))
            return false;
    }
    return true;
}

// Below U+0300 every code unit is a whole user-perceived character, except that CR LF is one.
bool isSimple(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; });
}

// The query, prepared once for all the resources it is scored against.
struct Query {
    QString text;
    bool wordsOnly = false; // a word of a name can only begin with an all-letters-and-digits query
    bool simple = false;
    QList<QStringView> graphemes;
};

QList<QStringView> graphemesOf(QStringView text)
{
    QList<QStringView> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(),
                               static_cast<int>(text.size()));
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (next > start)
            out.append(text.mid(start, next - start));
        start = next;
    }
    return out;
}

bool someWordBeginsWith(QStringView name, const Query &q)
{
    if (!q.wordsOnly)
        return false;
    bool previousIsWord = false;
    for (qsizetype i = 0, n = 0; i < name.size(); i += n) {
        const bool isWord = isWordCharacter(codePointAt(name, i, &n));
        if (isWord && !previousIsWord && name.mid(i).startsWith(q.text))
            return true;
        previousIsWord = isWord;
    }
    return false;
}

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

int scoreFor(const Resource &resource, const Query &q)
{
    const QString name = resource.name.toLower();
    if (name.startsWith(q.text))
        return kNamePrefix;
    if (someWordBeginsWith(name, q))
        return kWordPrefix;
    if (name.contains(q.text))
        return kNameContains;
    if (resource.value.toLower().contains(q.text))
        return kValueContains;
    if (isSubsequence(name, q))
        return kSubsequence;
    return 0;
}

} // namespace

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

    // Buckets by score, highest first, keep the Space's order: a stable sort in one pass.
    constexpr std::array<int, 5> kScores = {kNamePrefix, kWordPrefix, kNameContains, kValueContains,
                                            kSubsequence};
    std::array<QList<qsizetype>, kScores.size()> buckets;
    for (qsizetype i = 0; i < resources.size(); ++i) {
        const int score = scoreFor(resources[i], q);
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
    const std::optional<Resource> resource = Resource::from(m_query);
    if (!resource)
        return;
    add({*resource});
    setQuery(QString());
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
    setQuery(QString());
    setIsSearchOpen(false);
    setSelectedResult(0);
    setShowSelector(false);
    setIsAddingResource(false);
    setEditingResourceID(QUuid());
    setRawDrag(0);
}
