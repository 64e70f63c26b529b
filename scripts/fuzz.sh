#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (into build-fuzz) and runs each
# for SECONDS (default 60), as many at a time as there are cores, starting
# from seed corpora made from the project's sample media.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
# New inputs stay in build-fuzz/corpus/HARNESS, findings go to
# build-fuzz/findings, logs to build-fuzz/logs. FUZZ_JOBS sets how many run
# at once; FUZZ_ARGS adds libFuzzer options (-fork=4 for a long run on many
# cores). Fails when a harness finds something.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz

seconds=${1:-60}
shift || true
dir=${FUZZ_BUILD_DIR:-build-fuzz}
mkdir -p "$dir"
# Absolute: a harness may work in a folder of its own.
dir=$(cd "$dir" && pwd)
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSECTORIX_FUZZ=ON -DSECTORIX_WERROR=ON -DSECTORIX_BENCH=OFF >/dev/null
quiet=()
if [ -n "${CI:-}" ]; then quiet=(-- --quiet); fi
cmake --build "$dir" --target fuzzers sectorix-drive sectorix -j "${JOBS:-$(nproc)}" "${quiet[@]}"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$dir"/fuzz/*_fuzz; do harnesses+=("$(basename "$f" _fuzz)"); done
fi
if [ ! -d "$dir/corpus" ]; then
  # Made aside, so that a failed run leaves no half corpus to start from.
  rm -rf "$dir/corpus.new"
  bash scripts/fuzz-corpus.sh "$dir" "$dir/corpus.new"
  mv "$dir/corpus.new" "$dir/corpus"
fi
mkdir -p "$dir/findings" "$dir/logs"

# Files the harnesses make go to memory where there is some.
scratch=/dev/shm
[ -d "$scratch" ] || scratch=${TMPDIR:-/tmp}
export TMPDIR="$scratch"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} UBSAN_OPTIONS=print_stacktrace=1

run() {
  local h=$1
  mkdir -p "$dir/corpus/$h"
  "$dir/fuzz/${h}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
    -rss_limit_mb=4096 -artifact_prefix="$dir/findings/$h-" ${FUZZ_ARGS:-} \
    "$dir/corpus/$h" >"$dir/logs/$h.log" 2>&1
}

jobs=${FUZZ_JOBS:-$(nproc)}
failed=()
pids=()
names=()
wait_one() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if ! wait "$pid"; then failed+=("$name"); fi
}
for h in "${harnesses[@]}"; do
  [ -x "$dir/fuzz/${h}_fuzz" ] || { echo "fuzz: no harness $h" >&2; exit 2; }
  while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
  run "$h" &
  pids+=($!)
  names+=("$h")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

for h in "${harnesses[@]}"; do
  runs=$( (grep -ho 'stat::number_of_executed_units: [0-9]*' "$dir/logs/$h.log" || true) |
    awk '{s += $2} END {print s + 0}')
  cov=$( (grep -ho 'cov: [0-9]*' "$dir/logs/$h.log" || true) | tail -1 | awk '{print $2}')
  printf '%-24s %12s runs  cov %s\n' "$h" "$runs" "${cov:-?}"
done
if [ ${#failed[@]} -gt 0 ]; then
  for h in "${failed[@]}"; do
    echo "fuzz: $h found something (see $dir/logs/$h.log and $dir/findings/$h-*):" >&2
    grep -m3 -E 'ERROR|fuzz check failed|SUMMARY' "$dir/logs/$h.log" >&2 || true
  done
  exit 1
fi
