#pragma once
// The dictation language and the reasons voice stops or does not start:
// what voice typing shares with the recognisers and the helper.
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Locale.hpp"

namespace velmoran {

struct KeyboardLanguage;

// A dictation language by its code ("en-US", "ko-KR"), taken as given
// without checking; equal, ordered and hashed by that code.
struct VoiceLanguage {
    std::string rawValue;

    VoiceLanguage() = default;
    explicit VoiceLanguage(std::string code) : rawValue(std::move(code)) {}

    // The dictation language of a keyboard language: its likely language and
    // region ("en" gives "en-US", "ko" gives "ko-KR"), never a script.
    explicit VoiceLanguage(const KeyboardLanguage& keyboard);

    static VoiceLanguage english() { return VoiceLanguage("en-US"); }
    static VoiceLanguage korean() { return VoiceLanguage("ko-KR"); }
    // The dictation languages of typing languages the catalogue knows, in order.
    static std::vector<VoiceLanguage> typed(const std::vector<std::string>& codes);

    platform::Locale locale() const { return platform::Locale{rawValue}; }
    // The language's name in the interface language ("English" for "en-US",
    // "British English" for "en-GB"); the tag itself when there is none.
    std::string name() const;

    friend bool operator==(const VoiceLanguage&, const VoiceLanguage&) = default;
    friend auto operator<=>(const VoiceLanguage&, const VoiceLanguage&) = default;
};

void to_json(nlohmann::json& json, const VoiceLanguage& language);
void from_json(const nlohmann::json& json, VoiceLanguage& language);

// Why voice stopped or did not start. Also the error the recognisers throw.
class VoiceProblem : public std::exception {
public:
    enum class Case {
        microphoneDenied,
        languageMissing,
        languageUnheard,
        unsupported,
        interrupted,
        asleep,
        tooLong,
        failed,
        noMicrophoneHere,
        didNotOpen,
        left,
    };
    static constexpr std::array<Case, 11> allCases{
        Case::microphoneDenied, Case::languageMissing, Case::languageUnheard, Case::unsupported,
        Case::interrupted,      Case::asleep,          Case::tooLong,         Case::failed,
        Case::noMicrophoneHere, Case::didNotOpen,      Case::left};

    VoiceProblem(Case c = Case::failed) : case_(c) {}  // NOLINT: a case is a problem
    Case kind() const { return case_; }
    const char* what() const noexcept override;

    friend bool operator==(const VoiceProblem& a, const VoiceProblem& b) { return a.case_ == b.case_; }
    friend bool operator==(const VoiceProblem& a, Case b) { return a.case_ == b; }

private:
    Case case_;
};

// The raw value is the case name.
std::string_view rawValue(VoiceProblem::Case problem);
std::optional<VoiceProblem::Case> fromVoiceProblemRaw(std::string_view raw);
void to_json(nlohmann::json& json, const VoiceProblem& problem);
// Throws nlohmann::json::exception for anything but a known case name.
void from_json(const nlohmann::json& json, VoiceProblem& problem);

}  // namespace velmoran

template <>
struct std::hash<velmoran::VoiceLanguage> {
    std::size_t operator()(const velmoran::VoiceLanguage& language) const noexcept {
        return std::hash<std::string>{}(language.rawValue);
    }
};
