// Reads the results that scripts/bench.sh collected and prints one table:
// every figure with its target and PASS or MISS. Exits with 1 when a target
// is missed or a figure is missing.
//
// Usage: sorvelle_bench_report RESULTS_DIR

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

std::optional<json> load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    try {
        return json::parse(in);
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// The Google Benchmark entry whose name starts with `name`, if it ran without error.
std::optional<json> entry(const std::optional<json>& results, const std::string& name) {
    if (!results || !results->contains("benchmarks")) {
        return std::nullopt;
    }
    for (const auto& b : (*results)["benchmarks"]) {
        if (b.value("name", "").rfind(name, 0) == 0 && !b.value("error_occurred", false)) {
            return b;
        }
    }
    return std::nullopt;
}

double to_ms(const json& b, const char* field) {
    const std::string unit = b.value("time_unit", "ns");
    const double value = b.value(field, 0.0);
    if (unit == "ns")
        return value / 1e6;
    if (unit == "us")
        return value / 1e3;
    if (unit == "s")
        return value * 1e3;
    return value;
}

std::optional<double> counter(const std::optional<json>& b, const char* name) {
    if (!b || !b->contains(name)) {
        return std::nullopt;
    }
    return (*b)[name].get<double>();
}

std::optional<double> time_ms(const std::optional<json>& b) {
    if (!b) {
        return std::nullopt;
    }
    return to_ms(*b, "real_time");
}

std::optional<double> difference(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return *a - *b;
}

std::string number(std::optional<double> value, const char* unit, int decimals = 2) {
    if (!value) {
        return "not measured";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, *value, unit);
    return text;
}

struct Row {
    std::string figure;
    std::string measured;
    std::string target;
    std::string result;  // PASS, MISS, or empty for a figure without a target
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: sorvelle_bench_report RESULTS_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const auto micro = load(dir / "micro.json");
    const auto pull_typical = load(dir / "pull_typical.json");
    const auto pull_large = load(dir / "pull_large.json");
    const auto startup = load(dir / "startup.json");

    std::vector<Row> rows;
    bool all_pass = true;
    auto check = [&](std::string figure, std::optional<double> value, const char* unit,
                     std::string target, bool pass, int decimals = 2) {
        const bool ok = value.has_value() && pass;
        all_pass = all_pass && ok;
        rows.push_back({std::move(figure), number(value, unit, decimals), std::move(target),
                        ok ? "PASS" : "MISS"});
    };
    auto info = [&](std::string figure, std::string measured) {
        rows.push_back({std::move(figure), std::move(measured), "-", ""});
    };

    // Start-up against the bare-Qt floor.
    auto startup_value = [&](const char* who, const char* field) -> std::optional<double> {
        if (!startup || !startup->contains(who)) {
            return std::nullopt;
        }
        return (*startup)[who].value(field, NAN);
    };
    const std::string platform = startup ? startup->value("platform", "?") : "?";
    const int runs = startup ? startup->value("runs", 0) : 0;
    const auto app_paint = startup_value("sorvelle", "median_first_paint_ms");
    const auto floor_paint = startup_value("floor", "median_first_paint_ms");
    const auto paint_gap = difference(app_paint, floor_paint);
    check("Start-up to first frame, Sorvelle minus floor (" + platform + ", median of " +
              std::to_string(runs) + ")",
          paint_gap, "ms", "<= 20 ms", paint_gap && *paint_gap <= 20.0);
    info("  Sorvelle / bare-Qt floor, to first frame",
         number(app_paint, "ms") + " / " + number(floor_paint, "ms"));
    const auto app_rss = startup_value("sorvelle", "median_rss_mib");
    const auto floor_rss = startup_value("floor", "median_rss_mib");
    const auto rss_gap = difference(app_rss, floor_rss);
    check("Memory after start-up, Sorvelle minus floor", rss_gap, "MiB", "<= 10 MiB",
          rss_gap && *rss_gap <= 10.0);
    info("  Sorvelle / bare-Qt floor, resident",
         number(app_rss, "MiB") + " / " + number(floor_rss, "MiB"));

    // End-to-end pulls against the fake service.
    const struct {
        const char* name;
        const std::optional<json>& results;
        double own_target_ms;
    } pulls[] = {{"typical 5x40", pull_typical, 5.0}, {"large 40x120", pull_large, 30.0}};
    for (const auto& pull : pulls) {
        const auto b = entry(pull.results, "BM_Pull");
        const std::string name = pull.name;
        const auto first = counter(b, "connections_first_pull");
        const auto later = counter(b, "connections_per_later_pull");
        check("TLS connections, first pull (" + name + ")", first, "", "1", first && *first == 1.0,
              0);
        check("TLS connections per later pull (" + name + ")", later, "", "0",
              later && *later == 0.0, 2);
        const auto own = time_ms(b);
        char target[32];
        std::snprintf(target, sizeof target, "< %g ms", pull.own_target_ms);
        check("Own time per later pull (" + name + ")", own, "ms", target,
              own && *own < pull.own_target_ms);
        info("  wall / service's delays per later pull",
             number(counter(b, "wall_ms"), "ms") + " / " + number(counter(b, "service_ms"), "ms"));
        info("  of which layout and paint after the action",
             number(counter(b, "repaint_ms"), "ms"));
        info("  own time of the first pull (TLS set-up and trust store included)",
             number(counter(b, "first_pull_own_ms"), "ms"));
        info("  peak resident memory", number(counter(b, "peak_rss_mib"), "MiB"));
    }

    // Units.
    const auto sp500 = entry(micro, "BM_LoadSp500/0");
    check("Constituents file into the list", time_ms(sp500), "ms", "< 5 ms",
          sp500 && *time_ms(sp500) < 5.0, 3);
    info("  the same, until the list is painted again",
         number(time_ms(entry(micro, "BM_LoadSp500/1")), "ms", 3));
    for (const auto& [label, name] : {
             std::pair{"Four answers parsed, typical 5x40", "BM_ParseAnswers/0"},
             std::pair{"Four answers parsed, large 40x120", "BM_ParseAnswers/1"},
             std::pair{"Four tables placed, laid out and painted, typical 5x40",
                       "BM_PlaceTables/0"},
             std::pair{"Four tables placed, laid out and painted, large 40x120",
                       "BM_PlaceTables/1"},
             std::pair{"Four tables built and formatted, typical 5x40", "BM_BuildTables/0"},
             std::pair{"Four tables built and formatted, large 40x120", "BM_BuildTables/1"},
         }) {
        info(label, number(time_ms(entry(micro, name)), "ms", 3));
    }
    auto per_value = [&](const char* name) -> std::optional<double> {
        const auto b = entry(micro, name);
        const auto items = counter(b, "items_per_second");
        if (!items || *items <= 0) {
            return std::nullopt;
        }
        return 1e9 / *items;
    };
    info("format_number per value", number(per_value("BM_FormatNumber/0"), "ns", 0));
    info("format_decimal per value", number(per_value("BM_FormatDecimal/1"), "ns", 0));
    info("Key file read", number(time_ms(entry(micro, "BM_ReadKeyFile")), "ms", 4));

    std::size_t widths[3] = {6, 8, 6};
    for (const auto& r : rows) {
        widths[0] = std::max(widths[0], r.figure.size());
        widths[1] = std::max(widths[1], r.measured.size());
        widths[2] = std::max(widths[2], r.target.size());
    }
    auto line = [&](const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d) {
        std::printf("%-*s  %*s  %-*s  %s\n", static_cast<int>(widths[0]), a.c_str(),
                    static_cast<int>(widths[1]), b.c_str(), static_cast<int>(widths[2]), c.c_str(),
                    d.c_str());
    };
    line("Figure", "Measured", "Target", "Result");
    line(std::string(widths[0], '-'), std::string(widths[1], '-'), std::string(widths[2], '-'),
         "------");
    for (const auto& r : rows) {
        line(r.figure, r.measured, r.target, r.result);
    }
    // Other work on the machine slows every figure; say how busy it was.
    std::ifstream loadavg("/proc/loadavg");
    double one_minute = 0;
    if (loadavg >> one_minute) {
        std::printf("\nLoad average over the last minute: %.2f\n", one_minute);
    }
    return all_pass ? 0 : 1;
}
