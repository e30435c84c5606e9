#!/usr/bin/env bash
# Builds optimised and prints one table of the benchmark figures: measured value, the floor
# measured in the same run where there is one, their ratio, and the target.
#   ./bench.sh            all figures (10^6 payment orders; the data are generated once and cached)
#   ./bench.sh store      only the benchmarks whose name contains "store"
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
kvital_install "${KVITAL_BUILD_PACKAGES[@]}" "${KVITAL_TEST_PACKAGES[@]}"
kvital_configure build-bench Release -DKVITAL_TESTS=OFF -DKVITAL_BENCH=ON
cmake --build build-bench
export QT_QPA_PLATFORM=offscreen
filter=${1:-}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for b in build-bench/bench_*; do
    [ -x "$b" ] || continue
    case "$b" in *"$filter"*) ;; *) continue ;; esac
    echo "running $(basename "$b") ..." >&2
    (cd build-bench && "./$(basename "$b")") | grep '^BENCH|' >>"$out" || echo "$(basename "$b") failed" >&2
done
printf '\n%-52s %-18s %-34s %-16s %s\n' "figure" "measured" "floor" "ratio" "target"
printf '%s\n' "$(printf '%.0s-' {1..140})"
while IFS='|' read -r _ name measured floor ratio target; do
    printf '%-52s %-18s %-34s %-16s %s\n' "$name" "$measured" "$floor" "$ratio" "$target"
done <"$out"
