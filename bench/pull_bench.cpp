// End to end: "Pull Financial Data" on a shown window on the offscreen
// platform, against the fake HTTPS service on 127.0.0.1, which waits a fixed
// time before each answer and before the first answer on each new connection.
// The time reported is the program's own: wall time minus those waits.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <chrono>
#include <string>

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
constexpr int later_pulls = 20;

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
    double wall_ms() const { return action_ms + repaint_ms; }
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One pull as the user sees it: the action, then the events that lay out and
// paint its tables.
PullTimes timed_pull(FinancialAnalysisApp& app) {
    PullTimes times;
    const auto start = Clock::now();
    app.pull_financials();
    times.action_ms = ms_since(start);
    const auto events = Clock::now();
    QCoreApplication::processEvents();
    times.repaint_ms = ms_since(events);
    return times;
}

void BM_Pull(benchmark::State& state, AnswerSize size) {
    testing::FakeService service;
    const std::string statements = make_answer(size, false).dump();
    const std::string reals = make_answer(size, true).dump();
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
