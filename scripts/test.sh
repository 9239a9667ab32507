#!/usr/bin/env bash
# Installs what is missing, then runs, stopping at the first failure:
#  0. a check that every C++ file matches .clang-format,
#  1. the tests of the normal build (build/),
#  2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#     (build-asan/), leak checks included,
#  3. each fuzz target on a copy of its committed corpus with a fixed seed and
#     a fixed number of executions (scripts/fuzz.sh, build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)

echo "== Source format (.clang-format)" >&2
find app statements settings index_list util tests bench \( -name '*.cpp' -o -name '*.h' \) \
  -print0 | xargs -0 clang-format --dry-run --Werror

echo "== Tests" >&2
cmake --fresh -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs" | tee build/ctest.log

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
cmake --fresh -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVELLE_SANITIZE=ON \
  -DSORVELLE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
# ctest sets the sanitizers' options itself (tests/sanitizer/sanitizer_options.cmake).
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" | tee build-asan/ctest.log

echo "== Fuzz runs (fixed seed and execution count)" >&2
fuzz=$(scripts/fuzz.sh)

# One closing line for the whole run: the tests of both builds and the fuzz runs.
passed=0
for log in build/ctest.log build-asan/ctest.log; do
  n=$(grep -o 'tests failed out of [0-9]*' "$log" | grep -o '[0-9]*$')
  passed=$((passed + n))
done
echo
echo "Summary: $passed tests passed, 0 failed; $fuzz"
