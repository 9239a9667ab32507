/*
 * Builds repeatable JSON answers for the benchmarks, each number computed only from its record and
 * member indexes, so runs compare on equal input.
 */
#include "sample_answers.h"

#include <cstdio>
#include <string>

namespace sorvelle::bench {

nlohmann::ordered_json make_answer(AnswerSize size, bool reals) {
    auto answer = nlohmann::ordered_json::array();
    for (std::size_t r = 0; r < size.records; ++r) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        char date[16];
        std::snprintf(date, sizeof date, "%04zu-09-30", 2023 - r);
        record["date"] = date;
        record["symbol"] = "AAPL";
        record["reportedCurrency"] = "USD";
        record["period"] = "FY";
        // Starts at 4 because the texts above count towards size.members; the first number is
        // lineItem4.
        for (std::size_t m = record.size(); m < size.members; ++m) {
            const std::string name = "lineItem" + std::to_string(m);
            const auto seed = static_cast<long long>((r + 1) * 7919 + m * 104729);
            if (reals) {
                record[name] = static_cast<double>(seed % 100003) / 977.0 - 40.0;
            } else {
                // With r = 0 and m = 4 the seed 426835 gives 6836280505; values span -20 billion
                // to just under 380 billion.
                record[name] = (seed * 1'000'003LL) % 400'000'000'000LL - 20'000'000'000LL;
            }
        }
        answer.push_back(std::move(record));
    }
    return answer;
}

}  // namespace sorvelle::bench
