#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/targets/*.cpp) with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/ and runs them, one after the other.
#
#   scripts/fuzz.sh [-t seconds] [-j jobs] [-b] [target ...]
#
#   -t seconds  how long each target runs (default 600: ten minutes)
#   -j jobs     how many targets run at once (default 1)
#   -b          build only
#   target      the targets to run, by name (default: every target)
#
# Each target starts from its corpus fuzz/corpus/<target>/ and grows a working corpus in
# build-fuzz/corpus/<target>/ (not kept), thinned before each run to the inputs that add
# coverage. A crash is written to build-fuzz/crashes/<target>/; copy the input into
# fuzz/corpus/<target>/ once the reader is mended, so that the replay test
# (test_fuzz_replay) keeps running it. The figures of every run (duration,
# executions, executions per second, coverage, corpus size, crashes) are collected in
# build-fuzz/summary.txt. A target that tries to end the process while it runs (exit,
# _Exit, the program's quit) aborts: it is a finding, never a quiet end of the run.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=600
JOBS=1
BUILD_ONLY=0
while getopts "t:j:b" option; do
  case "$option" in
    t) SECONDS_EACH="$OPTARG" ;;
    j) JOBS="$OPTARG" ;;
    b) BUILD_ONLY=1 ;;
    *) sed -n '2,19p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# clang and the libFuzzer runtime: installed here, not by setup-deps.sh (CI does not fuzz).
if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  $SUDO apt-get install -y clang libclang-rt-14-dev || $SUDO apt-get install -y clang
fi

source scripts/ccache-env.sh
BUILD_DIR="${QV_FUZZ_BUILD_DIR:-build-fuzz}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target fuzz_all -j "${QV_FUZZ_BUILD_JOBS:-3}"
[ "$BUILD_ONLY" -eq 1 ] && exit 0

if [ $# -eq 0 ]; then
  set -- $(for f in fuzz/targets/*.cpp; do basename "$f" .cpp; done)
fi

# A working corpus left by earlier runs keeps every input that once added coverage, many of
# them repeating one another; loading it takes the first minutes of a run. Before the run it
# is thinned to a small set of inputs that together add the coverage they add beyond the
# target's own corpus (libFuzzer's set-cover merge, which runs each input once, outside the
# run's time). When the merge fails the working corpus stays as it was.
thin_working_corpus() {
  local name="$1" work="$2"
  shift 2
  [ -n "$(ls -A "$work")" ] || return 0
  local thinned="$work.thinned" seed
  rm -rf "$thinned"
  mkdir -p "$thinned"
  # The target's own inputs go first, so that the merge keeps only what they do not cover;
  # they are taken out again afterwards (the run reads them from fuzz/corpus/).
  find "fuzz/corpus/$name" -maxdepth 1 -type f -exec cp -t "$thinned" {} +
  if "$BUILD_DIR/fuzz/fuzz_$name" -set_cover_merge=1 "$@" "$thinned" "$work" \
    >"$BUILD_DIR/logs/$name.merge.log" 2>&1; then
    for seed in "fuzz/corpus/$name"/*; do rm -f "$thinned/$(basename "$seed")"; done
    rm -rf "$work"
    mv "$thinned" "$work"
  else
    rm -rf "$thinned"
  fi
}

run_target() {
  local name="$1"
  local work="$BUILD_DIR/corpus/$name" crashes="$BUILD_DIR/crashes/$name" log="$BUILD_DIR/logs/$name.log"
  mkdir -p "$work" "$crashes" "$(dirname "$log")" "fuzz/corpus/$name"
  # Inputs up to 64 KB; an allocation above 256 MB or a run above 10 s is a finding.
  local limits=(-max_len=65536 -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10)
  thin_working_corpus "$name" "$work" "${limits[@]}"
  local start=$SECONDS status=0
  "$BUILD_DIR/fuzz/fuzz_$name" "$work" "fuzz/corpus/$name" -max_total_time="$SECONDS_EACH" "${limits[@]}" \
    -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  local took=$((SECONDS - start))
  local runs speed cov corpus found
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  corpus=$(find "$work" -type f | wc -l)
  found=$(find "$crashes" -type f | wc -l)
  printf '%-22s %6ss %12s runs %6s/s %6s edges %6s inputs %3s crashes (exit %s)\n' \
    "$name" "$took" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$corpus" "$found" "$status" | tee -a "$BUILD_DIR/summary.txt"
}

running=0
for name in "$@"; do
  if [ ! -x "$BUILD_DIR/fuzz/fuzz_$name" ]; then echo "no fuzz target $name" >&2; exit 2; fi
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
echo "Summary in $BUILD_DIR/summary.txt"
