#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "app/financial_analysis_app.h"
#include "support/recording_boxes.h"

namespace sorvelle::testing {

// An app on the offscreen platform with recorded boxes, a resource directory
// of its own and a service address that nothing listens on unless a test
// sets one.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(resources.isValid()); }

    FinancialAnalysisApp& make_app(std::string service_url = "https://127.0.0.1:9",
                                   std::filesystem::path extra_ca = {}) {
        AppEnvironment env;
        env.boxes = &boxes;
        env.service_url = std::move(service_url);
        env.extra_ca_bundle = std::move(extra_ca);
        env.resource_dir = resource_dir();
        app = std::make_unique<FinancialAnalysisApp>(std::move(env));
        return *app;
    }

    std::filesystem::path resource_dir() const { return resources.path().toStdString(); }

    QTemporaryDir resources;
    RecordingBoxes boxes;
    std::unique_ptr<FinancialAnalysisApp> app;
};

}  // namespace sorvelle::testing
