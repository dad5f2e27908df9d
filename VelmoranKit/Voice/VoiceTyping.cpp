#include "VelmoranKit/Voice/VoiceTyping.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace velmoran {

namespace {

using C = VoiceProblem::Case;
constexpr std::array<std::pair<C, std::string_view>, 11> names{{
    {C::microphoneDenied, "microphoneDenied"},
    {C::languageMissing, "languageMissing"},
    {C::languageUnheard, "languageUnheard"},
    {C::unsupported, "unsupported"},
    {C::interrupted, "interrupted"},
    {C::asleep, "asleep"},
    {C::tooLong, "tooLong"},
    {C::failed, "failed"},
    {C::noMicrophoneHere, "noMicrophoneHere"},
    {C::didNotOpen, "didNotOpen"},
    {C::left, "left"},
}};

}  // namespace

void to_json(nlohmann::json& json, const VoiceLanguage& language) { json = language.rawValue; }

void from_json(const nlohmann::json& json, VoiceLanguage& language) {
    language.rawValue = json.get<std::string>();
}

const char* VoiceProblem::what() const noexcept { return rawValue(case_).data(); }

std::string_view rawValue(VoiceProblem::Case problem) {
    for (auto& [c, name] : names)
        if (c == problem) return name;
    return "failed";
}

std::optional<VoiceProblem::Case> fromVoiceProblemRaw(std::string_view raw) {
    for (auto& [c, name] : names)
        if (name == raw) return c;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const VoiceProblem& problem) { json = std::string(rawValue(problem.kind())); }

void from_json(const nlohmann::json& json, VoiceProblem& problem) {
    auto c = fromVoiceProblemRaw(json.get<std::string>());
    if (!c) throw nlohmann::json::other_error::create(501, "unknown voice problem", &json);
    problem = VoiceProblem(*c);
}

}  // namespace velmoran
