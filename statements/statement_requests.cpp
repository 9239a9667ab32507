#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <exception>
#include <optional>

#include "util/text.h"
#include "app/financial_analysis_app.h"
#include "app/message_boxes.h"
#include "app/ticker_list.h"
#include "statements/http_client.h"
#include "statements/request_address.h"
#include "statements/statement_answer.h"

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
    fetch_financial_data(ticker);
    fetch_balance_sheet_data(ticker);
    fetch_key_metrics_data(ticker);
    fetch_ratios_data(ticker);
}

void FinancialAnalysisApp::fetch_financial_data(const std::string& ticker) {
    fetch_statement("income-statement", "No financial data found for the ticker.",
                    &FinancialAnalysisApp::display_financial_data, ticker);
}

void FinancialAnalysisApp::fetch_balance_sheet_data(const std::string& ticker) {
    fetch_statement("balance-sheet-statement", "No balance sheet data found for the ticker.",
                    &FinancialAnalysisApp::display_balance_sheet_data, ticker);
}

void FinancialAnalysisApp::fetch_key_metrics_data(const std::string& ticker) {
    fetch_statement("key-metrics", "No key metrics data found for the ticker.",
                    &FinancialAnalysisApp::display_key_metrics_data, ticker);
}

void FinancialAnalysisApp::fetch_ratios_data(const std::string& ticker) {
    fetch_statement("ratios", "No ratios data found for the ticker.",
                    &FinancialAnalysisApp::display_ratios_data, ticker);
}

void FinancialAnalysisApp::fetch_statement(const char* path_segment, const char* empty_text,
                                           TableOperation table, const std::string& ticker) {
    struct Box {
        BoxKind kind;
        QString text;
        QString informative;
    };
    std::optional<Box> box;
    {
        BusyCursor busy;
        try {
            const HttpAnswer answer = request_statement(path_segment, ticker);
            if (answer.status != 200) {
                // Trying again never helps with a refused key or an exhausted plan;
                // the service's own words say which it is.
                box = Box{
                    BoxKind::error, QStringLiteral("Failed to fetch data. Please try again."),
                    QString::fromStdString(refusal_reason(answer.status, answer.body, api_key))};
            } else {
                const auto value = nlohmann::ordered_json::parse(answer.body);
                if (is_empty_answer(value)) {
                    box = Box{BoxKind::info, QString::fromUtf8(empty_text), {}};
                } else {
                    (this->*table)(value);
                }
            }
        } catch (const std::exception& e) {
            box = Box{BoxKind::error,
                      QStringLiteral("An error occurred: ") +
                          QString::fromStdString(describe_failure(e.what(), api_key)),
                      {}};
        }
    }
    if (box) {
        show_box(box->kind, box->text, box->informative);
    }
}

HttpAnswer FinancialAnalysisApp::request_statement(const char* path_segment,
                                                   const std::string& ticker) {
    HttpClient& client = http_client();
    if (!current_form_first) {
        HttpAnswer answer =
            client.get(request_address(env.service_url, path_segment, ticker, api_key));
        if (!is_legacy_refusal(answer.status, answer.body)) {
            return answer;
        }
        current_form_first = true;
    }
    return client.get(current_request_address(env.service_url, path_segment, ticker, api_key));
}

HttpClient& FinancialAnalysisApp::http_client() {
    if (!http) {
        HttpClientOptions options;
        options.extra_ca_bundle = env.extra_ca_bundle;
        // Keeps the window painting during a request; input waits until the pull ends.
        options.on_wait = [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        http = std::make_unique<HttpClient>(std::move(options));
    }
    return *http;
}

}  // namespace sorvelle
