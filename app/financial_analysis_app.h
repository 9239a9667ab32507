#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "statements/pull_summary.h"
#include "statements/statement_table.h"

class QLineEdit;
class QListWidget;
class QWidget;

namespace sorvelle {

class Announcer;
class MessageBoxes;
class PullInputGuard;
class StatementService;
struct StatementKind;
enum class BoxKind;

// What the program takes from the world around it; main() passes the
// production values, tests their own.
struct AppEnvironment {
    MessageBoxes* boxes = nullptr;       // not owned; outlives the app
    std::string service_url;             // base address of the statement service
    std::filesystem::path https_module;  // loaded at the first request (app/resources.h)
    std::filesystem::path ca_bundle;     // trusted instead of the system's; empty for those
    std::filesystem::path resource_dir;  // holds SP500.csv
};

// The one application object: owns the window and all of the program's state.
class FinancialAnalysisApp {
public:
    explicit FinancialAnalysisApp(AppEnvironment environment);
    ~FinancialAnalysisApp();
    FinancialAnalysisApp(const FinancialAnalysisApp&) = delete;
    FinancialAnalysisApp& operator=(const FinancialAnalysisApp&) = delete;

    // Window and ticker list.
    void create_input_section();
    void create_output_section();
    void add_ticker();
    void remove_ticker();

    // Index list.
    void load_sp500_tickers();

    // Statement requests.
    void pull_financials();
    void fetch_financial_data(const std::string& ticker);
    void fetch_balance_sheet_data(const std::string& ticker);
    void fetch_key_metrics_data(const std::string& ticker);
    void fetch_ratios_data(const std::string& ticker);

    // Statement tables.
    void display_financial_data(const nlohmann::ordered_json& data);
    void display_balance_sheet_data(const nlohmann::ordered_json& data);
    void display_key_metrics_data(const nlohmann::ordered_json& data);
    void display_ratios_data(const nlohmann::ordered_json& data);
    static std::string format_number(const nlohmann::ordered_json& value);
    static std::string format_decimal(const nlohmann::ordered_json& value);

    // API key store.
    std::string get_api_key();
    void save_api_key();

    // Runs one button action: an exception ends the action, leaves one line on
    // standard error (never the key) and never reaches Qt.
    void run_guarded(const char* action, const std::function<void()>& work) noexcept;

    // Fields.
    std::unique_ptr<QWidget> root;
    QStringList tickers;
    std::string api_key;
    QLineEdit* ticker_entry = nullptr;
    QListWidget* ticker_listbox = nullptr;
    QLineEdit* api_key_entry = nullptr;
    QWidget* output_frame = nullptr;

private:
    // `text` as one line that holds neither the key in force nor one typed but
    // not saved.
    std::string without_keys(std::string_view text) const;
    void show_box(BoxKind kind, const QString& text, const QString& informative = {});
    void fetch_statement(const StatementKind& kind, const std::string& ticker);
    void display_statement(const StatementKind& kind, const nlohmann::ordered_json& data);
    // During a pull a table is built as its answer comes, and placed and
    // painted once the next request has gone out, in that request's wait:
    // place_waiting_table() from the wait, show_waiting_table() when the
    // answer came before the wait ran, and at the pull's end.
    void place_waiting_table();
    void show_waiting_table();
    // Runs, every few milliseconds, while a request waits for its answer.
    void while_a_request_waits();

    AppEnvironment env;
    Announcer* announcer = nullptr;                // what an action changed, for screen readers
    Announcer* start_announcer = nullptr;          // a pull's start, whose end `announcer` tells
    PullOutcomes pull_outcomes;                    // of the pull under way
    std::unique_ptr<StatementService> statements;  // the service for every pull of the run
    std::unique_ptr<PullInputGuard> pull_guard;    // keeps input away while a pull runs
    // Built in this pull and not yet placed.
    struct WaitingTable {
        const StatementKind* kind;
        StatementTable table;
    };
    std::optional<WaitingTable> waiting_table;
};

}  // namespace sorvelle
