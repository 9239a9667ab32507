#include "statements/column_widths.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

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

// Sets widths[first, last) each to clamp(level, whole, widest) of its column,
// at the highest level at which they add up to no more than `budget`; at
// level 0 they must.
void fill_to_level(std::vector<int>& widths, const std::vector<ColumnNeeds>& columns,
                   std::size_t first, std::size_t last, long long budget) {
    const auto width_at = [&](int level, std::size_t column) {
        return std::clamp(level, columns[column].whole, columns[column].widest);
    };
    const auto sum_at = [&](int level) {
        long long sum = 0;
        for (std::size_t column = first; column < last; ++column) {
            sum += width_at(level, column);
        }
        return sum;
    };
    int fits = 0;
    int highest = 0;
    for (std::size_t column = first; column < last; ++column) {
        highest = std::max(highest, columns[column].widest);
    }
    while (fits < highest) {
        const int level = fits + (highest - fits + 1) / 2;
        if (sum_at(level) <= budget) {
            fits = level;
        } else {
            highest = level - 1;
        }
    }
    for (std::size_t column = first; column < last; ++column) {
        widths[column] = width_at(fits, column);
    }
}

}  // namespace

TableNeeds measure_table(const TableFonts& fonts, int rows, int columns,
                         const std::function<const QString&(int row, int column)>& text) {
    TextWidths cell_widths(fonts.cells);
    TextWidths heading_widths(fonts.headings);
    TextWidths bold_heading_widths(fonts.bold_headings);

    TableNeeds needs;
    needs.rows = std::max(rows, 0);
    needs.columns.reserve(static_cast<std::size_t>(std::max(columns, 0)));
    needs.texts.reserve(needs.columns.capacity() * static_cast<std::size_t>(needs.rows + 1));
    for (int column = 0; column < columns; ++column) {
        const ColumnBounds bounds = column == 0 ? field_column : period_column;
        const QString& heading = text(-1, column);
        const int heading_needs =
            fonts.heading_margins + std::max(heading_widths.width(heading).pixels,
                                             bold_heading_widths.width(heading).pixels);
        needs.texts.push_back(heading_needs);
        int whole = heading_needs;
        int widest = heading_needs;
        for (int row = 0; row < needs.rows; ++row) {
            const TextWidth width = cell_widths.width(text(row, column));
            const int cell_needs = fonts.cell_margins + width.pixels;
            needs.texts.push_back(cell_needs);
            widest = std::max(widest, cell_needs);
            if (width.number) {
                whole = std::max(whole, cell_needs);
            }
        }
        const int whole_in_bounds = std::clamp(whole, bounds.least, bounds.most);
        needs.columns.push_back({whole_in_bounds, std::clamp(widest, bounds.least, bounds.most),
                                 std::min(whole, whole_in_bounds)});
    }
    return needs;
}

std::vector<int> fit_columns(const std::vector<ColumnNeeds>& columns, std::optional<int> room) {
    std::vector<int> widths;
    widths.reserve(columns.size());
    long long all_widest = 0;
    for (const auto& column : columns) {
        widths.push_back(column.widest);
        all_widest += column.widest;
    }
    if (columns.empty() || !room || all_widest <= *room) {
        return widths;
    }

    const ColumnNeeds& field = columns.front();
    const std::size_t periods = columns.size() - 1;
    std::size_t shown = 0;
    long long used = field.whole;
    while (shown < periods && used + columns[shown + 1].whole <= *room) {
        ++shown;
        used += columns[shown].whole;
    }
    long long all_whole = used;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        widths[column] = columns[column].whole;
        all_whole += column > shown ? columns[column].whole : 0;
    }
    if (shown < periods && all_whole - field.whole + field.least <= *room) {
        widths[0] = static_cast<int>(*room - (all_whole - field.whole));
        return widths;
    }
    if (shown == 0 && periods > 0) {
        // Not one period beside the field names: they give way to the newest.
        widths[0] = static_cast<int>(
            std::max<long long>(field.least, std::min<long long>(field.whole, *room - widths[1])));
        return widths;
    }

    // A heading wider than the room leaves none to spare.
    long long spare = std::max(0LL, *room - used);
    if (shown < periods) {
        // Enough of the next period in sight that the table visibly goes on.
        if (spare < next_period_in_sight && shown > 1) {
            spare += columns[shown].whole;
            used -= columns[shown].whole;
            --shown;
        }
        spare = std::max(0LL, spare - next_period_in_sight);
    }
    const auto field_grows =
        static_cast<int>(std::min<long long>(spare, field.widest - field.whole));
    widths[0] += field_grows;
    spare -= field_grows;
    fill_to_level(widths, columns, 1, shown + 1, used - field.whole + spare);
    if (shown < periods) {
        // Where the texts in sight leave the next period whole in sight too,
        // the periods in sight widen beyond them until just enough of it shows.
        long long left = *room;
        for (std::size_t column = 0; column <= shown; ++column) {
            left -= widths[column];
        }
        const long long wider = left - next_period_in_sight;
        if (left >= widths[shown + 1] && wider > 0) {
            const auto each = static_cast<std::size_t>(wider) / shown;
            const auto more = static_cast<std::size_t>(wider) % shown;
            for (std::size_t column = 1; column <= shown; ++column) {
                widths[column] += static_cast<int>(each + (column <= more ? 1 : 0));
            }
        }
    }
    return widths;
}

}  // namespace sorvelle
