#pragma once
// The records the keyboard and its containing app exchange about voice
// typing, each stored as its JSON text in the shared defaults.
//
// Dates are seconds since 2001 as JSON numbers. Decoding is strict: every
// listed key is required (but a report's "problem" and an off status's
// "_0"), values must have their JSON type, raw values must be exact; a record
// that breaks a rule does not decode at all. A record whose date is not a
// finite number cannot be encoded.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Voice/VoiceRoute.hpp"
#include "VelmoranKit/Voice/VoiceText.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"

namespace velmoran {

// Which side of the channel a heartbeat belongs to.
enum class VoiceEnd { keyboard, app };
std::string_view rawValue(VoiceEnd end);
std::optional<VoiceEnd> fromVoiceEndRaw(std::string_view raw);

// The keyboard's order to the app's listening service.
struct VoiceCommand {
    enum class Kind { start, done, cancel };
    Kind kind = Kind::start;
    std::string id;
    VoiceLanguage language;
    platform::Date at;

    std::optional<std::string> encoded() const;
    static std::optional<VoiceCommand> decoded(std::string_view json);
    friend bool operator==(const VoiceCommand&, const VoiceCommand&) = default;
};
std::string_view rawValue(VoiceCommand::Kind kind);
std::optional<VoiceCommand::Kind> fromVoiceCommandKindRaw(std::string_view raw);

// The app's answer about one dictation.
struct VoiceReport {
    enum class Kind { listening, final, failed };
    std::string id;
    Kind kind = Kind::listening;
    std::string text;
    std::optional<VoiceProblem::Case> problem;
    platform::Date at;

    std::optional<std::string> encoded() const;
    static std::optional<VoiceReport> decoded(std::string_view json);
    friend bool operator==(const VoiceReport&, const VoiceReport&) = default;
};
std::string_view rawValue(VoiceReport::Kind kind);
std::optional<VoiceReport::Kind> fromVoiceReportKindRaw(std::string_view raw);

// The keyboard's request, left for the app when it sends the user there.
struct VoiceAsk {
    VoiceLanguage language;
    platform::Date at;
    VoiceRoute route = VoiceRoute::app;

    VoiceAsk() = default;
    VoiceAsk(VoiceLanguage language, VoiceRoute route, platform::Date at)
        : language(std::move(language)), at(at), route(route) {}
    std::optional<std::string> encoded() const;
    static std::optional<VoiceAsk> decoded(std::string_view json);
    friend bool operator==(const VoiceAsk&, const VoiceAsk&) = default;
};

// The keyboard's note to itself that voice is to begin when it is back.
struct VoiceWish {
    VoiceRoute route = VoiceRoute::app;
    platform::Date at;

    std::optional<std::string> encoded() const;
    static std::optional<VoiceWish> decoded(std::string_view json);
};

// The app's listening service as the keyboard sees it: never published,
// ready until a date, or off (with the problem that turned it off).
struct VoiceStatus {
    enum class Kind { never, ready, off };
    Kind kind = Kind::never;
    platform::Date until;                        // ready only
    std::optional<VoiceProblem::Case> problem;  // off only

    static VoiceStatus never() { return {}; }
    static VoiceStatus ready(platform::Date until) { return {Kind::ready, until, std::nullopt}; }
    static VoiceStatus off(std::optional<VoiceProblem::Case> problem = std::nullopt) {
        return {Kind::off, {}, problem};
    }

    std::optional<std::string> encoded() const;
    static std::optional<VoiceStatus> decoded(std::string_view json);
    friend bool operator==(const VoiceStatus& a, const VoiceStatus& b);
};

// nlohmann's forms of the records (they throw where decoding fails).
void to_json(nlohmann::json& json, const VoiceCommand& command);
void from_json(const nlohmann::json& json, VoiceCommand& command);
void to_json(nlohmann::json& json, const VoiceReport& report);
void from_json(const nlohmann::json& json, VoiceReport& report);
void to_json(nlohmann::json& json, const VoiceAsk& ask);
void from_json(const nlohmann::json& json, VoiceAsk& ask);
void to_json(nlohmann::json& json, const VoiceWish& wish);
void from_json(const nlohmann::json& json, VoiceWish& wish);
void to_json(nlohmann::json& json, const VoiceStatus& status);
void from_json(const nlohmann::json& json, VoiceStatus& status);


}  // namespace velmoran
