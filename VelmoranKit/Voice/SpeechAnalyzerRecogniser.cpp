#include "VelmoranKit/Voice/SpeechAnalyzerRecogniser.hpp"

#include <algorithm>
#include <condition_variable>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "Platform/Runtime/Task.hpp"
#include "VelmoranKit/Voice/VoiceConverter.hpp"

namespace velmoran {

using platform::AssetStatus;
using platform::SpeechAnalyzer;
using platform::TranscriberKind;

namespace {

std::string codeOf(const VoiceLanguage& language) {
    std::string code = platform::languageCode(language.rawValue);
    return code.empty() ? language.rawValue : code;
}

bool sameLocale(const std::string& a, const std::string& b) { return platform::bcp47(a) == platform::bcp47(b); }

}  // namespace

void SpeechAnalyzerRecogniser::Wanted::set(std::set<std::string> codes) {
    std::lock_guard guard(lock);
    languages = std::move(codes);
}

bool SpeechAnalyzerRecogniser::Wanted::contains(const std::string& locale) {
    std::lock_guard guard(lock);
    if (!languages) return true;
    return languages->count(platform::languageCode(locale)) > 0;
}

SpeechAnalyzerRecogniser::SpeechAnalyzerRecogniser(std::shared_ptr<SpeechAnalyzer> speech)
    : speech_(std::move(speech)) {}

std::shared_ptr<SpeechAnalyzer> SpeechAnalyzerRecogniser::speech() const {
    return speech_ ? speech_ : SpeechAnalyzer::current();
}

std::string SpeechAnalyzerRecogniser::tidy(std::string_view text) {
    return std::string(platform::trimWhitespaceAndNewlines(text));
}

std::vector<SpeechAnalyzerRecogniser::Ear> SpeechAnalyzerRecogniser::ears(SpeechAnalyzer& speech,
                                                                          const VoiceLanguage& language) const {
    std::vector<Ear> out;
    if (speech.speechTranscriberAvailable()) {
        if (auto locale = speech.supportedLocale(TranscriberKind::speech, language.rawValue))
            out.push_back({TranscriberKind::speech, *locale});
    }
    if (auto locale = speech.supportedLocale(TranscriberKind::dictation, language.rawValue))
        out.push_back({TranscriberKind::dictation, *locale});
    return out;
}

bool SpeechAnalyzerRecogniser::isHere(SpeechAnalyzer& speech, const Ear& ear) const {
    if (speech.status(ear.kind, ear.locale) == AssetStatus::installed) return true;
    if (ear.locale.empty()) return false;
    auto installed = speech.installedLocales(ear.kind);
    return std::any_of(installed.begin(), installed.end(),
                       [&](const std::string& locale) { return sameLocale(locale, ear.locale); });
}

std::optional<SpeechAnalyzerRecogniser::Ear> SpeechAnalyzerRecogniser::here(SpeechAnalyzer& speech,
                                                                           const std::vector<Ear>& ears) {
    for (auto& ear : ears)
        if (isHere(speech, ear)) return ear;
    // Assets on the device but not reserved by this process become usable
    // once reserved.
    for (auto& ear : ears) {
        if (speech.status(ear.kind, ear.locale) != AssetStatus::supported) continue;
        hold(speech, ear);
        if (speech.status(ear.kind, ear.locale) == AssetStatus::installed) return ear;
    }
    return std::nullopt;
}

void SpeechAnalyzerRecogniser::hold(SpeechAnalyzer& speech, const Ear& ear) {
    if (ear.locale.empty()) return;
    auto reserved = speech.reservedLocales();
    for (auto& locale : reserved)
        if (sameLocale(locale, ear.locale)) return;
    if (!reserved.empty() && reserved.size() >= speech.maximumReservedLocales()) {
        std::string giveBack = reserved.front();
        for (auto& locale : reserved) {
            if (!wanted_->contains(locale)) {
                giveBack = locale;
                break;
            }
        }
        speech.release(giveBack);
    }
    speech.reserve(ear.locale);
}

bool SpeechAnalyzerRecogniser::hearsAny(SpeechAnalyzer& speech) const {
    return speech.speechTranscriberAvailable() || !speech.dictationSupportedLocales().empty();
}

VoiceReadiness SpeechAnalyzerRecogniser::readiness(const VoiceLanguage& language, std::stop_token) {
    auto platform = speech();
    auto list = ears(*platform, language);
    if (here(*platform, list)) return VoiceReadiness::ready;
    for (auto& ear : list)
        if (platform->status(ear.kind, ear.locale) != AssetStatus::unsupported) return VoiceReadiness::needsDownload;
    return hearsAny(*platform) ? VoiceReadiness::unheard : VoiceReadiness::unsupported;
}

bool SpeechAnalyzerRecogniser::hasBetter(const VoiceLanguage& language) {
    auto platform = speech();
    auto list = ears(*platform, language);
    if (list.empty()) return false;
    if (isHere(*platform, list.front())) return false;
    if (!here(*platform, list)) return false;
    return platform->status(list.front().kind, list.front().locale) != AssetStatus::unsupported;
}

void SpeechAnalyzerRecogniser::prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                                       std::stop_token token) {
    auto platform = speech();
    auto list = ears(*platform, language);
    if (list.empty()) throw VoiceProblem(VoiceProblem::Case::unsupported);
    // The next way of hearing the language may still work; the first failure
    // is what the caller hears when none does.
    std::exception_ptr failure;
    const auto keepFirst = [&](const std::exception&) {
        if (!failure) failure = std::current_exception();
    };
    for (auto& ear : list) {
        if (platform->status(ear.kind, ear.locale) == AssetStatus::unsupported) continue;
        hold(*platform, ear);
        const auto asked =
            platform::catching([&] { return platform->installationRequest(ear.kind, ear.locale); }, keepFirst);
        if (!asked) continue;
        const std::shared_ptr<platform::AssetInstallationRequest> request = *asked;
        if (!request) {
            if (progress) progress(1.0);
            return;
        }
        request->observe([progress](double fraction) {
            if (progress) progress(fraction);
        });
        try {
            request->downloadAndInstall(token);
            request->observe(nullptr);
        } catch (...) {
            request->observe(nullptr);
            platform::handle(std::current_exception(), keepFirst);
            continue;
        }
        if (progress) progress(1.0);
        return;
    }
    if (failure) std::rethrow_exception(failure);
    throw VoiceProblem(VoiceProblem::Case::unsupported);
}

void SpeechAnalyzerRecogniser::keep(const std::vector<VoiceLanguage>& languages) {
    std::set<std::string> codes;
    for (auto& language : languages) codes.insert(codeOf(language));
    wanted_->set(std::move(codes));
    auto platform = speech();
    for (auto& locale : platform->reservedLocales())
        if (!wanted_->contains(locale)) platform->release(locale);
}

namespace {

// What the reading task leaves for the feeding task: the settled text, or
// the failure of the results.
struct Reading {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::string settled;
    std::exception_ptr error;

    void end(std::string text, std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex);
            finished = true;
            settled = std::move(text);
            error = std::move(failure);
        }
        done.notify_all();
    }
    std::string wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        if (error) std::rethrow_exception(error);
        return settled;
    }
};

}  // namespace

VoiceTranscriptStream SpeechAnalyzerRecogniser::transcribe(VoiceAudioStream audio, const VoiceLanguage& language) {
    auto [out, continuation] = platform::makeStream<VoiceTranscript>();
    auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
    auto platform = speech();

    // The recogniser outlives the task: its group waits for it.
    tasks_.start([self = this, platform, input, language, continuation = continuation](std::stop_token token) {
        // The reader stopping ends the reading of the audio at once; the
        // recogniser going ends the transcription the same way.
        std::stop_callback stopReading(continuation.stopToken(), [input] { input->cancel(); });
        std::stop_callback going(token, [&continuation] { continuation.abandon(); });
        // Failures are handed over outside the catch that caught them, so
        // the reader, not this thread, frees the error it reads.
        auto fail = [&](std::exception_ptr error) { continuation.fail(std::move(error)); };

        auto list = self->ears(*platform, language);
        if (list.empty()) return fail(std::make_exception_ptr(VoiceProblem(VoiceProblem::Case::unsupported)));
        auto ear = self->here(*platform, list);
        if (!ear) return fail(std::make_exception_ptr(VoiceProblem(VoiceProblem::Case::languageMissing)));
        auto format = platform->bestAudioFormat(ear->kind, ear->locale);
        if (!format) return fail(std::make_exception_ptr(VoiceProblem(VoiceProblem::Case::languageMissing)));
        self->hold(*platform, *ear);

        auto analyzer = platform->analyzer(ear->kind, ear->locale);
        try {
            analyzer->prepareToAnalyze(*format);
        } catch (...) {
            // Every failure here is expected and not fatal: the analyzer
            // sets itself up on the first buffer.
            platform::handle(std::current_exception(), [](const std::exception&) {});
        }
        auto [analyzerInput, feed] = platform::makeStream<platform::AnalyzerInput>();
        std::exception_ptr broke;
        try {
            analyzer->start(std::move(analyzerInput));
        } catch (...) {
            broke = std::current_exception();
        }
        if (broke) return fail(std::move(broke));

        auto reading = std::make_shared<Reading>();
        auto results = std::make_shared<platform::Stream<platform::SpeechResult>>(analyzer->results());
        auto reader = self->tasks_.start([results, reading, continuation](std::stop_token token) {
            std::stop_callback going(token, [&results] { results->cancel(); });
            std::string settled;
            try {
                while (auto result = results->next()) {
                    std::string shown;
                    if (result->isFinal) {
                        settled += result->text;
                        shown = settled;
                    } else {
                        shown = settled + result->text;
                    }
                    continuation.yield(VoiceTranscript(tidy(shown), false, tidy(settled)));
                }
            } catch (...) {
                reading->end({}, std::current_exception());
                return;
            }
            reading->end(std::move(settled), nullptr);
        });
        auto stopAnalysis = [&] {
            results->cancel();
            reader.cancel();
            analyzer->cancelAndFinishNow();
        };

        VoiceConverter converter(*format);
        try {
            while (auto piece = input->next()) {
                if (auto converted = converter.convert(piece->buffer())) feed.yield(std::move(converted));
            }
        } catch (...) {
            broke = std::current_exception();
        }
        feed.finish();
        if (broke) {
            fail(std::move(broke));
            stopAnalysis();
            return;
        }

        if (continuation.isCancelled()) {
            stopAnalysis();
            continuation.finish();
            return;
        }
        try {
            analyzer->finalizeAndFinishThroughEndOfInput();
        } catch (...) {
            broke = std::current_exception();
        }
        if (broke) {
            fail(std::move(broke));
            stopAnalysis();
            return;
        }
        try {
            std::string text = tidy(reading->wait());
            continuation.yield(VoiceTranscript(text, true, text));
            continuation.finish();
        } catch (...) {
            broke = std::current_exception();
        }
        if (broke) fail(std::move(broke));
    });
    return std::move(out);
}

}  // namespace velmoran
