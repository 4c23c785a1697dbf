#!/usr/bin/env bash
# fuzz.sh SECONDS: builds the libFuzzer targets with clang and runs each for SECONDS
# over a copy of the corpus and the fixtures. A crash leaves its input in fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DORV2_FUZZ=ON -DORV2_TESTS=OFF -DORV2_BENCH=OFF
targets=$(find build-fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
mkdir -p fuzz-findings
for t in $targets; do
  name=$(basename "$t")
  work=$(mktemp -d)
  find ../shared/corpus tests/fixtures -type f \( -iname '*.xls' -o -iname '*.bin' \) -exec cp {} "$work"/ \; 2>/dev/null || true
  [ -d "fuzz/seeds/${name#fuzz_}" ] && cp fuzz/seeds/"${name#fuzz_}"/* "$work"/ 2>/dev/null || true
  echo "-- $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$t" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 \
      -artifact_prefix=fuzz-findings/"$name"- -print_final_stats=0 "$work" 2>fuzz-findings/"$name".log \
      || { tail -40 fuzz-findings/"$name".log; rm -rf "$work"; exit 1; }
  rm -rf "$work"
done
echo "fuzzing found nothing"
