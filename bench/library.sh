#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The panel with the default Space and with 1, 10 and 50 Spaces of 200 resources: start-up to the
# tray and to the first frame, the first frame after `stowly toggle`, and resident memory before
# and after the first show, in a private Xvfb desktop; see library_bench.py for the figures and
# their targets. STOWLY_BASELINE=<another stowly binary> adds that build's figure to compare with.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${STOWLY_BUILD:-$here/../build}
[ -x "$build/bin/stowly" ] || cmake --build "$build" --target stowly >/dev/null
exec python3 "$here/library_bench.py" "$build/bin/stowly"
