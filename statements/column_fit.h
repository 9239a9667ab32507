#pragma once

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

// Where a table has more periods than are in sight, at least this much of the
// next period's column shows at the view's right edge.
inline constexpr int next_period_in_sight = 20;

// What one column's texts need, margins included, in pixels.
struct ColumnNeeds {
    // The heading and the numbers, dates and times: texts made only of digits
    // and ",.-: T". The field names' heading is what they give way down to.
    int whole = 0;
    int widest = 0;  // every text
};

// The width of each column of a table, field names first and then its
// periods, newest first, in a view that shows `room` pixels of it, or
// std::nullopt while that isn't known. Any input is safe: a need or a room
// below zero counts as zero, a `widest` below `whole` as `whole`, and each
// column's needs count as held within its bounds (field_column,
// period_column).
//
// Where every column fits at its widest, or the room isn't known, each gets
// its widest. Otherwise:
// - no period is narrower than its `whole`: a period past the right edge is
//   still there to scroll to, a cut number reads wrong;
// - as many periods show whole as fit with `next_period_in_sight` pixels of
//   the next beside them, and at least one; the next never shows whole;
// - the field names are narrower than their `whole` only where that brings
//   every period into sight, or the newest beside them, and never narrower
//   than their heading;
// - what the periods in sight leave of the room goes to the field names'
//   longer texts first, then to those periods', the narrowest first.
std::vector<int> fit_columns(std::vector<ColumnNeeds> columns, std::optional<int> room);

}  // namespace sorvelle
