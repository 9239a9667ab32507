#!/usr/bin/env bash
# Installs what is missing, then runs, stopping at the first failure:
#  1. the tests of the normal build (build/),
#  2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#     (build-asan/), leak checks included,
#  3. each fuzz target for a bounded time on a copy of its seed corpus
#     (build-fuzz/); FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
root=$PWD

echo "== Tests" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs" | tee build/ctest.log

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVELLE_SANITIZE=ON \
  -DSORVELLE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" | tee build-asan/ctest.log

echo "== Fuzz smoke runs" >&2
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVELLE_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --parallel "$jobs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
targets=()
for corpus in tests/fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")")
done
# Runs one target on a copy of its corpus; findings and the log stay in $work.
fuzz_one() {
  local name=$1
  mkdir -p "$work/$name/corpus"
  cp -R "tests/fuzz/corpus/$name/." "$work/$name/corpus/"
  if (cd "$work/$name" && "$root/build-fuzz/tests/fuzz/fuzz_$name" corpus \
        -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 >log 2>&1); then
    echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
      "$work/$name/log" | grep -o '[0-9]*$') executions, no finding" >&2
  else
    echo "fuzz_$name FAILED; its log:" >&2
    cat "$work/$name/log" >&2
    # The input that failed, kept for reproducing: build-fuzz/tests/fuzz/fuzz_NAME FILE
    mkdir -p build-fuzz/findings
    cp "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-* \
      build-fuzz/findings/ 2>/dev/null || true
    return 1
  fi
}
failed=0
pids=()
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
[ "$failed" -eq 0 ] || exit 1

# One closing line for the whole run: every test of both builds and every fuzz target.
passed=0
for log in build/ctest.log build-asan/ctest.log; do
  n=$(grep -o 'tests failed out of [0-9]*' "$log" | grep -o '[0-9]*$')
  passed=$((passed + n))
done
passed=$((passed + ${#targets[@]}))
echo
echo "Summary: $passed passed, 0 failed"
