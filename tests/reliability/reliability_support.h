#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/financial_analysis_app.h"
#include "app/ticker_list.h"
#include "statements/statement_table_model.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"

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

// Collects everything written to file descriptor 2 while it lives; a thread
// drains the pipe so a long text can't block the writer.
class StderrPipe {
public:
    StderrPipe() {
        std::fflush(stderr);
        int ends[2];
        if (::pipe(ends) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        saved = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        reader = std::thread([this, in = ends[0]] {
            char chunk[4096];
            for (ssize_t got; (got = ::read(in, chunk, sizeof chunk)) > 0;) {
                text.append(chunk, static_cast<std::size_t>(got));
            }
            ::close(in);
        });
    }
    ~StderrPipe() { finish(); }
    StderrPipe(const StderrPipe&) = delete;
    StderrPipe& operator=(const StderrPipe&) = delete;

    // Restores standard error and returns what was written.
    const std::string& finish() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);  // closes the pipe's last write end
            ::close(saved);
            saved = -1;
            reader.join();
        }
        return text;
    }

private:
    int saved = -1;
    std::thread reader;
    std::string text;
};

// A HOME of the test's own, restored afterwards.
class OwnHome {
public:
    // `parent`, when it exists, holds the directory: e.g. a memory file system
    // where the key file's syncs to disk cost nothing.
    explicit OwnHome(const QString& parent = {})
        : old(std::getenv("HOME")),
          dir(!parent.isEmpty() && std::filesystem::is_directory(parent.toStdString())
                  ? QTemporaryDir(parent + QStringLiteral("/sorvelle-home-XXXXXX"))
                  : QTemporaryDir()) {
        EXPECT_TRUE(dir.isValid());
        ::setenv("HOME", path().c_str(), 1);
    }
    ~OwnHome() { ::setenv("HOME", old.c_str(), 1); }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

    std::filesystem::path path() const { return dir.path().toStdString(); }
    std::filesystem::path key_file() const { return path() / "api_key.json"; }

private:
    std::string old;
    QTemporaryDir dir;
};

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
        a.ticker_entry->setText(ticker);
        a.add_ticker();
        a.ticker_listbox->setCurrentRow(a.ticker_listbox->count() - 1);
        return a;
    }

    FakeService service;
};

}  // namespace sorvelle::testing
