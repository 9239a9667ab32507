#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace sorvelle {

// An answer that holds nothing to show: an empty array, object or text,
// null, false, or the number zero.
bool is_empty_answer(const nlohmann::ordered_json& value);

// The service's refusal of its retired "/api/v3/" resources: status 403 and a
// JSON object whose "Error Message" begins with "Legacy Endpoint".
bool is_legacy_refusal(long status, std::string_view body);

}  // namespace sorvelle
