#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace sorvelle::testing {

// Every Qt warning logged while a test runs fails that test; the model
// tester reports what it finds as warnings. The offscreen platform's note
// that it can't raise a window (a tooltip raises its label) is no warning
// about the program.
class FailOnQtWarnings : public ::testing::Test {
protected:
    void SetUp() override {
        warnings().clear();
        previous = qInstallMessageHandler(&record);
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(warnings().empty()) << warnings().front();
    }

private:
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> logged;
        return logged;
    }
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg &&
            text != QLatin1String("This plugin does not support raise()")) {
            warnings().push_back(text.toStdString());
        }
    }

    QtMessageHandler previous = nullptr;
};

}  // namespace sorvelle::testing
