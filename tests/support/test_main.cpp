#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "support/offscreen_home.h"

int main(int argc, char* argv[]) {
    const sorvelle::testing::OffscreenHome home;
    if (!home.valid()) {
        return 2;
    }
    QApplication application(argc, argv);
    // A test run in a given widget style, where Qt has it, or not at all.
    if (const char* style = std::getenv("SORVELLE_TEST_STYLE"); style != nullptr) {
        if (QApplication::setStyle(QString::fromUtf8(style)) == nullptr) {
            std::fprintf(stderr, "no widget style %s\n", style);
            return 2;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
