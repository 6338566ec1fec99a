#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The tag monitor's initial crawl against `getfattr -R` and `fdfind` on two synthetic homes, side
# by side in one run: 200,000 files in 20,000 folders and 1,000,000 files in 50,000 folders (1%
# tagged), all with warm caches; then, on the smaller one, the time from a tag change on one file
# to the monitor's delivery of the new map. CRAWL_SIZES picks the homes ("small", "large").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${STOWLY_BUILD:-$here/../build}
probe=$build/bin/tagcrawl_probe
[ -x "$probe" ] || cmake --build "$build" --target tagcrawl_probe >/dev/null

tree=${CRAWL_TREE:-}
if [ -z "$tree" ]; then
    tree=$(mktemp -d "${TMPDIR:-/tmp}/stowly-crawl.XXXXXX")
    trap 'rm -rf "$tree"' EXIT
fi

# "wall cpu" in ms of one run of a command.
timed() {
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
    awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$times"
}
# Median wall and median cpu of "wall cpu" lines.
medians() {
    local lines
    lines=$(cat)
    middle() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    printf '%s %s\n' "$(cut -d' ' -f1 <<<"$lines" | middle)" "$(cut -d' ' -f2 <<<"$lines" | middle)"
}
rounds=${CRAWL_ROUNDS:-5}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# crawl_figures <BENCH prefix> <home> <folders> <files per folder>
crawl_figures() {
    local prefix=$1 home=$2
    [ -d "$home" ] || "$probe" make-tree "$home" "$3" "$4" 100
    # One run of each to warm the caches, then rounds of all three in turn, so that a change in
    # the machine's other load falls on all of them alike.
    local fd=() getfattr=() monitor=()
    fdfind -H -I . "$home" >/dev/null 2>&1 || true
    getfattr -R -n user.xdg.tags "$home" >/dev/null 2>&1 || true
    "$probe" crawl "$home" >/dev/null
    for _ in $(seq "$rounds"); do
        fd+=("$(timed fdfind -H -I . "$home")")
        getfattr+=("$(timed getfattr -R -n user.xdg.tags "$home")")
        monitor+=("$("$probe" crawl "$home")")
    done
    read -r fd_ms fd_cpu < <(printf '%s\n' "${fd[@]}" | medians)
    read -r getfattr_ms getfattr_cpu < <(printf '%s\n' "${getfattr[@]}" | medians)
    read -r monitor_ms monitor_cpu < <(printf '%s\n' "${monitor[@]}" | medians)
    echo "BENCH $prefix.monitor_ms $monitor_ms ms"
    echo "BENCH $prefix.getfattr_ms $getfattr_ms ms"
    echo "BENCH $prefix.fd_ms $fd_ms ms"
    echo "BENCH $prefix.ratio_vs_getfattr $(ratio "$getfattr_ms" "$monitor_ms") x"
    echo "BENCH $prefix.ratio_vs_fd $(ratio "$fd_ms" "$monitor_ms") x"
    # Processor time (user + system, all threads): the same comparison without the other load on
    # the machine in it.
    echo "BENCH $prefix.monitor_cpu_ms $monitor_cpu ms"
    echo "BENCH $prefix.getfattr_cpu_ms $getfattr_cpu ms"
    echo "BENCH $prefix.fd_cpu_ms $fd_cpu ms"
    echo "BENCH $prefix.cpu_ratio_vs_getfattr $(ratio "$getfattr_cpu" "$monitor_cpu") x"
}

sizes=${CRAWL_SIZES:-small large}
for size in $sizes; do
    case $size in
    small) crawl_figures crawl "$tree/home" 20000 10 ;;
    large)
        crawl_figures crawl_1m "$tree/home-1m" 50000 20
        # A million files take room: gone as soon as they are measured, unless the tree was given.
        [ -n "${CRAWL_TREE:-}" ] || rm -rf "$tree/home-1m"
        ;;
    esac
done

if [[ " $sizes " == *" small "* ]]; then
    read -r p50 p99 window < <("$probe" latency "$tree/home" 200)
    echo "BENCH tagchange.p50_ms $p50 ms"
    echo "BENCH tagchange.p99_ms $p99 ms"
    echo "BENCH tagchange.coalescing_ms $window ms"
fi
