#include "statements/statement_table_model.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace sorvelle {

namespace {

QString to_qstring(const std::string& text) {
    return QString::fromUtf8(text.data(), text.size());
}

// Rounded up: a text a fraction of a pixel wider than its room is elided.
int text_width(const QFontMetricsF& metrics, const QString& text) {
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
}

// Shaping each of the thousands of cells of a pull costs more than all the
// rest of it. Numbers, dates and times are made of a few characters; when the
// font shows that every pair of them is exactly as wide as its two halves
// (no kerning among them), such a text is the sum of its characters.
constexpr char16_t number_characters[] = u"0123456789,.-: ";

class CellWidths {
public:
    explicit CellWidths(const QFont& font) : metrics(font) {
        static QHash<QString, std::optional<std::array<qreal, 128>>> known;
        const QString key = font.key();
        if (const auto found = known.constFind(key); found != known.constEnd()) {
            advances = *found;
            return;
        }
        std::array<qreal, 128> table{};
        bool additive = true;
        for (const char16_t a : std::u16string_view(number_characters)) {
            table[a] = metrics.horizontalAdvance(QChar(a));
        }
        for (const char16_t a : std::u16string_view(number_characters)) {
            for (const char16_t b : std::u16string_view(number_characters)) {
                const QChar pair[] = {QChar(a), QChar(b)};
                additive =
                    additive && metrics.horizontalAdvance(QString(pair, 2)) == table[a] + table[b];
            }
        }
        if (additive) {
            advances = table;
        }
        known.insert(key, advances);
    }

    int width(const QString& text) const {
        if (advances) {
            qreal sum = 0;
            bool simple = true;
            for (const QChar ch : text) {
                const char16_t c = ch.unicode();
                if (c >= 128 || (*advances)[c] == 0 ||
                    std::u16string_view(number_characters).find(c) == std::u16string_view::npos) {
                    simple = false;
                    break;
                }
                sum += (*advances)[c];
            }
            if (simple) {
                return static_cast<int>(std::ceil(sum));
            }
        }
        return text_width(metrics, text);
    }

private:
    QFontMetricsF metrics;
    std::optional<std::array<qreal, 128>> advances;
};

}  // namespace

StatementTableModel::StatementTableModel(const StatementTable& table, QObject* parent)
    : QAbstractTableModel(parent) {
    headings.append(to_qstring(table.heading));
    for (const auto& period : table.periods) {
        headings.append(to_qstring(period));
    }
    cells.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        QStringList texts;
        texts.reserve(headings.size());
        for (const auto& text : row) {
            texts.append(to_qstring(text));
        }
        cells.push_back(std::move(texts));
    }
}

int StatementTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cells.size());
}

int StatementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings.size());
}

QVariant StatementTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.parent().isValid() ||
        index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            const auto& row = cells[static_cast<std::size_t>(index.row())];
            return index.column() < row.size() ? row[index.column()] : QString();
        }
        case Qt::ToolTipRole:
            if (cut.contains({index.row(), index.column()})) {
                return data(index, Qt::DisplayRole);
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                           : Qt::AlignCenter);
        default:
            return {};
    }
}

QVariant StatementTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headings.size()) {
        return {};
    }
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && cut.contains({-1, section}))) {
        return headings[section];
    }
    return {};
}

void StatementTableModel::mark_cut(int row, int column) {
    cut.emplace(row, column);
}

void StatementTableModel::clear_cut() {
    cut.clear();
}

StatementTableView::StatementTableView(StatementTableModel* model, QWidget* parent)
    : QTableView(parent), table_model(model) {
    model->setParent(this);
    setModel(model);
    verticalHeader()->hide();
    // Rows as tall as a line of text, so that the four tables fit the window together.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    fit_columns();
}

// Measured once here, not per paint: a pull's tables can hold thousands of cells.
void StatementTableView::fit_columns() {
    const CellWidths cell_widths(font());
    QHeaderView* header = horizontalHeader();
    // A heading is drawn in bold while its column holds the selection.
    QFont heading_font = header->font();
    heading_font.setBold(true);
    const QFontMetricsF heading_metrics(header->font());
    const QFontMetricsF bold_heading_metrics(heading_font);
    // What the style draws around a text: the item margins and the grid line
    // in a cell, the section margins in a heading.
    const int cell_room =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
        (showGrid() ? 1 : 0);
    const int heading_room =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);

    table_model->clear_cut();
    const int rows = table_model->rowCount();
    for (int column = 0; column < table_model->columnCount(); ++column) {
        const int least = column == 0 ? field_width : period_width;
        const int most = column == 0 ? max_field_width : max_period_width;
        const QString heading = table_model->headerData(column, Qt::Horizontal).toString();
        const int heading_needs =
            heading_room + std::max(text_width(heading_metrics, heading),
                                    text_width(bold_heading_metrics, heading));
        if (heading_needs > most) {
            table_model->mark_cut(-1, column);
        }
        int needed = heading_needs;
        for (int row = 0; row < rows; ++row) {
            const QString text = table_model->index(row, column).data().toString();
            const int needs = cell_room + cell_widths.width(text);
            if (needs > most) {
                table_model->mark_cut(row, column);
            }
            needed = std::max(needed, needs);
        }
        setColumnWidth(column, std::clamp(needed, least, most));
    }
}

void StatementTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fit_columns();
    }
}

QSize StatementTableView::sizeHint() const {
    const int frame = 2 * frameWidth();
    const int width = horizontalHeader()->length() + frame;
    const int height = horizontalHeader()->sizeHint().height() +
                       visible_rows * verticalHeader()->defaultSectionSize() + frame;
    return {width, height};
}

}  // namespace sorvelle
