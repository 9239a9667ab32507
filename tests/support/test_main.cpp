#include <gtest/gtest.h>

#include <QApplication>

#include "support/offscreen_home.h"

int main(int argc, char* argv[]) {
    const sorvelle::testing::OffscreenHome home;
    if (!home.valid()) {
        return 2;
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
