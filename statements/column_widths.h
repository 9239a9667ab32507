#pragma once

#include <QFont>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace sorvelle {

// Bounds of a column's width in pixels.
struct ColumnBounds {
    int least = 0;
    int most = 0;
};

// Column 0 of a table holds the field names, every further column one period.
inline constexpr ColumnBounds field_column = {200, 400};
inline constexpr ColumnBounds period_column = {100, 300};

// The fonts a table draws its texts in, and the room its style keeps around
// a text. A heading is drawn in bold while its column holds the selection,
// so a heading needs the wider of the two.
struct TableFonts {
    QFont cells;
    QFont headings;
    QFont bold_headings;
    int cell_margins = 0;
    int heading_margins = 0;
};

// What one column's texts need, margins included, within the column's bounds.
struct ColumnNeeds {
    // The heading and the numbers, dates and times: texts made only of digits
    // and ",.-: T". They are cut only where the room demands it.
    int whole = 0;
    int widest = 0;  // every text; at least `whole`
    // What the heading and the numbers need below the column's bounds. The
    // field names give way down to this, their heading whole, but only where
    // that brings every period of the table into sight with its numbers whole.
    int least = 0;
};

// The needs of a table's columns, and of each text on its own.
struct TableNeeds {
    int rows = 0;
    std::vector<ColumnNeeds> columns;
    // Column by column: the heading's need, then each row's.
    std::vector<int> texts;

    // With row -1, the heading's.
    int text(int row, int column) const {
        return texts[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows + 1) +
                     static_cast<std::size_t>(row + 1)];
    }
};

// Measures a table of `columns` columns of `rows` cells each, whose texts
// `text(row, column)` gives, with row -1 for a column's heading. Numbers,
// dates and times are summed from their characters' advances; any other text
// is shaped once however often it repeats.
TableNeeds measure_table(const TableFonts& fonts, int rows, int columns,
                         const std::function<const QString&(int row, int column)>& text);

// Where a table has more periods than are in sight, at least this much of the
// next period's column shows at the view's right edge.
inline constexpr int next_period_in_sight = 20;

// The width of each column when the table's view shows `room` pixels of it,
// or every column at its widest when the room isn't known yet:
// - every column at its widest, if that fits;
// - else every period with its numbers whole, if the field names can give way
//   for that down to their heading;
// - else as many periods as fit with their numbers whole, newest first, and
//   at least one, with `next_period_in_sight` pixels of the next in sight
//   (one period fewer where the room left is less): what room they leave
//   goes first to the field names, then to those periods' longer texts, the
//   narrowest of those first. Where not even one period fits beside the field
//   names, they give way to it down to their heading.
// Numbers are never cut to bring more periods into sight: a period past the
// right edge is still there to scroll to; a cut number reads wrong.
std::vector<int> fit_columns(const std::vector<ColumnNeeds>& columns, std::optional<int> room);

}  // namespace sorvelle
