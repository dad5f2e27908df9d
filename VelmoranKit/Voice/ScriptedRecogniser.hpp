#pragma once
// A recogniser that hears one scripted phrase per audio buffer, answers
// readiness from a table, fakes model downloads with a wait and an optional
// failure, and counts what it was given. Set its tables before a run; the
// counters may be read at any time.
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class ScriptedRecogniser : public VoiceRecogniser {
public:
    using Phrases = std::map<VoiceLanguage, std::vector<std::string>>;

    explicit ScriptedRecogniser(Phrases phrases = {},
                                std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // Sample phrases in English and Korean.
    static const Phrases& sample();

    const Phrases phrases;
    std::map<VoiceLanguage, VoiceReadiness> ready;  // a missing language is ready
    std::exception_ptr failure;  // ends transcriptions started afterwards instead of the final transcript
    platform::Clock::Duration downloadTakes{0};
    platform::Clock::Duration looksUpFor{0};
    std::set<VoiceLanguage> better;
    std::vector<VoiceLanguage> kept;
    std::exception_ptr downloadFails;

    // Audio buffers received over all transcriptions.
    int heard() const;
    // The language of every transcription, in call order.
    std::vector<VoiceLanguage> languages() const;

    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token token = {}) override;
    void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                 std::stop_token token = {}) override;
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) override;
    using VoiceRecogniser::transcribe;
    bool hasBetter(const VoiceLanguage& language) override;
    void keep(const std::vector<VoiceLanguage>& languages) override;

private:
    struct Counters {
        std::mutex lock;
        int heard = 0;
        std::vector<VoiceLanguage> languages;
    };
    std::shared_ptr<platform::Clock> clock_;
    // Shared with running transcriptions, which hold it weakly: a
    // transcription outliving its recogniser goes on without counting.
    std::shared_ptr<Counters> counters_;
    platform::TaskGroup tasks_;  // last: transcriptions go first
};

}  // namespace velmoran
