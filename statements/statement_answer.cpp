#include "statements/statement_answer.h"

namespace sorvelle {

bool is_empty_answer(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::null:
            return true;
        case nlohmann::ordered_json::value_t::array:
        case nlohmann::ordered_json::value_t::object:
            return value.empty();
        case nlohmann::ordered_json::value_t::string:
            return value.get_ref<const std::string&>().empty();
        case nlohmann::ordered_json::value_t::boolean:
            return !value.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer:
            return value.get<std::int64_t>() == 0;
        case nlohmann::ordered_json::value_t::number_unsigned:
            return value.get<std::uint64_t>() == 0;
        case nlohmann::ordered_json::value_t::number_float:
            return value.get<double>() == 0.0;
        default:
            return false;
    }
}

bool is_legacy_refusal(long status, std::string_view body) {
    if (status != 403) {
        return false;
    }
    const auto value = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!value.is_object()) {
        return false;
    }
    const auto message = value.find("Error Message");
    return message != value.end() && message->is_string() &&
           message->get_ref<const std::string&>().starts_with("Legacy Endpoint");
}

}  // namespace sorvelle
