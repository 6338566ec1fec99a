// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The lock file that keeps Stowly to one process per user, also across sessions (each has its
// own bus): stowly.lock in the runtime folder ($XDG_RUNTIME_DIR, else $TMPDIR/runtime-<user> as
// Qt has it), held with flock(2) by the running Stowly. Plain C++, so the `stowly` front can ask
// about it before any Qt is loaded.
//
// The file is never opened through a symbolic link nor as anything but a regular file: a link
// planted at its path must not create or lock its target.
namespace InstanceLock {

std::string path();

// Opens the lock file, creating it (mode 0600, and its folder when it is the fallback one) when
// `create` is set. Returns the descriptor (close-on-exec), or -1 with errno set: ELOOP for a
// symbolic link, EEXIST for something other than a regular file.
int open(const std::string &path, bool create);

// True when a process other than this one holds the lock; false when none does or the file
// cannot be opened.
bool heldElsewhere(const std::string &path);

} // namespace InstanceLock
