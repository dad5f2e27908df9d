#pragma once
// What ties voice typing to the user's settings and the assistant engine:
// the translation setting and its languages. The translation of a dictated
// text (RunController::translated), the handlers VoiceTyping::follow
// installs and VoiceTyping::listening are defined with it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

// Whether dictation is translated, from what it listens in (absent: the
// dictation's own language) and into what.
struct VoiceTranslation {
    bool on = false;
    std::optional<std::string> from;
    std::string to = "es";

    // The target languages offered, in order.
    static const std::vector<std::string>& languages();
    // The language's name in the interface language; the code itself when
    // there is none.
    static std::string name(std::string_view code);
    // The English name of the code's first two letters ("zh-Hant" is
    // Chinese); the code itself when there is none.
    static std::string englishName(std::string_view code);

    friend bool operator==(const VoiceTranslation&, const VoiceTranslation&) = default;
};

// "from" is left out when absent; "on" and "to" are required.
void to_json(nlohmann::json& json, const VoiceTranslation& translation);
void from_json(const nlohmann::json& json, VoiceTranslation& translation);

}  // namespace velmoran
