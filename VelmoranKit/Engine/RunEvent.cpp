/*
 * Converts step states to and from their stored names, writes steps to JSON objects and reads them
 * back, and hashes a step. Both state conversions scan one table, so a name listed there reads and
 * writes alike. Reading fills a fresh step and assigns it only at the end, so a throw on any key
 * leaves the caller's step as it was. The hash folds in every field in a fixed order.
 */
#include "VelmoranKit/Engine/RunEvent.hpp"

#include <array>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

constexpr std::array<std::pair<RunStep::State, std::string_view>, 3> stateNames{{
    {RunStep::State::working, "working"},
    {RunStep::State::done, "done"},
    {RunStep::State::failed, "failed"},
}};

// An optional key: missing and null both read as absent; a value of another
// kind makes the step unreadable, as a required key would.
template <class T>
std::optional<T> optionalKey(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    return it->template get<T>();
}

std::optional<platform::Date> optionalDate(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    // A date is stored as a bare number, the secondsSince2001 value to_json writes; a string or
    // any other kind throws instead of reading as absent.
    if (!it->is_number())
        throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" is not a date",
                                                 &json);
    return platform::Date{it->get<double>()};
}

}  // namespace

std::string_view rawValue(RunStep::State state) {
    for (const auto& [s, name] : stateNames)
        if (s == state) return name;
    // All three enumerators are in the table, so this fallback is reached only by a value outside
    // the enum, such as one cast from an integer.
    return "working";
}

std::optional<RunStep::State> fromRunStepStateRaw(std::string_view raw) {
    for (const auto& [s, name] : stateNames)
        if (name == raw) return s;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const RunStep& step) {
    json = nlohmann::json::object();
    json["id"] = step.id;
    json["title"] = step.title;
    json["state"] = std::string(rawValue(step.state));
    if (step.parent) json["parent"] = *step.parent;
    if (step.detail) json["detail"] = *step.detail;
    if (step.started) json["started"] = step.started->secondsSince2001;
    if (step.ended) json["ended"] = step.ended->secondsSince2001;
}

void from_json(const nlohmann::json& json, RunStep& step) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "a step is not an object", &json);
    // Reading into a local and moving it at the end means a missing key or a wrong kind, which
    // throws from at() or get(), never leaves the step half filled.
    RunStep read;
    read.id = json.at("id").get<std::string>();
    read.title = json.at("title").get<std::string>();
    auto state = fromRunStepStateRaw(json.at("state").get<std::string>());
    if (!state)
        throw nlohmann::json::type_error::create(302, "unknown step state", &json);
    read.state = *state;
    read.parent = optionalKey<std::string>(json, "parent");
    read.detail = optionalKey<std::string>(json, "detail");
    read.started = optionalDate(json, "started");
    read.ended = optionalDate(json, "ended");
    step = std::move(read);
}

}  // namespace velmoran

std::size_t std::hash<velmoran::RunStep>::operator()(const velmoran::RunStep& step) const noexcept {
    std::size_t h = 0;
    // Each value is folded into h with a golden-ratio constant and shifts of h itself, so the
    // result depends on the order of the mix calls as well as on the values.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    std::hash<std::string> text;
    std::hash<double> number;
    mix(text(step.id));
    mix(text(step.title));
    mix(static_cast<std::size_t>(step.state));
    // An absent optional mixes a small constant of its own, 1 to 4, so an absent parent and an
    // absent detail do not fold in the same value.
    mix(step.parent ? text(*step.parent) : 1);
    mix(step.detail ? text(*step.detail) : 2);
    mix(step.started ? number(step.started->secondsSince2001) : 3);
    mix(step.ended ? number(step.ended->secondsSince2001) : 4);
    return h;
}
