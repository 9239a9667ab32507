#include "app/financial_analysis_app.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <exception>

#include "app/failure_text.h"
#include "app/message_boxes.h"
#include "app/ticker_list.h"
#include "build_config.h"
#include "statements/http_client.h"

namespace sorvelle {

namespace {

// The output area asks for 950 x 800 pixels while it is empty; once a table
// is placed it takes the size that its tables need. It is a request, not a
// minimum: the window keeps the size it was given.
class OutputArea final : public QFrame {
public:
    using QFrame::QFrame;
    QSize sizeHint() const override {
        if (layout() == nullptr || layout()->isEmpty()) {
            return {950, 800};
        }
        return QFrame::sizeHint();
    }
};

// Wraps a widget in a cell that keeps the given padding on both sides of it,
// the widget itself keeping its natural size in the middle of the cell.
QWidget* padded(QWidget* widget, int pad_x, int pad_y, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(pad_x, pad_y, pad_x, pad_y);
    layout->setSpacing(0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return cell;
}

// Width of `chars` average characters of the widget's font, as a text entry measures it.
int text_width(const QWidget* widget, int chars) {
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * chars;
}

// A single-line entry wide enough for `chars` characters, frame and text margins included.
int entry_width(const QLineEdit* entry, int chars) {
    const int frame = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry);
    const QMargins margins = entry->textMargins();
    // QLineEdit keeps two pixels of its own on each side of the text.
    return text_width(entry, chars) + 2 * frame + margins.left() + margins.right() + 4;
}

}  // namespace

FinancialAnalysisApp::FinancialAnalysisApp(AppEnvironment environment)
    : env(std::move(environment)) {
    root = std::make_unique<QWidget>();
    root->setWindowTitle(QStringLiteral("Sorvelle - Dig into some numbies"));
    root->resize(1400, 1000);
    tickers.clear();
    api_key = get_api_key();
    create_input_section();
    create_output_section();
}

FinancialAnalysisApp::~FinancialAnalysisApp() = default;

void FinancialAnalysisApp::create_input_section() {
    auto* root_grid = new QGridLayout(root.get());
    root_grid->setContentsMargins(0, 0, 0, 0);
    root_grid->setSpacing(0);
    // Neither the row nor the two columns take extra space: it goes to an empty
    // column and row beyond them.
    root_grid->setColumnStretch(2, 1);
    root_grid->setRowStretch(1, 1);

    auto* input_frame = new QFrame(root.get());
    input_frame->setObjectName(QStringLiteral("input_frame"));
    root_grid->addWidget(input_frame, 0, 0, Qt::AlignHCenter);

    auto* grid = new QGridLayout(input_frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignTop);

    auto place = [&](QWidget* widget, int row, int column, int span, int pad_x, int pad_y) {
        grid->addWidget(padded(widget, pad_x, pad_y, input_frame), row, column, 1, span);
    };
    auto button = [&](const char* text, void (FinancialAnalysisApp::*action)()) {
        // "&&" keeps "S&P 500" from turning into a keyboard shortcut: the program binds no keys.
        auto* b = new QPushButton(QString::fromUtf8(text).replace(QLatin1Char('&'),
                                                                 QStringLiteral("&&")));
        b->setAccessibleName(QString::fromUtf8(text));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, root.get(),
                         [this, text, action] { run_guarded(text, [this, action] { (this->*action)(); }); });
        return b;
    };

    auto* heading = new QLabel(QStringLiteral("Populate Stock Tickers"));
    heading->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    place(heading, 0, 0, 2, 10, 10);

    place(button("S&P 500", &FinancialAnalysisApp::load_sp500_tickers), 1, 0, 1, 10, 5);

    ticker_entry = new QLineEdit;
    ticker_entry->setObjectName(QStringLiteral("ticker_entry"));
    ticker_entry->setAccessibleName(QStringLiteral("Ticker"));
    ticker_entry->setFixedWidth(entry_width(ticker_entry, 15));
    place(ticker_entry, 2, 0, 1, 10, 10);
    place(button("Add Ticker to List", &FinancialAnalysisApp::add_ticker), 2, 1, 1, 10, 10);

    ticker_listbox = new QListWidget;
    ticker_listbox->setObjectName(QStringLiteral("ticker_listbox"));
    ticker_listbox->setAccessibleName(QStringLiteral("Tickers"));
    ticker_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    {
        const QFontMetrics metrics(ticker_listbox->font());
        const int frame = 2 * ticker_listbox->frameWidth();
        ticker_listbox->setFixedSize(text_width(ticker_listbox, 50) + frame,
                                     metrics.lineSpacing() * 20 + frame);
    }
    place(ticker_listbox, 3, 0, 2, 10, 10);

    place(button("Remove from List", &FinancialAnalysisApp::remove_ticker), 4, 0, 1, 10, 10);
    place(button("Pull Financial Data", &FinancialAnalysisApp::pull_financials), 4, 1, 1, 10, 10);

    auto* key_label = new QLabel(QStringLiteral("(get from %1) API Key:")
                                     .arg(QString::fromUtf8(build_config::service_site)));
    place(key_label, 5, 0, 1, 10, 5);

    api_key_entry = new QLineEdit;
    api_key_entry->setObjectName(QStringLiteral("api_key_entry"));
    api_key_entry->setAccessibleName(QStringLiteral("API Key"));
    api_key_entry->setEchoMode(QLineEdit::Password);
    api_key_entry->setFixedWidth(entry_width(api_key_entry, 25));
    api_key_entry->setText(QString::fromStdString(api_key));
    place(api_key_entry, 5, 1, 1, 10, 5);

    place(button("Save API Key", &FinancialAnalysisApp::save_api_key), 6, 0, 2, 0, 5);
}

void FinancialAnalysisApp::create_output_section() {
    auto* root_grid = static_cast<QGridLayout*>(root->layout());
    output_frame = new OutputArea(root.get());
    output_frame->setObjectName(QStringLiteral("output_frame"));
    auto* grid = new QGridLayout(output_frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    root_grid->addWidget(output_frame, 0, 1);
}

void FinancialAnalysisApp::add_ticker() {
    const QString candidate = normalize_ticker(ticker_entry->text());
    if (can_add_ticker(tickers, candidate)) {
        tickers.append(candidate);
        ticker_listbox->addItem(candidate);
    } else {
        show_box(BoxKind::warning,
                 QStringLiteral("Invalid or duplicate ticker, or maximum tickers reached."));
    }
    ticker_entry->clear();
}

void FinancialAnalysisApp::remove_ticker() {
    const auto selected = ticker_listbox->selectedItems();
    if (selected.isEmpty()) {
        show_box(BoxKind::warning, QStringLiteral("No ticker selected to remove."));
        return;
    }
    const QString symbol = symbol_of_entry(selected.front()->text());
    std::unique_ptr<QListWidgetItem> removed(
        ticker_listbox->takeItem(ticker_listbox->row(selected.front())));
    tickers.removeOne(symbol);
}

void FinancialAnalysisApp::run_guarded(const char* action,
                                       const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        // Neither the key in force nor one typed but not saved may reach the stream.
        const auto typed = api_key_entry != nullptr
                               ? api_key_entry->text().trimmed().toStdString()
                               : std::string();
        const auto line = describe_failure(describe_failure(e.what(), api_key), typed);
        std::fprintf(stderr, "sorvelle: %s: %s\n", action, line.c_str());
    } catch (...) {
        std::fprintf(stderr, "sorvelle: %s: unknown failure\n", action);
    }
}

void FinancialAnalysisApp::show_box(BoxKind kind, const QString& text) {
    env.boxes->show(root.get(), kind, text);
}

}  // namespace sorvelle
