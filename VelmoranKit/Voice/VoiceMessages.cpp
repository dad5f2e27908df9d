/*
 * Encodes and decodes the voice records as JSON text with nlohmann. Each from_json is built from
 * small readers (field, text, date, raw, problemOf) that throw type_error 302 at the first broken
 * rule. encoded() and decoded() wrap the pairs and turn any json exception into an empty optional.
 * Enum kinds travel as their names through fixed tables, and dates travel as plain numbers.
 */
#include "VelmoranKit/Voice/VoiceMessages.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "Platform/Foundation/Json.hpp"


namespace velmoran {

using nlohmann::json;

namespace {

// A value missing from the table is named by the table's first entry, so the encoders always have
// a string to write.
template <class E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [e, name] : table)
        if (e == value) return name;
    return table.front().second;
}

// An exact, case-sensitive match on the name: "Keyboard" or " app" give nothing.
template <class E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [e, name] : table)
        if (name == raw) return e;
    return std::nullopt;
}

constexpr std::array<std::pair<VoiceEnd, std::string_view>, 2> ends{
    {{VoiceEnd::keyboard, "keyboard"}, {VoiceEnd::app, "app"}}};
constexpr std::array<std::pair<VoiceCommand::Kind, std::string_view>, 3> commandKinds{
    {{VoiceCommand::Kind::start, "start"}, {VoiceCommand::Kind::done, "done"}, {VoiceCommand::Kind::cancel, "cancel"}}};
constexpr std::array<std::pair<VoiceReport::Kind, std::string_view>, 3> reportKinds{{
    {VoiceReport::Kind::listening, "listening"},
    {VoiceReport::Kind::final, "final"},
    {VoiceReport::Kind::failed, "failed"},
}};

// Every strict-decoding refusal ends here, as a type_error 302 carrying the key or rule and the
// offending value; decode catches it.
[[noreturn]] void refuse(const json& at, const char* what) {
    throw json::type_error::create(302, std::string("voice record: ") + what, &at);
}

// A missing key is refused whatever its value would have been; keys beyond the listed ones are
// never looked at, so extra keys pass.
const json& field(const json& object, const char* key) {
    if (!object.is_object()) refuse(object, "not an object");
    auto found = object.find(key);
    if (found == object.end()) refuse(object, key);
    return *found;
}

std::string text(const json& object, const char* key) {
    const json& value = field(object, key);
    if (!value.is_string()) refuse(value, key);
    return value.get<std::string>();
}

// Any JSON number is accepted and read as a double, so "at": 3 and "at": 3.0 give the same date; a
// string such as "3" is refused.
platform::Date date(const json& object, const char* key) {
    const json& value = field(object, key);
    if (!value.is_number()) refuse(value, key);
    return platform::Date{value.get<double>()};
}

json dateValue(platform::Date at) {
    // The encoder refuses what JSON cannot hold.
    if (!std::isfinite(at.secondsSince2001)) throw json::type_error::create(302, "voice record: date", nullptr);
    return at.secondsSince2001;
}

// The value must first be a string and then exactly one of the table's names.
template <class E, std::size_t N>
E raw(const json& object, const char* key, const std::array<std::pair<E, std::string_view>, N>& table) {
    const std::string value = text(object, key);
    if (auto e = valueOf(table, value)) return *e;
    refuse(object, key);
}

VoiceProblem::Case problemOf(const json& value) {
    if (!value.is_string()) refuse(value, "problem");
    if (auto c = fromVoiceProblemRaw(value.get<std::string>())) return *c;
    refuse(value, "problem");
}

// Besides a date that is not finite, nlohmann's dump throws on strings that are not valid UTF-8;
// either way the record yields no text.
template <class T>
std::optional<std::string> encode(const T& record) {
    try {
        return json(record).dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Parse errors and every refusal from the readers arrive as json exceptions, so a record decodes
// whole or not at all; fields set before a refusal are discarded with the partly filled record.
template <class T>
std::optional<T> decode(std::string_view text) {
    try {
        return json::parse(text).get<T>();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string_view rawValue(VoiceEnd end) { return nameOf(ends, end); }
std::optional<VoiceEnd> fromVoiceEndRaw(std::string_view raw) { return valueOf(ends, raw); }
std::string_view rawValue(VoiceCommand::Kind kind) { return nameOf(commandKinds, kind); }
std::optional<VoiceCommand::Kind> fromVoiceCommandKindRaw(std::string_view raw) { return valueOf(commandKinds, raw); }
std::string_view rawValue(VoiceReport::Kind kind) { return nameOf(reportKinds, kind); }
std::optional<VoiceReport::Kind> fromVoiceReportKindRaw(std::string_view raw) { return valueOf(reportKinds, raw); }

void to_json(json& out, const VoiceCommand& command) {
    // The keys are the ones from_json reads. The date passes through dateValue, so an infinite or
    // NaN date makes the whole encoding fail.
    out = json{{"kind", rawValue(command.kind)},
               {"id", command.id},
               {"language", command.language.rawValue},
               {"at", dateValue(command.at)}};
}

void from_json(const json& in, VoiceCommand& command) {
    command.kind = raw(in, "kind", commandKinds);
    command.id = text(in, "id");
    command.language = VoiceLanguage(text(in, "language"));
    command.at = date(in, "at");
}

void to_json(json& out, const VoiceReport& report) {
    out = json{{"id", report.id}, {"kind", rawValue(report.kind)}, {"text", report.text}, {"at", dateValue(report.at)}};
    // The problem key is left out when there is none; decoding treats an absent key and null
    // alike.
    if (report.problem) out["problem"] = std::string(rawValue(*report.problem));
}

void from_json(const json& in, VoiceReport& report) {
    report.id = text(in, "id");
    report.kind = raw(in, "kind", reportKinds);
    report.text = text(in, "text");
    report.at = date(in, "at");
    // Cleared first, so a report decoded into an existing value does not keep its earlier problem.
    report.problem.reset();
    if (auto found = in.find("problem"); found != in.end() && !found->is_null()) report.problem = problemOf(*found);
}

void to_json(json& out, const VoiceAsk& ask) {
    out = json{{"language", ask.language.rawValue}, {"at", dateValue(ask.at)}, {"route", rawValue(ask.route)}};
}

void from_json(const json& in, VoiceAsk& ask) {
    ask.language = VoiceLanguage(text(in, "language"));
    ask.at = date(in, "at");
    // The route is looked up among VoiceRoute's own names; an unknown one refuses the whole
    // object.
    auto route = fromVoiceRouteRaw(text(in, "route"));
    if (!route) refuse(in, "route");
    ask.route = *route;
}

void to_json(json& out, const VoiceWish& wish) {
    out = json{{"route", rawValue(wish.route)}, {"at", dateValue(wish.at)}};
}

void from_json(const json& in, VoiceWish& wish) {
    auto route = fromVoiceRouteRaw(text(in, "route"));
    if (!route) refuse(in, "route");
    wish.route = *route;
    wish.at = date(in, "at");
}

void to_json(json& out, const VoiceStatus& status) {
    // Each status is an object with one key naming its case and an object payload: {"never":{}},
    // {"ready":{"until":12.5}}, and {"off":{"_0":"tooLong"}} or {"off":{}} when off has no
    // problem.
    switch (status.kind) {
    case VoiceStatus::Kind::never:
        out = json{{"never", json::object()}};
        return;
    case VoiceStatus::Kind::ready:
        out = json{{"ready", json{{"until", dateValue(status.until)}}}};
        return;
    case VoiceStatus::Kind::off: {
        json payload = json::object();
        if (status.problem) payload["_0"] = std::string(rawValue(*status.problem));
        out = json{{"off", payload}};
        return;
    }
    }
}

void from_json(const json& in, VoiceStatus& status) {
    // An object with exactly one key whose payload is an object; an empty object, or one carrying
    // both "ready" and "off", is refused before any case name is read.
    if (!in.is_object() || in.size() != 1) refuse(in, "a status has exactly one case");
    const auto only = in.begin();
    const std::string& name = only.key();
    const json& payload = only.value();
    if (!payload.is_object()) refuse(payload, "status payload");
    if (name == "never") {
        status = VoiceStatus::never();
    } else if (name == "ready") {
        status = VoiceStatus::ready(date(payload, "until"));
    } else if (name == "off") {
        std::optional<VoiceProblem::Case> problem;
        if (auto found = payload.find("_0"); found != payload.end() && !found->is_null()) problem = problemOf(*found);
        status = VoiceStatus::off(problem);
    } else {
        refuse(in, "status case");
    }
}

bool operator==(const VoiceStatus& a, const VoiceStatus& b) {
    if (a.kind != b.kind) return false;
    // until counts only for ready and problem only for off; other fields are ignored, so two never
    // statuses compare equal whatever else they hold.
    if (a.kind == VoiceStatus::Kind::ready) return a.until == b.until;
    if (a.kind == VoiceStatus::Kind::off) return a.problem == b.problem;
    return true;
}

std::optional<std::string> VoiceCommand::encoded() const { return encode(*this); }
std::optional<VoiceCommand> VoiceCommand::decoded(std::string_view text) { return decode<VoiceCommand>(text); }
std::optional<std::string> VoiceReport::encoded() const { return encode(*this); }
std::optional<VoiceReport> VoiceReport::decoded(std::string_view text) { return decode<VoiceReport>(text); }
std::optional<std::string> VoiceAsk::encoded() const { return encode(*this); }
std::optional<VoiceAsk> VoiceAsk::decoded(std::string_view text) { return decode<VoiceAsk>(text); }
std::optional<std::string> VoiceWish::encoded() const { return encode(*this); }
std::optional<VoiceWish> VoiceWish::decoded(std::string_view text) { return decode<VoiceWish>(text); }
std::optional<std::string> VoiceStatus::encoded() const { return encode(*this); }
std::optional<VoiceStatus> VoiceStatus::decoded(std::string_view text) { return decode<VoiceStatus>(text); }


}  // namespace velmoran
