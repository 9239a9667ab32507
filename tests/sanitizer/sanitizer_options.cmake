# Read by ctest in a sanitizer build (tests/CMakeLists.txt): the options of
# every test it runs, the test programs and the program under the desktop
# tests alike, whether scripts/test.sh or a developer starts ctest. Options
# that the caller sets come after the defaults and win over them, but for
# the unwinding.
#
# A leak report names, and a suppression in lsan.supp matches, the frames
# recorded when the memory was allocated. Qt and the other system libraries
# are built without frame pointers, and the fast unwinder stops at their
# first frame; so every allocation is unwound in full. That unwinding costs
# time by the frame, and OpenSSL reading the system's certificates unwinds
# deep: with the default 30 frames a request that checks them comes near the
# program's ten-second connect timeout when two tests run at once. Twelve
# frames still reach from an allocation inside Qt or a system library to
# the functions that lsan.supp names and a good way above them.
set(ENV{ASAN_OPTIONS}
    "detect_leaks=1:$ENV{ASAN_OPTIONS}:fast_unwind_on_malloc=0:malloc_context_size=12")
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:$ENV{LSAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")
