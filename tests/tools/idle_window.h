#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/financial_analysis_app.h"
#include "support/recording_boxes.h"

namespace sorvelle::testing {

// A HOME of its own for a test program, since the program reads the key file
// at start-up; never the user's own. Make it before the application object.
class TemporaryHome {
public:
    TemporaryHome() {
        if (dir.isValid()) {
            setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
        }
    }
    bool valid() const { return dir.isValid(); }
    std::filesystem::path path() const { return dir.path().toStdString(); }

private:
    QTemporaryDir dir;
};

// The program's window, not shown, with its resources under `home` and a
// service address where nothing listens; boxes are recorded.
inline std::unique_ptr<FinancialAnalysisApp> make_idle_app(
    RecordingBoxes& boxes, const TemporaryHome& home, std::filesystem::path https_module = {}) {
    AppEnvironment env;
    env.boxes = &boxes;
    env.service_url = "https://127.0.0.1:9";
    env.https_module = std::move(https_module);
    env.resource_dir = home.path();
    return std::make_unique<FinancialAnalysisApp>(std::move(env));
}

}  // namespace sorvelle::testing
