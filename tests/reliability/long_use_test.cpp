/*
 * Repeats one button action many times on a single app and watches the process's resident memory.
 * Each test takes a baseline at the warm-up round, clicks on to the end, then compares the final
 * size with that baseline. It also checks that no box appeared and that the window holds only what
 * a single action leaves. The memory bound applies only without the address sanitizer.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <chrono>
#include <filesystem>

#include "reliability_support.h"

namespace sorvelle::testing {
namespace {

// Rounds 0 to 19 run before the baseline is read, so memory that is set up on first use doesn't
// count as growth.
constexpr int kWarmUp = 20;
// Growth past the warm-up that stays below this is the allocator's, not a leak.
constexpr std::size_t kGrowthBound = 20 * mib;

class LongUse : public ServiceFixture {};

TEST_F(LongUse, FiveHundredPullsKeepTheirMemory) {
    const int pulls = 500;
    service.answer_others({200, good_records(), {}, {}});
    auto& a = start_with();
    const auto started = std::chrono::steady_clock::now();
    std::size_t settled = 0;
    for (int i = 0; i < pulls; ++i) {
        if (i == kWarmUp) {
            settled = rss_bytes();
            reset_peak_rss();
        }
        click(a, "Pull Financial Data");
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    const std::size_t end = rss_bytes();
    print_figure("500 pulls: peak RSS", took.count(), peak_rss_bytes());
    // The sizes are unsigned: without std::min, memory that shrank below the baseline would wrap
    // to a huge figure instead of printing 0.
    print_figure("500 pulls: RSS growth after warm-up", took.count(), end - std::min(end, settled));

    EXPECT_TRUE(boxes.shown.empty());
    // One request for each of the four statements: 500 pulls make 2000, all over one connection
    // that stays open.
    EXPECT_EQ(service.requests().size(), 4u * pulls);
    EXPECT_EQ(service.connections(), 1u);
    // Earlier pulls' tables are gone, not merely hidden.
    EXPECT_EQ(table_views(a).size(), 4);
    // The frame's whole object tree: four views with as many descendants as the first, the views
    // themselves and one more object. A leftover child of any kind breaks the sum.
    EXPECT_EQ(a.output_frame->findChildren<QObject*>().size(),
              table_views(a).front()->findChildren<QObject*>().size() * 4 + 4 + 1);
    if (!sanitized) {
        EXPECT_LT(end, settled + kGrowthBound);
    }
}

TEST_F(LongUse, AHundredLoadsOfTheShippedListKeepTheirMemory) {
    const std::filesystem::path shipped = SORVELLE_SP500_FILE;
    ASSERT_TRUE(std::filesystem::exists(shipped));
    AppEnvironment env;
    env.boxes = &boxes;
    env.service_url = service.base_url();
    env.resource_dir = shipped.parent_path();  // the build tree's copy, beside the program
    app = std::make_unique<FinancialAnalysisApp>(std::move(env));

    const int loads = 100;
    const auto started = std::chrono::steady_clock::now();
    std::size_t settled = 0;
    for (int i = 0; i < loads; ++i) {
        if (i == kWarmUp) {
            settled = rss_bytes();
            reset_peak_rss();
        }
        click(*app, "S&P 500");
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    const std::size_t end = rss_bytes();
    print_figure("100 list loads: peak RSS", took.count(), peak_rss_bytes());
    print_figure("100 list loads: RSS growth after warm-up", took.count(),
                 end - std::min(end, settled));

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(app->tickers.size(), 503);
    EXPECT_EQ(app->ticker_listbox->count(), 503);
    if (!sanitized) {
        EXPECT_LT(end, settled + kGrowthBound);
    }
}

}  // namespace
}  // namespace sorvelle::testing
