#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "statements/statement_kinds.h"
#include "support/fake_service.h"

namespace sorvelle::testing {

// Answers of the real statement service, recorded byte for byte; see
// tests/data/service_answers/README.md.
inline std::string recorded_answer(const std::string& file) {
    const std::filesystem::path path = std::filesystem::path(SORVELLE_SERVICE_ANSWERS) / file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("no recorded answer " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The recorded statement of AAPL of the kind with path segment `segment`.
inline std::string recorded_statement(const std::string& segment) {
    return recorded_answer("stable-" + segment + "-AAPL.json");
}

// The recorded statement of AAPL of that kind once for each of `years` years
// from 2024 back, as a plan with a longer history answers.
inline std::string recorded_statement_for_years(const std::string& segment, int years) {
    const auto recorded = nlohmann::ordered_json::parse(recorded_statement(segment));
    auto records = nlohmann::ordered_json::array();
    for (int year = 2024; year > 2024 - years; --year) {
        auto record = recorded.at(0);
        record["date"] = std::to_string(year) + "-09-28";
        if (record.contains("fiscalYear")) {
            record["fiscalYear"] = std::to_string(year);
        }
        records.push_back(std::move(record));
    }
    return records.dump();
}

// The service as a key issued today meets it: every "/api/v3/" request is
// refused with the recorded 403, and the current form answers each kind with
// `answer(segment)`.
template <typename AnswerOf>
void serve_to_a_new_key(FakeService& service, AnswerOf answer) {
    service.answer_under("/api/v3/",
                         {403, recorded_answer("error-403-legacy-endpoint.json"), {}, {}});
    for (const auto& kind : statement_kinds) {
        service.answer(std::string("/stable/") + kind.path_segment,
                       answer(std::string(kind.path_segment)));
    }
}

// ... answering with the recorded statements of AAPL.
inline void serve_recorded_statements(FakeService& service) {
    serve_to_a_new_key(service, [](const std::string& segment) {
        return FakeAnswer{200, recorded_statement(segment), {}, {}};
    });
}

// The service as a key from before the current form meets it: each kind's
// recorded statement of AAPL on the "/api/v3/" form, one request a kind,
// after `delay_of(segment)`.
template <typename DelayOf>
void serve_recorded_statements_to_an_older_key(FakeService& service, DelayOf delay_of) {
    for (const auto& kind : statement_kinds) {
        const std::string segment = kind.path_segment;
        service.answer_under("/api/v3/" + segment,
                             {200, recorded_statement(segment), delay_of(segment), {}});
    }
}

}  // namespace sorvelle::testing
