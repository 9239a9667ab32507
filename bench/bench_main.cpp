/*
 * Runs the registered benchmarks inside a QApplication, after checking the offscreen home; exits
 * with 2 if that is not valid, 1 on unknown arguments.
 */
#include <benchmark/benchmark.h>

#include <QApplication>

#include "support/offscreen_home.h"

int main(int argc, char* argv[]) {
    const sorvelle::testing::OffscreenHome home;
    if (!home.valid()) {
        return 2;
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
