#!/usr/bin/env bash
# fuzz.sh SECONDS [DIR]: builds the libFuzzer targets with clang in DIR (build-fuzz unless
# given; a build configured with -DORV2_FUZZ=ON already, tests and all, serves as it is) and
# runs each for SECONDS over a copy of the fixtures and of the corpus (where there is one),
# as many at once as there are cores (each target runs on one). A crash leaves its input in fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${2:-build-fuzz}
if [ -f "$dir/build.ninja" ]; then
  scripts/build.sh "$dir"
else
  CC=clang CXX=clang++ scripts/build.sh "$dir" -DORV2_FUZZ=ON -DORV2_TESTS=OFF -DORV2_BENCH=OFF
fi
targets=$(find "$dir"/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
mkdir -p fuzz-findings

# The fixtures, and the corpus of real files where there is one ($ORV2_CORPUS, else
# ../shared/corpus beside the repository).
inputs=(tests/fixtures)
corpus=${ORV2_CORPUS:-../shared/corpus}
if [ -d "$corpus" ]; then inputs+=("$corpus"); else echo "no corpus at $corpus: the fixtures alone seed the fuzzing"; fi

# Runs one target over its own copy of the inputs; its log stays in fuzz-findings/.
run_target() {
  local t=$1 name work
  name=$(basename "$t")
  work=$(mktemp -d)
  find "${inputs[@]}" -type f \( -iname '*.xls' -o -iname '*.bin' \) -exec cp {} "$work"/ \;
  [ -d "fuzz/seeds/${name#fuzz_}" ] && cp fuzz/seeds/"${name#fuzz_}"/* "$work"/ 2>/dev/null || true
  local rc=0
  ASAN_OPTIONS=detect_leaks=1 "$t" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 \
      -artifact_prefix=fuzz-findings/"$name"- -print_final_stats=0 "$work" 2>fuzz-findings/"$name".log || rc=$?
  rm -rf "$work"
  return $rc
}

slots=${ORV2_JOBS:-$(nproc)}
declare -A running=()
failed=()
# Collects one finished target; a failed one is named with the tail of its log.
reap() {
  local pid rc=0
  wait -n -p pid "${!running[@]}" || rc=$?
  [ $rc -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for t in $targets; do
  while [ ${#running[@]} -ge "$slots" ]; do reap; done
  echo "-- $(basename "$t") for ${seconds}s"
  run_target "$t" & running[$!]=$(basename "$t")
done
while [ ${#running[@]} -gt 0 ]; do reap; done

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do echo "== $name failed:"; tail -40 fuzz-findings/"$name".log; done
  exit 1
fi
echo "fuzzing found nothing"
