#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/financial_analysis_app.h"
#include "support/recording_boxes.h"

namespace sorvelle::testing {

// A button of the input panel, found by its label.
inline QPushButton* find_button(const FinancialAnalysisApp& app, const QString& label) {
    for (auto* button : app.root->findChildren<QPushButton*>()) {
        if (button->accessibleName() == label) {
            return button;
        }
    }
    ADD_FAILURE() << "no button " << label.toStdString();
    return nullptr;
}

inline void click(const FinancialAnalysisApp& app, const char* label) {
    if (auto* button = find_button(app, QString::fromUtf8(label))) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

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
