/*
 * Maps command types to handlers and reads typed fields out of JSON commands. Every reader goes
 * through member(), which gives null for a non-object command or a missing key. Each reader then
 * checks the JSON type, so a value of another type is reported exactly like a missing one.
 */
#include "VelmoranHelper/Commands.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "Platform/Foundation/Json.hpp"

namespace velmoran::helper {

using nlohmann::json;

namespace {

// The key is copied into a std::string for the object's find. A command that is an array or a
// scalar has no members.
const json* member(const json& command, std::string_view key) {
    if (!command.is_object()) return nullptr;
    const auto& fields = command.get_ref<const json::object_t&>();
    const auto found = fields.find(std::string(key));
    return found == fields.end() ? nullptr : &found->second;
}

}  // namespace

void Commands::add(std::string type, Handler handler) {
    // A later add for the same type replaces the earlier handler.
    handlers_.insert_or_assign(std::move(type), std::move(handler));
}

// The transparent std::less<> comparator lets a string_view be looked up without building a
// std::string.
bool Commands::handles(std::string_view type) const { return handlers_.find(type) != handlers_.end(); }

void Commands::dispatch(const json& command) const {
    const json* type = member(command, "type");
    if (type == nullptr || !type->is_string()) return;
    const auto found = handlers_.find(type->get_ref<const json::string_t&>());
    // An empty std::function registered with add counts for handles() but is skipped here.
    if (found == handlers_.end() || !found->second) return;
    found->second(command);
}

std::optional<std::string> Commands::text(const json& command, std::string_view key) {
    const json* value = member(command, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> Commands::flag(const json& command, std::string_view key) {
    const json* value = member(command, key);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> Commands::integer(const json& command, std::string_view key) {
    const json* value = member(command, key);
    if (value == nullptr) return std::nullopt;
    switch (value->type()) {
    case json::value_t::number_integer:
        return value->get<std::int64_t>();
    // nlohmann stores non-negative integers as unsigned. A value above INT64_MAX, such as
    // 18446744073709551615, gives nullopt instead of wrapping.
    case json::value_t::number_unsigned: {
        const auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    case json::value_t::number_float: {
        const double d = value->get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> Commands::number(const json& command, std::string_view key) {
    const json* value = member(command, key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    // Integers are converted to double, so magnitudes above 2^53 may lose their lowest digits.
    return value->get<double>();
}

const json* Commands::object(const json& command, std::string_view key) {
    const json* value = member(command, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

std::optional<std::vector<std::string>> Commands::texts(const json& command, std::string_view key) {
    const json* value = member(command, key);
    if (value == nullptr || !value->is_array()) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(value->size());
    for (const auto& element : *value) {
        // A single non-string element rejects the whole array. An empty array gives an empty
        // vector, not nullopt.
        if (!element.is_string()) return std::nullopt;
        result.push_back(element.get<std::string>());
    }
    return result;
}

}  // namespace velmoran::helper
