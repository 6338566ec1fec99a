#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings window's figures (request to first frame, first and later shows; memory after it
# was opened and closed, beside idle) in a private Xvfb desktop; see settings_bench.py. Targets:
# first show under 150 ms, later shows under 30 ms, at most 12 MB above idle.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${STOWLY_BUILD:-$here/../build}
[ -x "$build/bin/stowly" ] || cmake --build "$build" --target stowly >/dev/null
exec python3 "$here/settings_bench.py" "$build/bin/stowly"
