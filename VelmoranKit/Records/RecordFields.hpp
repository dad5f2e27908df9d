#pragma once
// Reading the kit's own record files strictly: a required key that is
// missing (or null) or of the wrong type refuses the whole record, as the
// platform's decoder does. Each failure is a nlohmann type error.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::RecordFields {

[[noreturn]] void refuse(const nlohmann::json& record, const std::string& why);
// The member under `key`; refuses a record that is not an object or lacks it.
const nlohmann::json& member(const nlohmann::json& record, const char* key);
std::string text(const nlohmann::json& record, const char* key);
std::int64_t integer(const nlohmann::json& record, const char* key);
bool flag(const nlohmann::json& record, const char* key);
// A JSON number of seconds since 2001.
platform::Date date(const nlohmann::json& record, const char* key);
// A UUID text in either case, given back in upper case as the platform
// writes it.
std::string uuid(const nlohmann::json& record, const char* key = "id");

}  // namespace velmoran::RecordFields
