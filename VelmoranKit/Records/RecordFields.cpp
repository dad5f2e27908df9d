/*
 * Strict accessors for record JSON. Each goes through member, which refuses a non-object or a
 * missing or null key, then checks the value's type and throws through refuse on a mismatch. uuid
 * adds a layout check on top of text and upper-cases what it returns.
 */
#include "VelmoranKit/Records/RecordFields.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Json.hpp"

namespace velmoran::RecordFields {

void refuse(const nlohmann::json& record, const std::string& why) {
    // 302 is nlohmann's type-error id; the record goes along as the error's context.
    throw nlohmann::json::type_error::create(302, why, &record);
}

const nlohmann::json& member(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) refuse(record, "a record is an object");
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) refuse(record, std::string("missing ") + key);
    return *it;
}

std::string text(const nlohmann::json& record, const char* key) {
    const auto& value = member(record, key);
    if (!value.is_string()) refuse(record, std::string(key) + " is not a text");
    return value.get<std::string>();
}

std::int64_t integer(const nlohmann::json& record, const char* key) {
    const auto& value = member(record, key);
    if (!value.is_number_integer()) refuse(record, std::string(key) + " is not an integer");
    return value.get<std::int64_t>();
}

bool flag(const nlohmann::json& record, const char* key) {
    const auto& value = member(record, key);
    if (!value.is_boolean()) refuse(record, std::string(key) + " is not a flag");
    return value.get<bool>();
}

platform::Date date(const nlohmann::json& record, const char* key) {
    const auto& value = member(record, key);
    // Any JSON number is accepted, integer or floating, and read as double seconds.
    if (!value.is_number()) refuse(record, std::string(key) + " is not a number");
    return platform::Date{value.get<double>()};
}

std::string uuid(const nlohmann::json& record, const char* key) {
    std::string id = text(record, key);
    // Checks the 8-4-4-4-12 layout: dashes at 8, 13, 18 and 23 and hex digits everywhere else, so
    // braces or a missing dash fail.
    bool valid = id.size() == 36;
    for (std::size_t i = 0; valid && i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        valid = dash ? id[i] == '-' : std::isxdigit(static_cast<unsigned char>(id[i])) != 0;
    }
    if (!valid) refuse(record, std::string(key) + " is not a UUID");
    // Upper-casing after the check makes a lower-case and an upper-case id read back as the same
    // text.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

}  // namespace velmoran::RecordFields
