#pragma once
// The recogniser that runs on the device over the platform's speech
// analysis: per language a speech transcriber first and a dictation
// transcriber as the fallback, the asset inventory's status and locale
// reservations (given back by a rule when the platform's limit is reached),
// downloads with progress, and a live transcription of audio buffers
// converted to the analyzer's format.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Audio/SpeechAnalyzer.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class SpeechAnalyzerRecogniser : public VoiceRecogniser {
public:
    // Over `speech`, or over the process-wide SpeechAnalyzer::current() at
    // each call when none is given.
    explicit SpeechAnalyzerRecogniser(std::shared_ptr<platform::SpeechAnalyzer> speech = nullptr);

    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token token = {}) override;
    void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                 std::stop_token token = {}) override;
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) override;
    using VoiceRecogniser::transcribe;
    bool hasBetter(const VoiceLanguage& language) override;
    void keep(const std::vector<VoiceLanguage>& languages) override;

    // White space and line breaks off both ends.
    static std::string tidy(std::string_view text);

private:
    struct Ear {
        platform::TranscriberKind kind;
        std::string locale;  // BCP 47: the module's first selected locale
    };
    // The languages whose reserved locales may stay reserved; absent until
    // the first keep(), meaning every language.
    struct Wanted {
        std::mutex lock;
        std::optional<std::set<std::string>> languages;
        void set(std::set<std::string> codes);
        bool contains(const std::string& locale);
    };

    std::shared_ptr<platform::SpeechAnalyzer> speech() const;
    std::vector<Ear> ears(platform::SpeechAnalyzer& speech, const VoiceLanguage& language) const;
    bool isHere(platform::SpeechAnalyzer& speech, const Ear& ear) const;
    std::optional<Ear> here(platform::SpeechAnalyzer& speech, const std::vector<Ear>& ears);
    void hold(platform::SpeechAnalyzer& speech, const Ear& ear);
    bool hearsAny(platform::SpeechAnalyzer& speech) const;

    std::shared_ptr<platform::SpeechAnalyzer> speech_;
    std::shared_ptr<Wanted> wanted_ = std::make_shared<Wanted>();
    platform::TaskGroup tasks_;  // last: transcriptions go before what they use
};

}  // namespace velmoran
