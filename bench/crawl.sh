#!/usr/bin/env bash
# The tag monitor's initial crawl against `getfattr -R` and `fdfind` on a synthetic home of
# 200,000 files in 20,000 folders (1% tagged), all with warm caches; then the time from a tag
# change on one file to the monitor's delivery of the new map.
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
home=$tree/home
if [ ! -d "$home" ]; then
    "$probe" make-tree "$home" 20000 10 100
fi

# "wall cpu" in ms of one run of a command.
timed() {
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
    awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$times"
}
# Median wall and median cpu of three "wall cpu" lines.
medians() {
    local lines
    lines=$(cat)
    printf '%s %s\n' "$(cut -d' ' -f1 <<<"$lines" | sort -n | sed -n 2p)" \
        "$(cut -d' ' -f2 <<<"$lines" | sort -n | sed -n 2p)"
}
# Three measured runs after one that warms the caches.
measure() {
    "$@" >/dev/null 2>&1 || true
    for _ in 1 2 3; do timed "$@"; done | medians
}
measure_monitor() {
    "$probe" crawl "$home" >/dev/null
    for _ in 1 2 3; do "$probe" crawl "$home"; done | medians
}

read -r fd_ms fd_cpu < <(measure fdfind -H -I . "$home")
read -r getfattr_ms getfattr_cpu < <(measure getfattr -R -n user.xdg.tags "$home")
read -r monitor_ms monitor_cpu < <(measure_monitor)
read -r p50 p99 window < <("$probe" latency "$home" 200)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "BENCH crawl.monitor_ms $monitor_ms ms"
echo "BENCH crawl.getfattr_ms $getfattr_ms ms"
echo "BENCH crawl.fd_ms $fd_ms ms"
echo "BENCH crawl.ratio_vs_getfattr $(ratio "$getfattr_ms" "$monitor_ms") x"
echo "BENCH crawl.ratio_vs_fd $(ratio "$fd_ms" "$monitor_ms") x"
# Processor time (user + system, all threads): the same comparison without the other load on the
# machine in it.
echo "BENCH crawl.monitor_cpu_ms $monitor_cpu ms"
echo "BENCH crawl.getfattr_cpu_ms $getfattr_cpu ms"
echo "BENCH crawl.cpu_ratio_vs_getfattr $(ratio "$getfattr_cpu" "$monitor_cpu") x"
echo "BENCH tagchange.p50_ms $p50 ms"
echo "BENCH tagchange.p99_ms $p99 ms"
echo "BENCH tagchange.coalescing_ms $window ms"
