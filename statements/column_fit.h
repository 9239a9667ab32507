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
// periods, newest first, when its view shows `room` pixels of it, or
// std::nullopt while that isn't known.
//
// Any input is safe: a need or a room below zero counts as zero, a `widest`
// below `whole` as `whole`. Each column's needs are first held within its
// bounds (field_column, period_column). Then:
// - every column at its widest, if that fits or the room isn't known;
// - else every period with its numbers whole, if the field names can give way
//   for that down to their heading;
// - else as many periods as fit with their numbers whole, and at least one,
//   with `next_period_in_sight` pixels of the next in sight (one period fewer
//   where the room left is less): what room they leave goes first to the
//   field names, then to those periods' longer texts, the narrowest of those
//   first; where the next period would still show whole, the periods in
//   sight widen alike until only `next_period_in_sight` pixels of it show.
//   Where not even one period fits beside the field names, they give way to
//   it down to their heading.
// So each period is at least as wide as its numbers need (within its
// bounds): a period past the right edge is still there to scroll to, a cut
// number reads wrong.
std::vector<int> fit_columns(std::vector<ColumnNeeds> columns, std::optional<int> room);

}  // namespace sorvelle
