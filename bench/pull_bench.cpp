// End to end: "Pull Financial Data" on a shown window on the offscreen
// platform, against the fake HTTPS service on 127.0.0.1, which waits a fixed
// time before each answer and before the first answer on each new connection.
// The time reported is the program's own: wall time minus those waits, as
// the service measured them; the processor time of the thread that runs the
// window (requests, tables and painting) is reported beside it.
//
// Each later pull is followed by the floors it is judged against, in the
// same process and window: Qt placing and painting the same four tables,
// built straight from their parsed answers, once one at a time after the
// same waits as the service's, as a pull's tables come (the floor judged:
// each wait leaves the processor's caches cold for what follows, which the
// pull can't help either), and once all four at once. Each round's pull is
// divided by its floors, and the medians and spreads of those ratios are
// reported.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "quantile.h"
#include "sample_answers.h"
#include "settings/key_file.h"
#include "statements/number_format.h"
#include "statements/statement_kinds.h"
#include "statements/statement_table.h"
#include "statements/statement_table_model.h"
#include "statements/statement_table_view.h"
#include "support/fake_service.h"

namespace sorvelle::bench {
namespace {

using sorvelle::bench::quantile;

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

// What Qt takes to place and paint the same four tables: the earlier
// tables destroyed, as the income statement's table operation does, and the
// four tables built from their parsed answers and put into their rows of the
// output area, followed by the events that lay them out and paint them.
// `paced`: one table at a time, each after a wait as long as the service's
// before each answer, and its events before the next, as a pull's tables
// come; the waits are left out of the times. Otherwise all four at once.
FloorTimes timed_floor(FinancialAnalysisApp& app, const nlohmann::ordered_json& statements,
                       const nlohmann::ordered_json& reals, bool paced) {
    FloorTimes times;
    double cpu = thread_cpu_ms();
    auto start = Clock::now();
    const auto wait = [&] {
        times.wall_ms += ms_since(start);
        times.cpu_ms += thread_cpu_ms() - cpu;
        std::this_thread::sleep_for(request_delay);
        cpu = thread_cpu_ms();
        start = Clock::now();
    };
    for (QWidget* table : app.output_frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete table;
    }
    auto* grid = static_cast<QGridLayout*>(app.output_frame->layout());
    for (const StatementKind& kind : statement_kinds) {
        if (paced) {
            wait();
        }
        const bool whole = kind.format == &sorvelle::format_number;
        auto* model = new StatementTableModel(
            build_statement_table(whole ? statements : reals, kind.heading, kind.format));
        auto* view = new StatementTableView(model, app.output_frame);
        grid->addWidget(view, kind.row, 0);
        view->show();
        if (paced) {
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    times.wall_ms += ms_since(start);
    times.cpu_ms += thread_cpu_ms() - cpu;
    return times;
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

    // What the service waited, as it measured it, for the requests from the
    // `from`th on: on a busy machine its waits run over their set times.
    const auto service_waits = [&](std::size_t from) {
        const auto requests = service.requests();
        std::chrono::duration<double, std::milli> waited{0};
        for (std::size_t i = from; i < requests.size(); ++i) {
            waited += requests[i].waited;
        }
        return waited.count();
    };

    const double first_wall = timed_pull(app).wall_ms();
    const std::size_t first_connections = service.connections();
    const double first_own = first_wall - service_waits(0);

    double wall_total = 0;
    double service_total = 0;
    double repaint_total = 0;
    std::vector<double> own;
    std::vector<double> cpu;
    std::vector<double> floor;
    std::vector<double> floor_cpu;
    std::vector<double> own_ratio;
    std::vector<double> cpu_ratio;
    std::vector<double> batch_floor;
    std::vector<double> batch_ratio;
    std::vector<double> batch_cpu_ratio;
    std::size_t connections_before = first_connections;
    for (auto _ : state) {
        const PullTimes times = timed_pull(app);
        const double wall = times.wall_ms();
        repaint_total += times.repaint_ms;
        const std::size_t opened = service.connections() - connections_before;
        connections_before += opened;
        const double delays = service_waits(service.requests().size() - 4);
        wall_total += wall;
        service_total += delays;
        state.SetIterationTime((wall - delays) / 1e3);

        const FloorTimes paced = timed_floor(app, statement_answer, real_answer, true);
        const FloorTimes at_once = timed_floor(app, statement_answer, real_answer, false);
        own.push_back(wall - delays);
        cpu.push_back(times.cpu_ms);
        floor.push_back(paced.wall_ms);
        floor_cpu.push_back(paced.cpu_ms);
        own_ratio.push_back((wall - delays) / paced.wall_ms);
        cpu_ratio.push_back(times.cpu_ms / paced.cpu_ms);
        batch_floor.push_back(at_once.wall_ms);
        batch_ratio.push_back((wall - delays) / at_once.wall_ms);
        batch_cpu_ratio.push_back(times.cpu_ms / at_once.cpu_ms);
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
    report_spread(state, "batch_floor_ms", batch_floor);
    report_spread(state, "batch_ratio", batch_ratio);
    report_spread(state, "batch_cpu_ratio", batch_cpu_ratio);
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
