#pragma once

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "app/financial_analysis_app.h"
#include "app/ticker_list.h"
#include "support/recording_boxes.h"

namespace sorvelle::testing {

// What an error box names its statement by, in the order of a pull.
inline const QStringList statement_names{QStringLiteral("Income statement"),
                                         QStringLiteral("Balance sheet"),
                                         QStringLiteral("Key metrics"), QStringLiteral("Ratios")};

// The line of the error box of the `kind`th request of a pull of `symbol`.
inline QString statement_line(std::size_t kind, const QString& symbol) {
    return statement_names[static_cast<qsizetype>(kind)] + QStringLiteral(" of ") + symbol +
           QLatin1Char('.');
}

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

// Puts an entry into the ticker list as the list's own actions would, with
// its symbol, and selects it: "AAPL", or "MMM - 3M" as the index list makes it.
inline void add_and_select(FinancialAnalysisApp& app, const QString& entry) {
    app.ticker_listbox->addItem(entry);
    app.tickers.append(symbol_of_entry(entry));
    app.ticker_listbox->setCurrentRow(app.ticker_listbox->count() - 1);
}

inline void add_and_select(FinancialAnalysisApp& app, const char* entry) {
    add_and_select(app, QString::fromUtf8(entry));
}

// The texts of the ticker list, in order.
inline QStringList list_entries(const FinancialAnalysisApp& app) {
    QStringList out;
    for (int i = 0; i < app.ticker_listbox->count(); ++i) {
        out.append(app.ticker_listbox->item(i)->text());
    }
    return out;
}

// An app whose boxes go to `boxes` (recorded, or real ones), that talks to
// `service_url` through `https_module` (the build tree's), trusts `ca`
// instead of the system's authorities (those when empty) and finds its
// resources in `resource_dir`.
inline std::unique_ptr<FinancialAnalysisApp> make_recording_app(
    MessageBoxes& boxes, std::string service_url, std::filesystem::path ca,
    std::filesystem::path resource_dir,
    std::filesystem::path https_module = SORVELLE_HTTPS_MODULE) {
    AppEnvironment env;
    env.boxes = &boxes;
    env.service_url = std::move(service_url);
    env.https_module = std::move(https_module);
    env.ca_bundle = std::move(ca);
    env.resource_dir = std::move(resource_dir);
    return std::make_unique<FinancialAnalysisApp>(std::move(env));
}

// An app on the offscreen platform with recorded boxes, a resource directory
// of its own and a service address that nothing listens on unless a test
// sets one.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(resources.isValid()); }

    FinancialAnalysisApp& make_app(std::string service_url = "https://127.0.0.1:9",
                                   std::filesystem::path ca = {}) {
        app = make_recording_app(boxes, std::move(service_url), std::move(ca), resource_dir());
        return *app;
    }

    std::filesystem::path resource_dir() const { return resources.path().toStdString(); }

    QTemporaryDir resources;
    RecordingBoxes boxes;
    std::unique_ptr<FinancialAnalysisApp> app;
};

}  // namespace sorvelle::testing
