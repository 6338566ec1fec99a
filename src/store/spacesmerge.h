// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/space.h"

// Joins the changes two writers made to the spaces file since a common version, record by record
// through their ids.
//
// - Spaces, resources and todos added on either side are kept; one removed on either side is
//   removed, also when the other side changed it meanwhile (that change then loses).
// - A field changed on one side only takes that side's value. A field changed on both sides to
//   different values takes the value of `theirs` (the file on disk); Stowly's change loses. A
//   Space's name and tag count as one field, a resource's kind and value too; todos are one field.
// - A resource moved to another Space on one side moves, keeping the other side's edits.
// - Order: the side that reordered a list gives its order, and the other side's additions go
//   after the record they follow there. When both reordered the same list, `theirs` gives it.
// - The Space on show is `theirs`'s when only that side showed another Space, else `ours`'s; it
//   never counts as a conflict.
namespace SpacesMerge {

struct Outcome {
    Snapshot merged;
    // How many of `ours`'s changes gave way to `theirs`'s, and how many of `theirs`'s to a
    // removal on `ours`'s side. Each side that lost something must be kept elsewhere.
    int oursLost = 0;
    int theirsLost = 0;
};

Outcome merge(const Snapshot &base, const Snapshot &ours, const Snapshot &theirs);

// Gives every Space, resource and todo whose id already occurred earlier in `snapshot` an id of
// its own, derived from the repeated one so that reading the same file again gives the same ids.
// True when any id changed.
bool makeIdsUnique(Snapshot &snapshot);

} // namespace SpacesMerge
