#pragma once
// The small enumerations the settings store keeps. Each case's raw text is its
// name; that text is what the store writes, and only those exact texts
// (case-sensitive) read back as a case.
#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

// How the space bar shows that it holds the rail.
enum class SpaceBarHint { none, mark };
// How keys that start a skill are marked.
enum class SkillKeyHint { dot, line, brighter, light, none };
// The font weight of key captions.
enum class KeyLabelWeight { light, regular, medium, semibold };
enum class HapticStrength { low, medium, high };
// Where the theme's tint washes the keyboard.
enum class KeyboardTintFill { bottom, top, full };
// Which recogniser voice typing uses: the Deepgram cloud service or the device's own.
enum class VoiceEngine { deepgram, iphone };
// What the voice panel shows while listening.
enum class VoiceLook { wave, words };
// How long voice typing waits through silence.
enum class VoiceSilence { threeSeconds, tenSeconds, halfMinute, never };
// How long a voice-typing session stays open.
enum class VoiceSession { fiveMinutes, fifteenMinutes, hour, untilOff };
// The named keyboard tints; their raw texts double as theme ids.
enum class KeyboardTint { system, red, orange, green, teal, blue, indigo, purple, pink, graphite };

namespace SpaceBarHints {
inline constexpr std::array<SpaceBarHint, 2> allCases{SpaceBarHint::none, SpaceBarHint::mark};
}
namespace SkillKeyHints {
inline constexpr std::array<SkillKeyHint, 5> allCases{SkillKeyHint::dot, SkillKeyHint::line, SkillKeyHint::brighter,
                                                      SkillKeyHint::light, SkillKeyHint::none};
}
namespace KeyLabelWeights {
inline constexpr std::array<KeyLabelWeight, 4> allCases{KeyLabelWeight::light, KeyLabelWeight::regular,
                                                        KeyLabelWeight::medium, KeyLabelWeight::semibold};
}
namespace HapticStrengths {
inline constexpr std::array<HapticStrength, 3> allCases{HapticStrength::low, HapticStrength::medium,
                                                        HapticStrength::high};
}
namespace KeyboardTintFills {
inline constexpr std::array<KeyboardTintFill, 3> allCases{KeyboardTintFill::bottom, KeyboardTintFill::top,
                                                          KeyboardTintFill::full};
}
namespace VoiceEngines {
inline constexpr std::array<VoiceEngine, 2> allCases{VoiceEngine::deepgram, VoiceEngine::iphone};
}
namespace VoiceLooks {
inline constexpr std::array<VoiceLook, 2> allCases{VoiceLook::wave, VoiceLook::words};
}
namespace VoiceSilences {
inline constexpr std::array<VoiceSilence, 4> allCases{VoiceSilence::threeSeconds, VoiceSilence::tenSeconds,
                                                      VoiceSilence::halfMinute, VoiceSilence::never};
}
namespace VoiceSessions {
inline constexpr std::array<VoiceSession, 4> allCases{VoiceSession::fiveMinutes, VoiceSession::fifteenMinutes,
                                                      VoiceSession::hour, VoiceSession::untilOff};
}
namespace KeyboardTints {
inline constexpr std::array<KeyboardTint, 10> allCases{
    KeyboardTint::system, KeyboardTint::red,    KeyboardTint::orange, KeyboardTint::green, KeyboardTint::teal,
    KeyboardTint::blue,   KeyboardTint::indigo, KeyboardTint::purple, KeyboardTint::pink,  KeyboardTint::graphite};
}

std::string_view rawValue(SpaceBarHint value);
std::string_view rawValue(SkillKeyHint value);
std::string_view rawValue(KeyLabelWeight value);
std::string_view rawValue(HapticStrength value);
std::string_view rawValue(KeyboardTintFill value);
std::string_view rawValue(VoiceEngine value);
std::string_view rawValue(VoiceLook value);
std::string_view rawValue(VoiceSilence value);
std::string_view rawValue(VoiceSession value);
std::string_view rawValue(KeyboardTint value);

std::optional<SpaceBarHint> fromSpaceBarHintRaw(std::string_view raw);
std::optional<SkillKeyHint> fromSkillKeyHintRaw(std::string_view raw);
std::optional<KeyLabelWeight> fromKeyLabelWeightRaw(std::string_view raw);
std::optional<HapticStrength> fromHapticStrengthRaw(std::string_view raw);
std::optional<KeyboardTintFill> fromKeyboardTintFillRaw(std::string_view raw);
std::optional<VoiceEngine> fromVoiceEngineRaw(std::string_view raw);
std::optional<VoiceLook> fromVoiceLookRaw(std::string_view raw);
std::optional<VoiceSilence> fromVoiceSilenceRaw(std::string_view raw);
std::optional<VoiceSession> fromVoiceSessionRaw(std::string_view raw);
std::optional<KeyboardTint> fromKeyboardTintRaw(std::string_view raw);

// How long each waits; nothing for no limit (never, untilOff).
std::optional<std::chrono::seconds> timeOf(VoiceSilence silence);
std::optional<std::chrono::seconds> timeOf(VoiceSession session);

// A tint's id is its raw text; its skill colour is the colour of the same
// raw text (system has none).
inline std::string_view id(KeyboardTint tint) { return rawValue(tint); }
std::optional<SkillColor> skillColor(KeyboardTint tint);

}  // namespace velmoran
