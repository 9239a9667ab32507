# Read by ctest in a sanitizer build (tests/CMakeLists.txt): the options of
# every test it runs, the test programs and the program under the desktop
# tests alike, whether scripts/test.sh or a developer starts ctest. Options
# that the caller sets come after the defaults and win over them, but for
# the unwinding.
#
# A leak report names, and a suppression in lsan.supp matches, the frames
# recorded when the memory was allocated. Qt and the other system libraries
# are built without frame pointers, and the fast unwinder stops at their
# first frame; so every allocation is unwound in full, at a cost in time.
set(ENV{ASAN_OPTIONS} "detect_leaks=1:$ENV{ASAN_OPTIONS}:fast_unwind_on_malloc=0")
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:$ENV{LSAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")
