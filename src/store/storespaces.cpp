// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/userdefaults.h"
#include "store/store.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

// The colours handed to Spaces in turn; graphite is never handed out.
constexpr std::array<SpaceColor, 9> kPalette = {
    SpaceColor::blue, SpaceColor::orange, SpaceColor::green, SpaceColor::violet, SpaceColor::pink,
    SpaceColor::teal, SpaceColor::yellow, SpaceColor::red,   SpaceColor::indigo,
};

// Once this flag is set, assignInitialColorsIfNeeded does nothing, so under another key Spaces
// that are all graphite would be recoloured at the next call.
const QString kDidAssignSpaceColors = QStringLiteral("didAssignSpaceColors");

} // namespace

SpaceColor Store::accentColor() const
{
    return activeSpace().color;
}

// Compares the colour after both signals, since either a change to the Spaces or a switch can
// alter it. Call it once: each call adds its own pair of connections, and accentColorChanged would
// then be emitted once per pair.
void Store::watchAccentColor()
{
    // Shared because each connection holds its own copy of the lambda; when one action emits both
    // signals, the second check finds the colour already noted and stays silent.
    auto last = std::make_shared<SpaceColor>(accentColor());
    const auto check = [this, last] {
        const SpaceColor now = accentColor();
        if (now == *last)
            return;
        *last = now;
        Q_EMIT accentColorChanged();
    };
    connect(this, &Store::spacesChanged, this, check);
    connect(this, &Store::activeIndexChanged, this, check);
}

void Store::switchTo(int index)
{
    // An index out of range leaves everything as it was, the open search and the drag included.
    if (index < 0 || index >= m_spaces.size())
        return;
    setQuery(QString());
    setIsSearchOpen(false);
    setSelectedResult(0);
    setIsAddingResource(false);
    setEditingResourceID(QUuid());
    setShowSelector(false);
    setActiveIndex(index);
    setRawDrag(0);
    scheduleSave();
}

SpaceColor Store::nextColor() const
{
    QSet<SpaceColor> used;
    for (const Space &space : m_spaces)
        used.insert(space.color);
    for (SpaceColor color : kPalette) {
        if (!used.contains(color))
            return color;
    }
    // All nine colours are in use, so they repeat by the number of Spaces: nine Spaces give index
    // 0, blue, and ten give orange.
    return kPalette[static_cast<size_t>(m_spaces.size()) % kPalette.size()];
}

// Returns the message to show, or an empty string when the name can be used.
QString Store::spaceNameProblem(const QString &name)
{
    // The name is also the Space's file tag, and a file's tags are one comma-separated list: a
    // tag with a comma would come back as two, and the next sync would drop the Space's files.
    if (name.contains(u','))
        return QStringLiteral("A Space name can't contain a comma: it is also a file tag, and "
                              "file tags are separated by commas.");
    if (name.trimmed().isEmpty())
        return QStringLiteral("A Space needs a name.");
    return {};
}

void Store::addSpace(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (!spaceNameProblem(trimmed).isEmpty())
        return;
    Space space;
    space.name = trimmed;
    space.finderTag = trimmed;
    space.color = nextColor();
    space.appearanceOpacity = 0.55;
    m_spaces.append(space);
    const int index = static_cast<int>(m_spaces.size()) - 1;
    Q_EMIT spaceInserted(index);
    Q_EMIT spacesChanged();
    // This also saves the new Space, as switchTo ends with scheduleSave.
    switchTo(index);
}

void Store::renameSpace(const QUuid &spaceId, const QString &name)
{
    const QString newName = name.trimmed();
    if (!spaceNameProblem(newName).isEmpty())
        return;
    const std::optional<int> found = index(spaceId);
    if (!found)
        return;
    const int i = *found;
    const QString oldTag = m_spaces[i].finderTag;

    // The case counts here, so "work" to "Work" respells the tag on the files. The file writes are
    // only queued, so the new name shows before the files carry it.
    if (oldTag != newName) {
        retagSpaceFiles(i, oldTag, newName);
        m_spaces[i].finderTag = newName;
    }
    // Compared with oldTag because finderTag may already hold the new name by now.
    const bool changed = m_spaces[i].name != newName || oldTag != newName;
    m_spaces[i].name = newName;
    if (changed) {
        Q_EMIT spaceChanged(i);
        Q_EMIT spacesChanged();
    }
    scheduleSave();
}

void Store::setColor(SpaceColor color, const QUuid &spaceId)
{
    const std::optional<int> i = index(spaceId);
    if (!i || m_spaces[*i].color == color)
        return;
    m_spaces[*i].color = color;
    Q_EMIT spaceChanged(*i);
    Q_EMIT spacesChanged();
    scheduleSave();
}

void Store::setColorIntensity(double intensity, const QUuid &spaceId)
{
    // NaN equals nothing, not even itself, so the test for an unchanged value below would never
    // stop it.
    if (std::isnan(intensity))
        return;
    const double value = std::clamp(intensity, 0.0, 1.0);
    const std::optional<int> i = index(spaceId);
    // Compared after clamping: asking for 1.4 when the value is already 1.0 changes nothing.
    if (!i || m_spaces[*i].appearanceOpacity == value)
        return;
    m_spaces[*i].appearanceOpacity = value;
    Q_EMIT spaceChanged(*i);
    Q_EMIT spacesChanged();
    scheduleSave();
}

void Store::deleteSpace(const QUuid &spaceId)
{
    // One Space must remain, so that m_activeIndex still has something to point at.
    if (m_spaces.size() <= 1)
        return;
    const std::optional<int> found = index(spaceId);
    if (!found)
        return;
    const int i = *found;
    m_spaces.removeAt(i);
    // The Space on show stays on show; when it was the one deleted, the one that moved into its
    // place (or the new last one) is shown.
    const int oldActive = m_activeIndex;
    // The index is put right before any signal, so listeners never see it past the end. With Space
    // 3 of 0 to 3 active, deleting 1 or 3 gives 2.
    if (oldActive > i)
        m_activeIndex = oldActive - 1;
    else if (oldActive == i)
        m_activeIndex = std::min(i, static_cast<int>(m_spaces.size()) - 1);
    Q_EMIT spaceRemoved(i);
    Q_EMIT spacesChanged();
    // When the next Space slides into the deleted one's place the index stays the same, and
    // spacesChanged alone tells that another Space is on show.
    if (m_activeIndex != oldActive)
        Q_EMIT activeIndexChanged();
    scheduleSave();
}

// `destination` counts positions before the move, and `count` means the end. Offsets may come
// unsorted or repeated.
void Store::moveSpace(const QList<int> &offsets, int destination)
{
    const int count = static_cast<int>(m_spaces.size());
    if (offsets.isEmpty() || destination < 0 || destination > count)
        return;
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    // A repeated offset would be inserted twice below and make `wanted` longer than the list.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.first() < 0 || sorted.last() >= count)
        return;

    // The order wanted, as original positions: the moved Spaces, in their relative order, just
    // before the Space that was at `destination`.
    QList<int> wanted;
    wanted.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!std::binary_search(sorted.cbegin(), sorted.cend(), i))
            wanted.append(i);
    }
    const auto below =
        std::lower_bound(sorted.cbegin(), sorted.cend(), destination) - sorted.cbegin();
    // Moved Spaces from above `destination` are no longer in `wanted`, so the position shifts up
    // by their number. Moving {0, 3} to 4 among five: the rest is 1, 2, 4, two lie below 4, and
    // inserting at 2 gives 1, 2, 0, 3, 4.
    const int insertAt = destination - static_cast<int>(below);
    for (int k = 0; k < sorted.size(); ++k)
        wanted.insert(insertAt + k, sorted[k]);

    // Reach that order one single move at a time, so list models can follow each step.
    QList<int> current(count);
    std::iota(current.begin(), current.end(), 0);
    QList<std::pair<int, int>> steps;
    for (int target = 0; target < count; ++target) {
        if (current[target] == wanted[target])
            continue;
        // Everything before `target` is already in place, so the Space is found further down and
        // each step moves one up. The example above takes two steps, 1 to 0 and 2 to 1.
        const int from = static_cast<int>(current.indexOf(wanted[target], target + 1));
        current.move(from, target);
        m_spaces.move(from, target);
        steps.append({from, target});
    }
    if (steps.isEmpty()) {
        scheduleSave();
        return;
    }

    const int oldActive = m_activeIndex;
    // `current` lists original positions in their new order, so the place of the old index in it
    // is the new index.
    m_activeIndex = static_cast<int>(current.indexOf(oldActive));
    // m_spaces is already in its final order at the first of these signals, while each pair refers
    // to the order left by the step before it.
    for (const auto &[from, to] : steps)
        Q_EMIT spaceMoved(from, to);
    Q_EMIT spacesChanged();
    if (m_activeIndex != oldActive)
        Q_EMIT activeIndexChanged();
    scheduleSave();
}

void Store::assignInitialColorsIfNeeded()
{
    if (UserDefaults::flag(kDidAssignSpaceColors))
        return;
    // Set before looking at the colours, so this runs once even if it assigns nothing, and Spaces
    // later made all graphite stay so.
    UserDefaults::setFlag(kDidAssignSpaceColors, true);
    const bool anyChosen = std::any_of(m_spaces.cbegin(), m_spaces.cend(), [](const Space &s) {
        return s.color != SpaceColor::graphite;
    });
    if (anyChosen)
        return;
    for (int k = 0; k < m_spaces.size(); ++k) {
        m_spaces[k].color = kPalette[static_cast<size_t>(k) % kPalette.size()];
        Q_EMIT spaceChanged(k);
    }
    Q_EMIT spacesChanged();
    scheduleSave();
}
