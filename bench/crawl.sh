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

now_ns() { date +%s%N; }
# Median wall time in ms of three runs of a command (after one warm-up run).
median_ms() {
    "$@" >/dev/null 2>&1 || true
    local runs=()
    for _ in 1 2 3; do
        local start end
        start=$(now_ns)
        "$@" >/dev/null 2>&1 || true
        end=$(now_ns)
        runs+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p | awk '{ printf "%.1f", $1 / 1000 }'
}
median_probe_ms() {
    "$probe" crawl "$home" >/dev/null
    for _ in 1 2 3; do "$probe" crawl "$home"; done | sort -n | sed -n 2p
}

fd_ms=$(median_ms fdfind -H -I . "$home")
getfattr_ms=$(median_ms getfattr -R -n user.xdg.tags "$home")
monitor_ms=$(median_probe_ms)
read -r p50 p99 window < <("$probe" latency "$home" 200)

echo "BENCH crawl.monitor_ms $monitor_ms ms"
echo "BENCH crawl.getfattr_ms $getfattr_ms ms"
echo "BENCH crawl.fd_ms $fd_ms ms"
awk -v a="$getfattr_ms" -v b="$monitor_ms" 'BEGIN { printf "BENCH crawl.ratio_vs_getfattr %.2f x\n", a / b }'
awk -v a="$fd_ms" -v b="$monitor_ms" 'BEGIN { printf "BENCH crawl.ratio_vs_fd %.2f x\n", a / b }'
echo "BENCH tagchange.p50_ms $p50 ms"
echo "BENCH tagchange.p99_ms $p99 ms"
echo "BENCH tagchange.coalescing_ms $window ms"
