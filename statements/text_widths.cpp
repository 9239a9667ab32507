#include "statements/text_widths.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "statements/text_room.h"

namespace sorvelle {

namespace {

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

struct TextWidth {
    int pixels = 0;  // rounded up: a text a fraction of a pixel wider than its room is elided
    bool number = false;
};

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

    TextWidth width(const QString& text) {
        qreal sum = 0;
        bool summed = true;
        int previous = -1;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            const int kind = c < 128 ? number_kind[c] : -1;
            if (kind < 0) {
                return {shaped_width(text), false};
            }
            summed = summed && (characters.usable >> kind & 1u) != 0 &&
                     (previous < 0 || (characters.unkerned[previous] >> kind & 1u) != 0);
            sum += characters.advance[kind];
            previous = kind;
        }
        return {summed ? static_cast<int>(std::ceil(sum)) : shaped_width(text), true};
    }

private:
    int shaped_width(const QString& text) {
        auto found = shaped.constFind(text);
        if (found == shaped.constEnd()) {
            found =
                shaped.insert(text, static_cast<int>(std::ceil(metrics.horizontalAdvance(text))));
        }
        return *found;
    }

    QFontMetricsF metrics;
    CharacterAdvances characters;
    QHash<QString, int> shaped;
};

}  // namespace

TableFonts table_fonts(const QTableView& view, QStyleOptionViewItem cell,
                       QStyleOptionHeader heading) {
    const QHeaderView* header = view.horizontalHeader();
    TableFonts fonts;
    fonts.cells = view.font();
    fonts.headings = header->font();
    fonts.bold_headings = header->font();
    fonts.bold_headings.setBold(true);
    // What the style keeps around a text is a cell's width less its room, in
    // any cell wider than what it keeps.
    const QRect wide(0, 0, 1000, 100);
    cell.rect = wide;
    heading.rect = wide;
    // QTableView draws a cell a grid line narrower than its column.
    fonts.cell_margins = wide.width() - text_room(cell, &view) + (view.showGrid() ? 1 : 0);
    fonts.heading_margins = wide.width() - text_room(heading, header);
    return fonts;
}

std::vector<ColumnNeeds> measure_table(
    const TableFonts& fonts, int rows, int columns,
    const std::function<const QString&(int column)>& heading,
    const std::function<const QString&(int row, int column)>& cell) {
    TextWidths cell_widths(fonts.cells);
    TextWidths heading_widths(fonts.headings);
    TextWidths bold_heading_widths(fonts.bold_headings);

    std::vector<ColumnNeeds> needs;
    needs.reserve(static_cast<std::size_t>(std::max(columns, 0)));
    for (int column = 0; column < columns; ++column) {
        const QString& column_heading = heading(column);
        ColumnNeeds column_needs;
        column_needs.whole =
            fonts.heading_margins + std::max(heading_widths.width(column_heading).pixels,
                                             bold_heading_widths.width(column_heading).pixels);
        column_needs.widest = column_needs.whole;
        for (int row = 0; row < rows; ++row) {
            const TextWidth width = cell_widths.width(cell(row, column));
            const int cell_needs = fonts.cell_margins + width.pixels;
            column_needs.widest = std::max(column_needs.widest, cell_needs);
            if (width.number) {
                column_needs.whole = std::max(column_needs.whole, cell_needs);
            }
        }
        needs.push_back(column_needs);
    }
    return needs;
}

}  // namespace sorvelle
