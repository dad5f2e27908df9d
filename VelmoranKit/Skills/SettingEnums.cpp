/*
 * Turns each settings enumeration into the text the store writes and back, and derives timings and
 * a skill colour from some of them. Each `rawValue` indexes a name table by the enum's underlying
 * value. Each `from…Raw` walks that enum's allCases array and compares every case's `rawValue`
 * with the input, so both directions depend on the same tables. `timeOf` turns the voice choices
 * into durations, and `skillColor` reuses a tint's raw text as a colour name.
 */
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

namespace {

// This is a linear search, and the first case whose raw text equals `raw` byte for byte wins.
// There is no trimming or case-folding, so "Red" or " red" gives nothing.
template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& cases, std::string_view raw) {
    for (E value : cases) {
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}

// An index past the table, such as a value cast from an out-of-range integer, yields an empty view
// instead of reading beyond the array.
template <std::size_t N>
std::string_view nameAt(const std::array<std::string_view, N>& names, std::size_t index) {
    return index < N ? names[index] : std::string_view{};
}

// Each table lists raw texts in the enum's declaration order, and rawValue(v) reads position
// static_cast<size_t>(v). For example, SkillKeyHint::brighter is the third case, index 2, and
// gives "brighter". Adding or reordering a case without the same change here shifts every later
// name and changes what the store writes and reads.
constexpr std::array<std::string_view, 2> spaceBarHintRaw{"none", "mark"};
constexpr std::array<std::string_view, 5> skillKeyHintRaw{"dot", "line", "brighter", "light", "none"};
constexpr std::array<std::string_view, 4> keyLabelWeightRaw{"light", "regular", "medium", "semibold"};
constexpr std::array<std::string_view, 3> hapticStrengthRaw{"low", "medium", "high"};
constexpr std::array<std::string_view, 3> keyboardTintFillRaw{"bottom", "top", "full"};
constexpr std::array<std::string_view, 2> voiceEngineRaw{"deepgram", "iphone"};
constexpr std::array<std::string_view, 2> voiceLookRaw{"wave", "words"};
constexpr std::array<std::string_view, 4> voiceSilenceRaw{"threeSeconds", "tenSeconds", "halfMinute", "never"};
constexpr std::array<std::string_view, 4> voiceSessionRaw{"fiveMinutes", "fifteenMinutes", "hour", "untilOff"};
// These texts also serve as tint ids and are looked up as skill colour names in skillColor.
constexpr std::array<std::string_view, 10> keyboardTintRaw{"system", "red",    "orange", "green", "teal",
                                                           "blue",   "indigo", "purple", "pink",  "graphite"};

}  // namespace

std::string_view rawValue(SpaceBarHint v) { return nameAt(spaceBarHintRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(SkillKeyHint v) { return nameAt(skillKeyHintRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(KeyLabelWeight v) { return nameAt(keyLabelWeightRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(HapticStrength v) { return nameAt(hapticStrengthRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(KeyboardTintFill v) { return nameAt(keyboardTintFillRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(VoiceEngine v) { return nameAt(voiceEngineRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(VoiceLook v) { return nameAt(voiceLookRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(VoiceSilence v) { return nameAt(voiceSilenceRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(VoiceSession v) { return nameAt(voiceSessionRaw, static_cast<std::size_t>(v)); }
std::string_view rawValue(KeyboardTint v) { return nameAt(keyboardTintRaw, static_cast<std::size_t>(v)); }

// These decode through rawValue, so fromXRaw(rawValue(v)) returns v for every case as long as each
// table's texts are distinct.
std::optional<SpaceBarHint> fromSpaceBarHintRaw(std::string_view raw) { return fromRaw(SpaceBarHints::allCases, raw); }
std::optional<SkillKeyHint> fromSkillKeyHintRaw(std::string_view raw) { return fromRaw(SkillKeyHints::allCases, raw); }
std::optional<KeyLabelWeight> fromKeyLabelWeightRaw(std::string_view raw) {
    return fromRaw(KeyLabelWeights::allCases, raw);
}
std::optional<HapticStrength> fromHapticStrengthRaw(std::string_view raw) {
    return fromRaw(HapticStrengths::allCases, raw);
}
std::optional<KeyboardTintFill> fromKeyboardTintFillRaw(std::string_view raw) {
    return fromRaw(KeyboardTintFills::allCases, raw);
}
std::optional<VoiceEngine> fromVoiceEngineRaw(std::string_view raw) { return fromRaw(VoiceEngines::allCases, raw); }
std::optional<VoiceLook> fromVoiceLookRaw(std::string_view raw) { return fromRaw(VoiceLooks::allCases, raw); }
std::optional<VoiceSilence> fromVoiceSilenceRaw(std::string_view raw) { return fromRaw(VoiceSilences::allCases, raw); }
std::optional<VoiceSession> fromVoiceSessionRaw(std::string_view raw) { return fromRaw(VoiceSessions::allCases, raw); }
std::optional<KeyboardTint> fromKeyboardTintRaw(std::string_view raw) { return fromRaw(KeyboardTints::allCases, raw); }

// The switch names every case. The trailing nullopt is reached only by a value outside the enum's
// cases.
std::optional<std::chrono::seconds> timeOf(VoiceSilence silence) {
    switch (silence) {
        case VoiceSilence::threeSeconds: return std::chrono::seconds(3);
        case VoiceSilence::tenSeconds: return std::chrono::seconds(10);
        case VoiceSilence::halfMinute: return std::chrono::seconds(30);
        case VoiceSilence::never: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::chrono::seconds> timeOf(VoiceSession session) {
    switch (session) {
        // Values are in seconds: 5 × 60 = 300, 15 × 60 = 900, and 60 × 60 = 3600.
        case VoiceSession::fiveMinutes: return std::chrono::seconds(300);
        case VoiceSession::fifteenMinutes: return std::chrono::seconds(900);
        case VoiceSession::hour: return std::chrono::seconds(3600);
        case VoiceSession::untilOff: return std::nullopt;
    }
    return std::nullopt;
}

// For example, KeyboardTint::teal gives "teal", which is passed to fromSkillColorRaw. A tint whose
// text names no skill colour gives nothing.
std::optional<SkillColor> skillColor(KeyboardTint tint) { return fromSkillColorRaw(rawValue(tint)); }

}  // namespace velmoran
