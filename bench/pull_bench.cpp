// End to end: "Pull Financial Data" on a shown window on the offscreen
// platform, against the fake HTTPS service on 127.0.0.1, which waits a fixed
// time before each answer and before the first answer on each new connection.
// The time reported is the program's own: wall time minus those waits; the
// processor time of the thread that runs the window (requests, tables and
// painting) is reported beside it. Each later pull is followed by the floor
// it is judged against, in the same process and window: the same four
// tables placed at once, straight from their parsed answers, and the events
// that lay them out and paint them. Each round's pull is divided by its
// floor, and the medians and spreads of those ratios are reported.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "sample_answers.h"
#include "settings/key_file.h"
#include "support/fake_service.h"

namespace sorvelle::bench {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds request_delay{10};
constexpr milliseconds connection_delay{50};
constexpr int later_pulls = 30;

class CountingBoxes final : public MessageBoxes {
public:
    void show(QWidget*, BoxKind, const QString&, const QString&) override { ++shown; }
    int shown = 0;
};

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

struct PullTimes {
    double action_ms = 0;   // pull_financials itself, the service's waits included
    double repaint_ms = 0;  // the events that follow: layout and paint of the tables
    double cpu_ms = 0;      // of this thread, for both
    double wall_ms() const { return action_ms + repaint_ms; }
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One pull as the user sees it: the action, then the events that lay out and
// paint its tables.
PullTimes timed_pull(FinancialAnalysisApp& app) {
    PullTimes times;
    const double cpu = thread_cpu_ms();
    const auto start = Clock::now();
    app.pull_financials();
    times.action_ms = ms_since(start);
    const auto events = Clock::now();
    QCoreApplication::processEvents();
    times.repaint_ms = ms_since(events);
    times.cpu_ms = thread_cpu_ms() - cpu;
    return times;
}

struct FloorTimes {
    double wall_ms = 0;
    double cpu_ms = 0;
};

// The same four tables placed at once from their parsed answers, without
// the network, and the events that lay them out and paint them.
FloorTimes timed_floor(FinancialAnalysisApp& app, const nlohmann::ordered_json& statements,
                       const nlohmann::ordered_json& reals) {
    const double cpu = thread_cpu_ms();
    const auto start = Clock::now();
    app.display_financial_data(statements);
    app.display_balance_sheet_data(statements);
    app.display_key_metrics_data(reals);
    app.display_ratios_data(reals);
    QCoreApplication::processEvents();
    return {ms_since(start), thread_cpu_ms() - cpu};
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

// The median, the quartiles and the range of `values` as counters named
// after `name`.
void report_spread(benchmark::State& state, const std::string& name,
                   const std::vector<double>& values) {
    state.counters[name + "_median"] = quantile(values, 0.5);
    state.counters[name + "_lower_quartile"] = quantile(values, 0.25);
    state.counters[name + "_upper_quartile"] = quantile(values, 0.75);
    state.counters[name + "_min"] = quantile(values, 0);
    state.counters[name + "_max"] = quantile(values, 1);
}

void BM_Pull(benchmark::State& state, AnswerSize size) {
    testing::FakeService service;
    const nlohmann::ordered_json statement_answer = make_answer(size, false);
    const nlohmann::ordered_json real_answer = make_answer(size, true);
    const std::string statements = statement_answer.dump();
    const std::string reals = real_answer.dump();
    for (const char* kind : {"income-statement", "balance-sheet-statement"}) {
        service.answer(std::string("/api/v3/") + kind + "/AAPL",
                       {200, statements, request_delay, {}});
    }
    for (const char* kind : {"key-metrics", "ratios"}) {
        service.answer(std::string("/api/v3/") + kind + "/AAPL", {200, reals, request_delay, {}});
    }
    service.set_connection_delay(connection_delay);

    // A user who has saved a key and listed one ticker.
    write_key_file(key_file_path(), "benchmark-key-0123456789abcdef");
    CountingBoxes boxes;
    AppEnvironment env;
    env.boxes = &boxes;
    env.service_url = service.base_url();
    env.https_module = SORVELLE_HTTPS_MODULE;
    env.ca_bundle = service.ca_file();
    FinancialAnalysisApp app(std::move(env));
    app.ticker_entry->setText(QStringLiteral("AAPL"));
    app.add_ticker();
    app.ticker_listbox->setCurrentRow(0);
    app.root->show();
    QCoreApplication::processEvents();

    const auto known_delays = [&](std::size_t new_connections) {
        return 4.0 * static_cast<double>(request_delay.count()) +
               static_cast<double>(new_connections) * static_cast<double>(connection_delay.count());
    };

    const double first_wall = timed_pull(app).wall_ms();
    const std::size_t first_connections = service.connections();
    const double first_own = first_wall - known_delays(first_connections);

    double wall_total = 0;
    double service_total = 0;
    double repaint_total = 0;
    std::vector<double> own;
    std::vector<double> cpu;
    std::vector<double> floor;
    std::vector<double> floor_cpu;
    std::vector<double> own_ratio;
    std::vector<double> cpu_ratio;
    std::size_t connections_before = first_connections;
    for (auto _ : state) {
        const PullTimes times = timed_pull(app);
        const double wall = times.wall_ms();
        repaint_total += times.repaint_ms;
        const std::size_t opened = service.connections() - connections_before;
        connections_before += opened;
        const double delays = known_delays(opened);
        wall_total += wall;
        service_total += delays;
        state.SetIterationTime((wall - delays) / 1e3);

        const FloorTimes placed = timed_floor(app, statement_answer, real_answer);
        own.push_back(wall - delays);
        cpu.push_back(times.cpu_ms);
        floor.push_back(placed.wall_ms);
        floor_cpu.push_back(placed.cpu_ms);
        own_ratio.push_back((wall - delays) / placed.wall_ms);
        cpu_ratio.push_back(times.cpu_ms / placed.cpu_ms);
    }

    const auto tables = app.output_frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (boxes.shown != 0 || tables.size() != 4 ||
        service.requests().size() != 4 * (1 + static_cast<std::size_t>(state.iterations()))) {
        state.SkipWithError("a pull did not end with four tables from four requests");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["connections_first_pull"] = static_cast<double>(first_connections);
    state.counters["connections_per_later_pull"] =
        static_cast<double>(connections_before - first_connections) / n;
    state.counters["first_pull_own_ms"] = first_own;
    state.counters["wall_ms"] = wall_total / n;
    state.counters["service_ms"] = service_total / n;
    state.counters["repaint_ms"] = repaint_total / n;
    state.counters["peak_rss_mib"] = peak_rss_mib();
    report_spread(state, "own_ms", own);
    report_spread(state, "cpu_ms", cpu);
    report_spread(state, "floor_ms", floor);
    report_spread(state, "floor_cpu_ms", floor_cpu);
    report_spread(state, "own_ratio", own_ratio);
    report_spread(state, "cpu_ratio", cpu_ratio);
}

// One setting a statement, so that no chain of calls needs breaking across lines.
auto* register_pull(const char* name, AnswerSize answer) {
    auto* bench = benchmark::RegisterBenchmark(name, BM_Pull, answer);
    bench->Iterations(later_pulls);
    bench->UseManualTime();
    bench->Unit(benchmark::kMillisecond);
    return bench;
}

const auto* const typical = register_pull("BM_Pull/typical", typical_answer);
const auto* const large = register_pull("BM_Pull/large", large_answer);

}  // namespace
}  // namespace sorvelle::bench
