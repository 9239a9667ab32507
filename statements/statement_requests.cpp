#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "app/pull_input_guard.h"
#include "app/screen_reader.h"
#include "app/ticker_list.h"
#include "statements/pull_summary.h"
#include "statements/statement_answer.h"
#include "statements/statement_kinds.h"
#include "statements/statement_service.h"
#include "util/secret_text.h"
#include "util/text.h"

namespace sorvelle {

namespace {

// Shown while the program works, not while a box waits for the user.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void FinancialAnalysisApp::pull_financials() {
    const auto selected = ticker_listbox->selectedItems();
    if (selected.isEmpty()) {
        show_box(BoxKind::warning, QStringLiteral("No ticker selected."));
        return;
    }
    const std::string ticker = symbol_of_entry(selected.front()->text()).toStdString();
    pull_outcomes = {};
    bool ended = false;
    {
        // A screen reader says nothing of the panel greyed out, and takes its time
        // over each of its widgets' changes: told first, it hears the start at
        // once. A screen reader late to it still reads this sentence, not the
        // end's, which the other notification tells.
        start_announcer->announce(
            QStringLiteral("Pulling %1.").arg(QString::fromStdString(ticker)));
        const PullInputGuard::Pull guarded(*pull_guard);
        try {
            fetch_financial_data(ticker);
            fetch_balance_sheet_data(ticker);
            fetch_key_metrics_data(ticker);
            fetch_ratios_data(ticker);
            ended = true;
            // The last table, painted as the panel takes input again.
            place_waiting_table();
        } catch (const PullAbandoned&) {
            // The window was closed during the pull; the event loop ends next.
            waiting_table.reset();
        }
    }
    // Once the panel takes input again, so that its change doesn't cut it short.
    if (ended) {
        announcer->announce(QString::fromStdString(pull_summary(ticker, pull_outcomes)));
    }
}

void FinancialAnalysisApp::fetch_financial_data(const std::string& ticker) {
    fetch_statement(statement_kinds[income_statement], ticker);
}

void FinancialAnalysisApp::fetch_balance_sheet_data(const std::string& ticker) {
    fetch_statement(statement_kinds[balance_sheet], ticker);
}

void FinancialAnalysisApp::fetch_key_metrics_data(const std::string& ticker) {
    fetch_statement(statement_kinds[key_metrics], ticker);
}

void FinancialAnalysisApp::fetch_ratios_data(const std::string& ticker) {
    fetch_statement(statement_kinds[ratios], ticker);
}

void FinancialAnalysisApp::fetch_statement(const StatementKind& kind, const std::string& ticker) {
    struct Box {
        BoxKind kind;
        QString text;
        QString informative;
    };
    // A close that came while the last answer was read ends the pull before
    // this request goes out.
    pull_guard->run_events_and_throw_if_closed();
    std::optional<Box> box;
    {
        BusyCursor busy;
        try {
            const HttpAnswer answer = statements->get(kind, ticker, api_key);
            show_waiting_table();
            if (answer.status != 200) {
                // Trying again never helps with a refused key or an exhausted plan;
                // the service's own words say which it is.
                box = Box{
                    BoxKind::error, QStringLiteral("Failed to fetch data. Please try again."),
                    QString::fromStdString(statement_of(kind, ticker) + '\n' +
                                           refusal_reason(answer.status, answer.body, api_key))};
            } else {
                const auto value = parse_answer(answer.body);
                if (is_empty_answer(value)) {
                    box = Box{BoxKind::info, QString::fromUtf8(kind.empty_text), {}};
                } else {
                    (this->*kind.display)(value);
                }
            }
        } catch (const std::exception& e) {
            // The table before this request's is shown before its box.
            place_waiting_table();
            box = Box{BoxKind::error,
                      QStringLiteral("An error occurred: ") +
                          QString::fromStdString(redacted_line(e.what(), api_key)),
                      QString::fromStdString(statement_of(kind, ticker))};
        }
    }
    PullOutcome outcome = PullOutcome::shown;
    if (box) {
        outcome = box->kind == BoxKind::info ? PullOutcome::no_data : PullOutcome::failed;
    }
    pull_outcomes[static_cast<std::size_t>(&kind - statement_kinds.data())] = outcome;
    if (box) {
        show_box(box->kind, box->text, box->informative);
    }
}

void FinancialAnalysisApp::while_a_request_waits() {
    // The request is out: the last answer's table takes its place.
    place_waiting_table();
    pull_guard->run_events_and_throw_if_closed();
}

}  // namespace sorvelle
