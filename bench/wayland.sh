#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory after the panel's first show on Wayland (private KWin) and GNOME (private
# gnome-shell) beside X11 (Xvfb), same run; see wayland_bench.py. Targets: Wayland no larger than
# X11, GNOME at most 1.1 × X11.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${STOWLY_BUILD:-$here/../build}
[ -x "$build/bin/stowly" ] || cmake --build "$build" --target stowly >/dev/null
exec python3 "$here/wayland_bench.py" "$build/bin/stowly"
