#pragma once
// What ties voice typing to the user's settings and the assistant engine:
// the translation setting, its languages and its place in the keyboard
// settings, and the translation of a dictated text through the run
// controller. VoiceTyping::follow installs them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Runtime/MainJob.hpp"

namespace velmoran {

class KeyboardSettings;
class RunController;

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

namespace VoiceExtras {

// The setting as JSON data under "voiceTranslation"; absent or unreadable
// reads as off, into "es". Writing a value that does not encode removes it.
VoiceTranslation voiceTranslation(const KeyboardSettings& settings);
void setVoiceTranslation(const KeyboardSettings& settings, const VoiceTranslation& value);

// A dictated text put into the language `to`: unchanged when both languages
// share a base, else the device's translation, else the run controller's
// engine's; nothing when neither gives one. Never fails.
platform::MainJob<std::optional<std::string>> translated(RunController& run, std::string text, std::string from,
                                                         std::string to);

}  // namespace VoiceExtras

}  // namespace velmoran
