#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"

#include "Platform/Runtime/Task.hpp"

namespace velmoran {

ScriptedRecogniser::ScriptedRecogniser(Phrases phrases, std::shared_ptr<platform::Clock> clock)
    : phrases(std::move(phrases)),
      clock_(clock ? std::move(clock) : platform::Clock::system()),
      counters_(std::make_shared<Counters>()) {}

const ScriptedRecogniser::Phrases& ScriptedRecogniser::sample() {
    static const Phrases phrases{
        {VoiceLanguage("en-US"),
         {"Hi Sam,", "I'm running about ten minutes late.", "Could we move our three o'clock to four?"}},
        {VoiceLanguage("ko-KR"), {"안녕하세요,", "십 분 정도 늦을 것 같아요.", "세 시 회의를 네 시로 옮길 수 있을까요?"}},
    };
    return phrases;
}

int ScriptedRecogniser::heard() const {
    std::lock_guard lock(counters_->lock);
    return counters_->heard;
}

std::vector<VoiceLanguage> ScriptedRecogniser::languages() const {
    std::lock_guard lock(counters_->lock);
    return counters_->languages;
}

VoiceReadiness ScriptedRecogniser::readiness(const VoiceLanguage& language, std::stop_token token) {
    if (looksUpFor > platform::Clock::Duration::zero()) clock_->sleep(looksUpFor, token);
    auto it = ready.find(language);
    return it == ready.end() ? VoiceReadiness::ready : it->second;
}

void ScriptedRecogniser::prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                                 std::stop_token token) {
    if (progress) progress(0.4);
    if (!clock_->sleep(downloadTakes, token)) throw platform::Cancelled{};
    if (downloadFails) std::rethrow_exception(downloadFails);
    if (progress) progress(1.0);
    ready[language] = VoiceReadiness::ready;
    better.erase(language);
}

bool ScriptedRecogniser::hasBetter(const VoiceLanguage& language) { return better.count(language) > 0; }

void ScriptedRecogniser::keep(const std::vector<VoiceLanguage>& languages) { kept = languages; }

namespace {

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += parts[i];
    }
    return out;
}

}  // namespace

VoiceTranscriptStream ScriptedRecogniser::transcribe(VoiceAudioStream audio, const VoiceLanguage& language) {
    {
        std::lock_guard lock(counters_->lock);
        counters_->languages.push_back(language);
    }
    auto found = phrases.find(language);
    std::vector<std::string> script = found == phrases.end() ? std::vector<std::string>{} : found->second;
    std::exception_ptr fails = failure;

    auto [out, continuation] = platform::makeStream<VoiceTranscript>();
    auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
    // The reader stopping cancels the task, which stops reading the audio.
    continuation.onTermination([input] { input->cancel(); });
    std::weak_ptr<Counters> counters = counters_;
    tasks_.start([input, script, fails, counters, continuation = continuation](std::stop_token token) {
        // The recogniser going ends the transcription as the reader going would.
        std::stop_callback going(token, [&continuation] { continuation.abandon(); });
        std::size_t spoken = 0;
        std::exception_ptr broke;
        try {
            while (auto piece = input->next()) {
                if (auto c = counters.lock()) {
                    std::lock_guard lock(c->lock);
                    ++c->heard;
                }
                if (spoken < script.size()) {
                    ++spoken;
                    continuation.yield(VoiceTranscript(joined(script, spoken), false, joined(script, spoken - 1)));
                }
            }
        } catch (...) {
            broke = std::current_exception();
        }
        if (broke) {
            // The transcription's reader hears of it, once this thread's
            // catch has ended: the reader then frees the error it reads.
            continuation.fail(std::move(broke));
            return;
        }
        if (continuation.isCancelled()) return;
        if (fails) {
            continuation.fail(fails);
            return;
        }
        std::string all = joined(script, spoken);
        continuation.yield(VoiceTranscript(all, true, all));
        continuation.finish();
    });
    return std::move(out);
}

}  // namespace velmoran
