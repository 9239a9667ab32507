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
#include <cstdint>
#include <iterator>
#include <optional>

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
// rest of it. Numbers, dates and times are made of a few characters; a text
// of them in which no neighbouring pair is kerned is as wide as the sum of its
// characters. The pairs are checked one by one, so that a font that kerns,
// say, "T." still sums its plain numbers.
constexpr char16_t number_characters[] = u"0123456789,.-: T";
constexpr int number_kinds = static_cast<int>(std::size(number_characters)) - 1;
static_assert(number_kinds <= 16, "one bit per pair in a 16-bit mask");

constexpr std::array<std::int8_t, 128> number_kind_table() {
    std::array<std::int8_t, 128> kinds{};
    kinds.fill(-1);
    for (int kind = 0; kind < number_kinds; ++kind) {
        kinds[number_characters[kind]] = static_cast<std::int8_t>(kind);
    }
    return kinds;
}
constexpr std::array<std::int8_t, 128> number_kind = number_kind_table();

struct CharacterAdvances {
    std::array<qreal, number_kinds> advance{};
    // Bit b of unkerned[a]: the pair a, b is as wide as a and b apart.
    std::array<std::uint16_t, number_kinds> unkerned{};
    std::uint16_t usable = 0;
};

CharacterAdvances measure_characters(const QFontMetricsF& metrics) {
    CharacterAdvances found;
    for (int a = 0; a < number_kinds; ++a) {
        found.advance[a] = metrics.horizontalAdvance(QString(QChar(number_characters[a])));
        if (found.advance[a] > 0) {
            found.usable |= static_cast<std::uint16_t>(1u << a);
        }
    }
    for (int a = 0; a < number_kinds; ++a) {
        for (int b = 0; b < number_kinds; ++b) {
            const QChar pair[] = {QChar(number_characters[a]), QChar(number_characters[b])};
            if (metrics.horizontalAdvance(QString(pair, 2)) ==
                found.advance[a] + found.advance[b]) {
                found.unkerned[a] |= static_cast<std::uint16_t>(1u << b);
            }
        }
    }
    return found;
}

// Widths of texts in one font: numbers by their characters, other texts
// shaped once each however often they repeat.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : metrics(font) {
        // Checking the pairs shapes a few hundred strings: once per font.
        static QHash<QString, CharacterAdvances> known;
        const QString key = font.key();
        auto found = known.constFind(key);
        if (found == known.constEnd()) {
            found = known.insert(key, measure_characters(metrics));
        }
        characters = *found;
    }

    int width(const QString& text) {
        if (const auto sum = sum_of_characters(text)) {
            return *sum;
        }
        auto found = shaped.constFind(text);
        if (found == shaped.constEnd()) {
            found = shaped.insert(text, text_width(metrics, text));
        }
        return *found;
    }

private:
    std::optional<int> sum_of_characters(const QString& text) const {
        qreal sum = 0;
        int previous = -1;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            const int kind = c < 128 ? number_kind[c] : -1;
            if (kind < 0 || (characters.usable >> kind & 1u) == 0 ||
                (previous >= 0 && (characters.unkerned[previous] >> kind & 1u) == 0)) {
                return std::nullopt;
            }
            sum += characters.advance[kind];
            previous = kind;
        }
        return static_cast<int>(std::ceil(sum));
    }

    QFontMetricsF metrics;
    CharacterAdvances characters;
    QHash<QString, int> shaped;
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
        case Qt::DisplayRole:
            return text(index.row(), index.column());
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

const QString& StatementTableModel::text(int row, int column) const {
    static const QString none;
    if (row < 0) {
        return column >= 0 && column < headings.size() ? headings[column] : none;
    }
    if (row >= rowCount() || column < 0) {
        return none;
    }
    const auto& texts = cells[static_cast<std::size_t>(row)];
    return column < texts.size() ? texts[column] : none;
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
    TextWidths cell_widths(font());
    QHeaderView* header = horizontalHeader();
    // A heading is drawn in bold while its column holds the selection.
    QFont bold_heading_font = header->font();
    bold_heading_font.setBold(true);
    TextWidths heading_widths(header->font());
    TextWidths bold_heading_widths(bold_heading_font);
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
        const QString& heading = table_model->text(-1, column);
        const int heading_needs = heading_room + std::max(heading_widths.width(heading),
                                                          bold_heading_widths.width(heading));
        if (heading_needs > most) {
            table_model->mark_cut(-1, column);
        }
        int needed = heading_needs;
        for (int row = 0; row < rows; ++row) {
            const int needs = cell_room + cell_widths.width(table_model->text(row, column));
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
