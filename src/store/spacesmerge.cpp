// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/spacesmerge.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// One version of the file, looked up by id. A repeated id counts at its first place only
// (makeIdsUnique() keeps the Store's own versions free of repeats).
struct Side {
    // Where a resource was found: the id of its Space, and a pointer into the snapshot.
    struct Placed {
        QUuid space;
        const Resource *resource = nullptr;
    };

    explicit Side(const Snapshot &snapshot) : snapshot(snapshot)
    {
        for (const Space &space : snapshot.spaces) {
            // A repeated Space is skipped together with its resources; these count only if they
            // also occur under a Space that is taken.
            if (spaces.contains(space.id))
                continue;
            spaces.insert(space.id, &space);
            spaceOrder.append(space.id);
            QList<QUuid> &order = resourceOrder[space.id];
            for (const Resource &resource : space.resources) {
                // Resource ids are checked over the whole file, not per Space, so a resource
                // listed in two Spaces belongs to the first.
                if (resources.contains(resource.id))
                    continue;
                resources.insert(resource.id, Placed{space.id, &resource});
                order.append(resource.id);
            }
        }
    }

    QUuid activeId() const
    {
        // An index outside the list, as in an empty snapshot, gives a null id, which merge() can
        // compare like any other.
        const qint64 i = snapshot.activeIndex;
        return i >= 0 && i < snapshot.spaces.size() ? snapshot.spaces.at(i).id : QUuid();
    }

    // Held by reference, and both maps point into its lists: the snapshot must outlive this Side
    // and stay unmodified meanwhile.
    const Snapshot &snapshot;
    QHash<QUuid, const Space *> spaces;
    QHash<QUuid, Placed> resources;
    QList<QUuid> spaceOrder;
    QHash<QUuid, QList<QUuid>> resourceOrder;
};

// The value of one field: the side that changed it gives it; both changed it differently: theirs,
// and ours lost.
template <typename T> T pick(const T &base, const T &ours, const T &theirs, int &oursLost)
{
    // With base A: ours A and theirs B give B; ours B and theirs A give B; B on both sides gives
    // B; ours B and theirs C give C and add 1 to oursLost.
    if (ours == base)
        return theirs;
    if (theirs == base || theirs == ours)
        return ours;
    ++oursLost;
    return theirs;
}

// Both sides added the same record: where they differ, theirs.
template <typename T> T pickAdded(const T &ours, const T &theirs, int &oursLost)
{
    if (!(ours == theirs))
        ++oursLost;
    return theirs;
}

bool sameSpaceFields(const Space &a, const Space &b)
{
    // Resources are left out: merge() compares those one by one and counts their losses itself, so
    // including them here would count one edit twice.
    return a.name == b.name && a.finderTag == b.finderTag && a.note == b.note &&
           a.color == b.color && a.appearanceOpacity == b.appearanceOpacity && a.todos == b.todos;
}

// A Space's own fields merged; its resources are placed afterwards.
Space mergeSpaceFields(const Space *base, const Space &ours, const Space &theirs, int &oursLost)
{
    Space out;
    out.id = theirs.id;
    using Names = std::pair<QString, QString>;
    // Compared as a pair, so a new name on one side and a new tag on the other are a conflict, and
    // the result cannot join the name of one version to the tag of another.
    const Names o{ours.name, ours.finderTag};
    const Names t{theirs.name, theirs.finderTag};
    Names names;
    if (base) {
        names = pick(Names{base->name, base->finderTag}, o, t, oursLost);
        out.note = pick(base->note, ours.note, theirs.note, oursLost);
        out.color = pick(base->color, ours.color, theirs.color, oursLost);
        out.appearanceOpacity = pick(base->appearanceOpacity, ours.appearanceOpacity,
                                     theirs.appearanceOpacity, oursLost);
        out.todos = pick(base->todos, ours.todos, theirs.todos, oursLost);
    } else {
        names = pickAdded(o, t, oursLost);
        out.note = pickAdded(ours.note, theirs.note, oursLost);
        out.color = pickAdded(ours.color, theirs.color, oursLost);
        out.appearanceOpacity =
            pickAdded(ours.appearanceOpacity, theirs.appearanceOpacity, oursLost);
        out.todos = pickAdded(ours.todos, theirs.todos, oursLost);
    }
    out.name = names.first;
    out.finderTag = names.second;
    return out;
}

Resource mergeResource(const Resource *base, const Resource &ours, const Resource &theirs,
                       int &oursLost)
{
    Resource out;
    out.id = theirs.id;
    using Target = std::pair<ResourceKind, QString>;
    // Kind and value travel together, because the value of one side under the kind of the other
    // could describe a resource that neither side had.
    const Target o{ours.kind, ours.value};
    const Target t{theirs.kind, theirs.value};
    Target target;
    if (base) {
        target = pick(Target{base->kind, base->value}, o, t, oursLost);
        out.name = pick(base->name, ours.name, theirs.name, oursLost);
        out.fromFinderTag =
            pick(base->fromFinderTag, ours.fromFinderTag, theirs.fromFinderTag, oursLost);
    } else {
        target = pickAdded(o, t, oursLost);
        out.name = pickAdded(ours.name, theirs.name, oursLost);
        out.fromFinderTag = pickAdded(ours.fromFinderTag, theirs.fromFinderTag, oursLost);
    }
    out.kind = target.first;
    out.value = target.second;
    return out;
}

QList<QUuid> onlyIn(const QList<QUuid> &list, const QSet<QUuid> &keep)
{
    QList<QUuid> out;
    for (const QUuid &id : list) {
        if (keep.contains(id))
            out.append(id);
    }
    return out;
}

// The order of `members` in the merged list. The side that reordered what it shares with the
// base gives the skeleton (theirs when both or neither did); each member the skeleton lacks goes
// after the member it follows on the other side, past the skeleton side's own additions there.
QList<QUuid> mergeOrder(const QList<QUuid> &base, const QList<QUuid> &ours,
                        const QList<QUuid> &theirs, const QSet<QUuid> &members, int &oursLost)
{
    const QSet<QUuid> inBase(base.cbegin(), base.cend());
    const QSet<QUuid> inOurs(ours.cbegin(), ours.cend());
    const QSet<QUuid> inTheirs(theirs.cbegin(), theirs.cend());
    const auto reordered = [&](const QList<QUuid> &side, const QSet<QUuid> &inSide) {
        // Compares only the ids that both lists hold, so additions and removals do not count as
        // reordering. With base [A, B, C], the side [A, X, C] leaves [A, C] on both hands and is
        // not reordered; [C, A] leaves [A, C] against [C, A] and is.
        return onlyIn(base, inSide) != onlyIn(side, inBase);
    };
    const bool oursReordered = reordered(ours, inOurs);
    const bool theirsReordered = reordered(theirs, inTheirs);
    if (oursReordered && theirsReordered) {
        QSet<QUuid> shared = inBase;
        shared.intersect(inOurs).intersect(inTheirs);
        // Ours loses only if the records known to all three versions stand in a different order;
        // the same reordering made on both sides is no conflict.
        if (onlyIn(ours, shared) != onlyIn(theirs, shared))
            ++oursLost;
    }
    const bool oursLead = oursReordered && !theirsReordered;
    const QList<QUuid> &skeleton = oursLead ? ours : theirs;
    const QList<QUuid> &other = oursLead ? theirs : ours;
    const QSet<QUuid> &inOther = oursLead ? inTheirs : inOurs;

    QList<QUuid> result;
    result.reserve(members.size());
    QSet<QUuid> placed;
    for (const QUuid &id : skeleton) {
        if (members.contains(id) && !placed.contains(id)) {
            result.append(id);
            placed.insert(id);
        }
    }
    for (qsizetype i = 0; i < other.size(); ++i) {
        const QUuid &id = other.at(i);
        if (!members.contains(id) || placed.contains(id))
            continue;
        // Finds the nearest earlier neighbour already placed, or the front if there is none, then
        // steps over records the other side does not know. With base [A, B], ours [A, X, B] and
        // theirs [A, Y, B], the result starts as [A, Y, B]; X follows A, passes Y and stops at B,
        // giving [A, Y, X, B]. Going through the list in order keeps a run of additions together,
        // as each one finds the one before it.
        qsizetype at = 0;
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (placed.contains(other.at(j))) {
                at = result.indexOf(other.at(j)) + 1;
                break;
            }
        }
        while (at < result.size() && !inOther.contains(result.at(at)))
            ++at;
        result.insert(at, id);
        placed.insert(id);
    }
    // Members neither side lists here cannot occur; kept all the same, in the base's order.
    if (placed.size() < members.size()) {
        for (const QUuid &id : base) {
            if (members.contains(id) && !placed.contains(id)) {
                result.append(id);
                placed.insert(id);
            }
        }
    }
    return result;
}

} // namespace

namespace SpacesMerge {

Outcome merge(const Snapshot &base, const Snapshot &ours, const Snapshot &theirs)
{
    const Side b(base);
    const Side o(ours);
    const Side t(theirs);
    Outcome out;

    // Spaces: which stay, with their own fields.
    QHash<QUuid, Space> spaces;
    // Ids from ours and theirs only: a Space that both sides removed is not looked at and costs
    // neither side anything. It also means that at least one of os and ts is set below.
    QSet<QUuid> spaceIds(o.spaceOrder.cbegin(), o.spaceOrder.cend());
    spaceIds.unite(QSet<QUuid>(t.spaceOrder.cbegin(), t.spaceOrder.cend()));
    for (const QUuid &id : std::as_const(spaceIds)) {
        const Space *bs = b.spaces.value(id);
        const Space *os = o.spaces.value(id);
        const Space *ts = t.spaces.value(id);
        // Ours removed it, so ts must be set. The removal wins, and theirs loses something only if
        // it had changed the Space's own fields; its resources are counted in the pass over
        // resources.
        if (bs && !os) {
            out.theirsLost += sameSpaceFields(*bs, *ts) ? 0 : 1;
            continue;
        }
        if (bs && !ts) {
            out.oursLost += sameSpaceFields(*bs, *os) ? 0 : 1;
            continue;
        }
        // A Space added by one side alone is merged with itself below, which copies its fields
        // without counting a loss and leaves its resources to be filled in later.
        if (os && ts)
            spaces.insert(id, mergeSpaceFields(bs, *os, *ts, out.oursLost));
        else
            spaces.insert(id,
                          mergeSpaceFields(nullptr, os ? *os : *ts, os ? *os : *ts, out.oursLost));
    }

    // Resources: which stay, with their fields and their Space.
    QHash<QUuid, std::pair<QUuid, Resource>> resources;
    QSet<QUuid> resourceIds;
    for (auto it = o.resources.cbegin(); it != o.resources.cend(); ++it)
        resourceIds.insert(it.key());
    for (auto it = t.resources.cbegin(); it != t.resources.cend(); ++it)
        resourceIds.insert(it.key());
    for (const QUuid &id : std::as_const(resourceIds)) {
        const auto bp = b.resources.constFind(id);
        const auto op = o.resources.constFind(id);
        const auto tp = t.resources.constFind(id);
        const bool inBase = bp != b.resources.cend();
        const bool inOurs = op != o.resources.cend();
        const bool inTheirs = tp != t.resources.cend();
        // A resource counts as changed when it is new, moved or edited. The test of inBase comes
        // first because bp must not be dereferenced without a base record.
        const auto changed = [&](Side::Placed side) {
            return !inBase || side.space != bp->space || !(*side.resource == *bp->resource);
        };
        if (inBase && !inOurs) {
            out.theirsLost += changed(*tp) ? 1 : 0;
            continue;
        }
        if (inBase && !inTheirs) {
            out.oursLost += changed(*op) ? 1 : 0;
            continue;
        }
        QUuid space;
        Resource resource;
        if (inOurs && inTheirs) {
            // The Space is picked apart from the fields, so a move and an edit combine: if ours
            // moves a resource from S1 to S2 and theirs renames it, it ends up in S2 under the new
            // name. Moves to two different Spaces go to theirs and count once for ours.
            space = inBase ? pick(bp->space, op->space, tp->space, out.oursLost)
                           : pickAdded(op->space, tp->space, out.oursLost);
            resource = mergeResource(inBase ? bp->resource : nullptr, *op->resource, *tp->resource,
                                     out.oursLost);
        } else {
            const Side::Placed one = inOurs ? *op : *tp;
            space = one.space;
            resource = *one.resource;
        }
        // This happens, for example, when ours adds a resource to a Space that theirs removed: the
        // resource has no base, so it counts as changed and oursLost grows by 1.
        if (!spaces.contains(space)) {
            // Its Space was removed on one side: what the other side did to it there is lost.
            if (inOurs && changed(*op))
                ++out.oursLost;
            if (inTheirs && changed(*tp))
                ++out.theirsLost;
            continue;
        }
        resources.insert(id, {space, std::move(resource)});
    }

    // Order, and the resources put into their Spaces.
    QSet<QUuid> kept;
    for (auto it = spaces.cbegin(); it != spaces.cend(); ++it)
        kept.insert(it.key());
    const QList<QUuid> spaceOrder =
        mergeOrder(b.spaceOrder, o.spaceOrder, t.spaceOrder, kept, out.oursLost);
    // Groups the surviving resources by their final Space, which may differ from the one they had
    // in the base.
    QHash<QUuid, QSet<QUuid>> members;
    for (auto it = resources.cbegin(); it != resources.cend(); ++it)
        members[it->first].insert(it.key());
    out.merged.spaces.reserve(spaceOrder.size());
    for (const QUuid &spaceId : spaceOrder) {
        Space space = spaces.take(spaceId);
        // A Space unknown to a version gives an empty list there. For a new Space the base is
        // empty, so neither side counts as having reordered it and theirs leads, with the
        // additions of ours put between.
        const QList<QUuid> order =
            mergeOrder(b.resourceOrder.value(spaceId), o.resourceOrder.value(spaceId),
                       t.resourceOrder.value(spaceId), members.value(spaceId), out.oursLost);
        space.resources.reserve(order.size());
        for (const QUuid &id : order)
            space.resources.append(resources.value(id).second);
        out.merged.spaces.append(std::move(space));
    }

    // The Space on show: theirs only when they alone showed another one.
    const QUuid baseActive = b.activeId();
    const QUuid ourActive = o.activeId();
    const QUuid theirActive = t.activeId();
    const QUuid wanted =
        theirActive != baseActive && ourActive == baseActive ? theirActive : ourActive;
    qsizetype active = spaceOrder.indexOf(wanted);
    if (active < 0)
        active = spaceOrder.indexOf(theirActive);
    // Reached when neither Space survived the merge: the old position of ours is kept as far as
    // the list allows, so index 4 with two Spaces left becomes 1. An empty list gives 0; the inner
    // max keeps the upper bound from falling below the lower one, which std::clamp requires.
    if (active < 0)
        active = std::clamp<qint64>(ours.activeIndex, 0,
                                    std::max<qint64>(0, out.merged.spaces.size() - 1));
    out.merged.activeIndex = active;
    return out;
}

bool makeIdsUnique(Snapshot &snapshot)
{
    // A read-only look first: the loop further down takes mutable references, which would detach
    // Qt's shared lists and copy them even when no id repeats.
    const auto hasRepeats = [&] {
        QSet<QUuid> spaces, resources, todos;
        for (const Space &space : std::as_const(snapshot.spaces)) {
            if (spaces.contains(space.id))
                return true;
            spaces.insert(space.id);
            for (const Resource &resource : space.resources) {
                if (resources.contains(resource.id))
                    return true;
                resources.insert(resource.id);
            }
            for (const Todo &todo : space.todos) {
                if (todos.contains(todo.id))
                    return true;
                todos.insert(todo.id);
            }
        }
        return false;
    };
    if (!hasRepeats())
        return false;

    QSet<QUuid> spaces, resources, todos;
    const auto unique = [](QUuid &id, QSet<QUuid> &seen) {
        // The first holder keeps its id; later ones get a name-based UUID, which depends only on
        // the repeated id and n. For R occurring three times, the second becomes the UUID for "1";
        // the third finds that one taken and gets the one for "2". The copy in repeated is needed
        // because id is overwritten while the loop searches.
        if (seen.contains(id)) {
            const QUuid repeated = id;
            for (int n = 1; seen.contains(id); ++n)
                id = QUuid::createUuidV5(repeated, QString::number(n));
        }
        seen.insert(id);
    };
    for (Space &space : snapshot.spaces) {
        unique(space.id, spaces);
        for (Resource &resource : space.resources)
            unique(resource.id, resources);
        for (Todo &todo : space.todos)
            unique(todo.id, todos);
    }
    return true;
}

} // namespace SpacesMerge
