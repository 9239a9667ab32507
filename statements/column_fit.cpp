#include "statements/column_fit.h"

#include <algorithm>
#include <cstddef>

namespace sorvelle {

namespace {

// A column's needs within its bounds, whatever they were.
ColumnNeeds within(const ColumnNeeds& needs, ColumnBounds bounds) {
    const int whole = std::clamp(needs.whole, bounds.least, bounds.most);
    return {whole, std::clamp(needs.widest, whole, bounds.most)};
}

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

// Where the period after widths[1, shown] would show whole in `room`, widens
// those alike until only `next_period_in_sight` pixels of it show.
void widen_until_next_period_is_cut(std::vector<int>& widths, std::size_t shown, long long room) {
    long long left = room;
    for (std::size_t column = 0; column <= shown; ++column) {
        left -= widths[column];
    }
    const long long wider = left - next_period_in_sight;
    if (shown == 0 || left < widths[shown + 1] || wider <= 0) {
        return;
    }
    const auto each = static_cast<std::size_t>(wider) / shown;
    const auto more = static_cast<std::size_t>(wider) % shown;
    for (std::size_t column = 1; column <= shown; ++column) {
        widths[column] += static_cast<int>(each + (column <= more ? 1 : 0));
    }
}

}  // namespace

std::vector<int> fit_columns(std::vector<ColumnNeeds> columns, std::optional<int> room) {
    if (columns.empty()) {
        return {};
    }
    // The field names give way down to their heading, within their bounds.
    const int field_least = std::clamp(columns.front().whole, 0, field_column.most);
    std::vector<int> widths;
    widths.reserve(columns.size());
    long long all_widest = 0;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        columns[column] = within(columns[column], column == 0 ? field_column : period_column);
        widths.push_back(columns[column].widest);
        all_widest += columns[column].widest;
    }
    if (!room || all_widest <= *room) {
        return widths;
    }
    const long long space = std::max(*room, 0);

    const ColumnNeeds& field = columns.front();
    const std::size_t periods = columns.size() - 1;
    std::size_t shown = 0;
    long long used = field.whole;
    while (shown < periods && used + columns[shown + 1].whole <= space) {
        ++shown;
        used += columns[shown].whole;
    }
    long long all_whole = used;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        widths[column] = columns[column].whole;
        all_whole += column > shown ? columns[column].whole : 0;
    }
    if (shown < periods && all_whole - field.whole + field_least <= space) {
        widths[0] = static_cast<int>(space - (all_whole - field.whole));
        return widths;
    }
    if (shown == 0 && periods > 0) {
        // Not one period beside the field names: they give way to the newest.
        widths[0] =
            static_cast<int>(std::clamp<long long>(space - widths[1], field_least, field.whole));
        return widths;
    }

    // A heading wider than the room leaves none to spare.
    long long spare = std::max(0LL, space - used);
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
        widen_until_next_period_is_cut(widths, shown, space);
    }
    return widths;
}

}  // namespace sorvelle
