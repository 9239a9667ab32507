# Sourced by the desktop session tests. In a sanitizer build, the leak check
# skips what lsan.supp names. Some of those libraries are unloaded before the
# check, so only a full unwind reaches the frames that the suppressions name.
# A build without sanitizers reads neither variable.
desktop_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="suppressions=$desktop_tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
