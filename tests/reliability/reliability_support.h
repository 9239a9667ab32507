#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/financial_analysis_app.h"
#include "app/ticker_list.h"
#include "statements/statement_table_view.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/key_leaks.h"
#include "support/stderr_capture.h"
#include "support/temp_home.h"

namespace sorvelle::testing {

// Under the address sanitizer everything runs several times slower and memory
// figures mean little, so the long tests do less and skip their memory bounds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

inline constexpr std::size_t mib = std::size_t{1} << 20;

// A value from /proc/self/status, in bytes ("VmRSS", "VmHWM").
inline std::size_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1)) * 1024;
        }
    }
    ADD_FAILURE() << "no " << field << " in /proc/self/status";
    return 0;
}

inline std::size_t rss_bytes() {
    return status_bytes("VmRSS");
}

// The peak resident size since the last reset_peak_rss().
inline std::size_t peak_rss_bytes() {
    return status_bytes("VmHWM");
}

inline void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Prints a measured figure when SORVELLE_FIGURES is set, for the record
// rather than as a check.
inline void print_figure(const std::string& what, double seconds, std::size_t bytes) {
    if (std::getenv("SORVELLE_FIGURES") != nullptr) {
        std::printf("figure: %-40s %8.3f s %8.1f MiB\n", what.c_str(), seconds,
                    static_cast<double>(bytes) / static_cast<double>(mib));
    }
}

inline QList<StatementTableView*> table_views(const FinancialAnalysisApp& app) {
    return app.output_frame->findChildren<StatementTableView*>(Qt::FindDirectChildrenOnly);
}

// Records for each statement kind: three years of a few line items.
inline std::string good_records() {
    return R"([{"date":"2024-09-28","symbol":"AAPL","revenue":391035000000,"eps":6.11},)"
           R"({"date":"2023-09-30","symbol":"AAPL","revenue":383285000000,"eps":6.16},)"
           R"({"date":"2022-09-24","symbol":"AAPL","revenue":394328000000,"eps":6.15}])";
}

// An app that talks to a fake service it trusts, with one entry typed and selected.
class ServiceFixture : public AppFixture {
protected:
    void TearDown() override { app.reset(); }  // the connection closes before the service

    FinancialAnalysisApp& start_with(const QString& ticker = QStringLiteral("AAPL")) {
        auto& a = make_app(service.base_url(), service.ca_file());
        add_and_select(a, ticker);
        return a;
    }

    FakeService service;
};

}  // namespace sorvelle::testing
