#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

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

// The path segments of the four kinds, in the order of a pull.
inline constexpr const char* kind_segments[] = {"income-statement", "balance-sheet-statement",
                                                "key-metrics", "ratios"};

// The service as a key issued today meets it: every "/api/v3/" request is
// refused with the recorded 403, and the current form answers each kind with
// `answer(segment)`.
template <typename AnswerOf>
void serve_to_a_new_key(FakeService& service, AnswerOf answer) {
    service.answer_under("/api/v3/",
                         {403, recorded_answer("error-403-legacy-endpoint.json"), {}, {}});
    for (const char* segment : kind_segments) {
        service.answer(std::string("/stable/") + segment, answer(std::string(segment)));
    }
}

// ... answering with the recorded statements of AAPL.
inline void serve_recorded_statements(FakeService& service) {
    serve_to_a_new_key(service, [](const std::string& segment) {
        return FakeAnswer{200, recorded_answer("stable-" + segment + "-AAPL.json"), {}, {}};
    });
}

}  // namespace sorvelle::testing
