// The floor for the start-up measurement: Sorvelle's window, the same widgets
// built the same way, with none of the program behind it (no key file, no
// network library, no data). Whatever Sorvelle takes beyond this to show its
// first frame is its own.

#include <QApplication>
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
#include <memory>

namespace {

class OutputArea final : public QFrame {
public:
    using QFrame::QFrame;
    QSize sizeHint() const override {
        if (layout() == nullptr || layout()->isEmpty()) {
            return {950, 800};
        }
        return QFrame::sizeHint();
    }
    QSize minimumSizeHint() const override {
        if (layout() == nullptr || layout()->isEmpty()) {
            return {950, 800};
        }
        return QFrame::minimumSizeHint();
    }
};

QWidget* padded(QWidget* widget, int pad_x, int pad_y, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(pad_x, pad_y, pad_x, pad_y);
    layout->setSpacing(0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return cell;
}

int text_width(const QWidget* widget, int chars) {
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * chars;
}

int entry_width(const QLineEdit* entry, int chars) {
    const int frame = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry);
    const QMargins margins = entry->textMargins();
    return text_width(entry, chars) + 2 * frame + margins.left() + margins.right() + 4;
}

std::unique_ptr<QWidget> build_window() {
    auto root = std::make_unique<QWidget>();
    root->setWindowTitle(QStringLiteral("Sorvelle - Dig into some numbies"));
    root->resize(1400, 1000);

    auto* root_grid = new QGridLayout(root.get());
    root_grid->setContentsMargins(0, 0, 0, 0);
    root_grid->setSpacing(0);
    root_grid->setColumnStretch(2, 1);
    root_grid->setRowStretch(1, 1);

    auto* input_frame = new QFrame(root.get());
    root_grid->addWidget(input_frame, 0, 0, Qt::AlignHCenter);
    auto* grid = new QGridLayout(input_frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignTop);

    auto place = [&](QWidget* widget, int row, int column, int span, int pad_x, int pad_y) {
        grid->addWidget(padded(widget, pad_x, pad_y, input_frame), row, column, 1, span);
    };
    auto button = [&](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, root.get(), [] {});
        return b;
    };

    auto* heading = new QLabel(QStringLiteral("Populate Stock Tickers"));
    heading->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    place(heading, 0, 0, 2, 10, 10);
    place(button("S&P 500"), 1, 0, 1, 10, 5);

    auto* ticker_entry = new QLineEdit;
    ticker_entry->setFixedWidth(entry_width(ticker_entry, 15));
    place(ticker_entry, 2, 0, 1, 10, 10);
    place(button("Add Ticker to List"), 2, 1, 1, 10, 10);

    auto* ticker_listbox = new QListWidget;
    ticker_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    const QFontMetrics metrics(ticker_listbox->font());
    const int frame = 2 * ticker_listbox->frameWidth();
    ticker_listbox->setFixedSize(text_width(ticker_listbox, 50) + frame,
                                 metrics.lineSpacing() * 20 + frame);
    place(ticker_listbox, 3, 0, 2, 10, 10);

    place(button("Remove from List"), 4, 0, 1, 10, 10);
    place(button("Pull Financial Data"), 4, 1, 1, 10, 10);

    place(new QLabel(QStringLiteral("(get from %1) API Key:").arg(QStringLiteral(SORVELLE_SITE))),
          5, 0, 1, 10, 5);
    auto* api_key_entry = new QLineEdit;
    api_key_entry->setEchoMode(QLineEdit::Password);
    api_key_entry->setFixedWidth(entry_width(api_key_entry, 25));
    place(api_key_entry, 5, 1, 1, 10, 5);
    place(button("Save API Key"), 6, 0, 2, 0, 5);

    auto* output_frame = new OutputArea(root.get());
    auto* output_grid = new QGridLayout(output_frame);
    output_grid->setContentsMargins(0, 0, 0, 0);
    output_grid->setSpacing(0);
    root_grid->addWidget(output_frame, 0, 1);
    return root;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const auto root = build_window();
    root->show();
    return QApplication::exec();
}
