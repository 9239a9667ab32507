#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

namespace sorvelle::bench {

// Sizes of a statement answer: records (periods) by members per record.
struct AnswerSize {
    std::size_t records;
    std::size_t members;
};

inline constexpr AnswerSize typical_answer{5, 40};
inline constexpr AnswerSize large_answer{40, 120};

// A statement answer shaped like the service's: every record starts with
// "date" and a few texts, the rest are numbers: large whole numbers for the
// statements, reals with many digits for metrics and ratios.
nlohmann::ordered_json make_answer(AnswerSize size, bool reals);

}  // namespace sorvelle::bench
