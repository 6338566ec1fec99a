#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell's whole-process figures (panel key-to-frame, start-up to tray, idle memory, the command
# line's hand-over and a key daemon's path to the panel) in a private Xvfb desktop; see
# shell_bench.py. Targets: key-to-frame under 6 ms in the app, start to tray under 150 ms, idle
# under 60 MB, `stowly toggle` at most 2x `dbus-send`, key daemon to viewable panel p50 <= 15 ms.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${STOWLY_BUILD:-$here/../build}
[ -x "$build/bin/stowly" ] || cmake --build "$build" --target stowly >/dev/null
exec python3 "$here/shell_bench.py" "$build/bin/stowly"
