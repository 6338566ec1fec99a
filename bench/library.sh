#!/usr/bin/env bash
# The panel with 1, 10 and 50 Spaces of 200 resources: start-up to the first frame and resident
# memory after the first show, in a private Xvfb desktop; see library_bench.py. Target: memory
# within 6 MB of the 1-Space figure and start-up independent of the number of Spaces.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${STOWLY_BUILD:-$here/../build}
[ -x "$build/bin/stowly" ] || cmake --build "$build" --target stowly >/dev/null
exec python3 "$here/library_bench.py" "$build/bin/stowly"
