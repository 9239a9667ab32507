#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sorvelle::bench {

// The q-quantile of `values` (0 <= q <= 1), interpolated between the two
// nearest values.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

}  // namespace sorvelle::bench
