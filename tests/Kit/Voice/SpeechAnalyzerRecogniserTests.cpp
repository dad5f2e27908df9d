/*
 * Tests SpeechAnalyzerRecogniser against FakeSpeech, an in-memory platform::SpeechAnalyzer. The
 * fake answers support, status and installed-locale queries from maps. It records reservations,
 * releases, installation requests, the analyzer kinds it builds, the buffers read and the
 * cancellations. Its analysis yields all scripted results as soon as it starts, reads input on a
 * reader task, and finishes or fails only once that input ends. The tests cover how readiness
 * follows the assets, the choice between speech and dictation models, download progress and
 * failures, reservation limits, how transcripts grow from result segments, and cancellation when
 * the reader drops the stream.
 */
#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Audio/SpeechAnalyzer.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/SpeechAnalyzerRecogniser.hpp"

using namespace velmoran;
using namespace std::chrono_literals;
using platform::AnalyzerInput;
using platform::AssetStatus;
using platform::AudioFormat;
using platform::SpeechResult;
using platform::TranscriberKind;

namespace {

using Key = std::pair<TranscriberKind, std::string>;
constexpr auto speech = TranscriberKind::speech;
constexpr auto dictation = TranscriberKind::dictation;

// The platform as a table: what each kind supports and has installed, the
// asset statuses, the reservations, the downloads, and an analyzer that
// gives scripted results.
class FakeSpeech : public platform::SpeechAnalyzer {
public:
    // When false, the recogniser reports every language as unsupported.
    bool speechAvailable = true;
    // supportedLocale answers only exact matches of the ids listed here for a kind.
    std::map<TranscriberKind, std::set<std::string>> supported;
    // A kind and locale with no entry here reads as unsupported.
    std::map<Key, AssetStatus> statuses;
    std::map<TranscriberKind, std::vector<std::string>> installed;
    // Reservations in order. reserve() appends and release() removes every copy.
    std::vector<std::string> reserved;
    // The limit reported to the recogniser. reserve() never checks it, so staying within it is up
    // to the code under test.
    std::size_t maximum = 4;
    std::vector<std::string> released;
    // Per kind and locale, an error the installation request throws after it has reported 0.5
    // progress.
    std::map<Key, std::exception_ptr> downloadFails;
    // When true for a kind and locale, no installation request is given, as if nothing is left to
    // install.
    std::map<Key, bool> nothingToInstall;
    // Segments yielded all at once when an analysis starts, before any audio is read.
    std::vector<SpeechResult> results;
    // If set, the results stream fails with it at finalisation instead of finishing.
    std::exception_ptr resultsFail;
    std::vector<TranscriberKind> analysed;
    // These are atomics because the reader task writes them while the test thread polls and reads
    // them.
    std::atomic<int> cancelled{0};
    std::atomic<int> buffers{0};
    std::atomic<double> bufferRate{0};
    std::vector<int> requests;

    bool speechTranscriberAvailable() override { return speechAvailable; }
    std::optional<std::string> supportedLocale(TranscriberKind kind, std::string_view id) override {
        if (supported[kind].count(std::string(id))) return std::string(id);
        return std::nullopt;
    }
    std::vector<std::string> installedLocales(TranscriberKind kind) override { return installed[kind]; }
    std::vector<std::string> dictationSupportedLocales() override {
        return {supported[dictation].begin(), supported[dictation].end()};
    }
    AssetStatus status(TranscriberKind kind, const std::string& locale) override {
        auto it = statuses.find({kind, locale});
        return it == statuses.end() ? AssetStatus::unsupported : it->second;
    }
    std::vector<std::string> reservedLocales() override { return reserved; }
    std::size_t maximumReservedLocales() override { return maximum; }
    // Always succeeds and appends, even past the limit or for a locale already reserved.
    bool reserve(const std::string& locale) override {
        reserved.push_back(locale);
        return true;
    }
    bool release(const std::string& locale) override {
        released.push_back(locale);
        reserved.erase(std::remove(reserved.begin(), reserved.end(), locale), reserved.end());
        return true;
    }

    class Request : public platform::AssetInstallationRequest {
    public:
        std::function<void(double)> fn;
        std::exception_ptr fails;
        void observe(std::function<void(double)> f) override { fn = std::move(f); }
        // Reports 0.5 if an observer was set, then throws the scripted failure, if any. The stop
        // token is not consulted.
        void downloadAndInstall(std::stop_token) override {
            if (fn) fn(0.5);
            if (fails) std::rethrow_exception(fails);
        }
    };
    std::shared_ptr<platform::AssetInstallationRequest> installationRequest(TranscriberKind kind,
                                                                            const std::string& locale) override {
        // Every request is recorded, including those answered with nullptr.
        requests.push_back(static_cast<int>(kind));
        if (nothingToInstall[{kind, locale}]) return nullptr;
        auto request = std::make_shared<Request>();
        request->fails = downloadFails[{kind, locale}];
        return request;
    }

    std::optional<AudioFormat> bestAudioFormat(TranscriberKind, const std::string&) override {
        // Always 16 kHz mono, so 48 kHz stereo input has to be converted before it reaches the
        // analysis.
        return AudioFormat::standard(16000, 1);
    }

    class Analysis : public platform::SpeechAnalysis {
    public:
        FakeSpeech& owner;
        platform::Continuation<SpeechResult> out;
        platform::Stream<SpeechResult> stream;
        platform::Task reader;
        platform::TaskGroup readers;  // last: joined before the rest goes
        Analysis(FakeSpeech& o, std::pair<platform::Stream<SpeechResult>, platform::Continuation<SpeechResult>> p)
            : owner(o), out(std::move(p.second)), stream(std::move(p.first)) {}
        // Always throws. Transcripts in these tests still arrive, so a failure here does not stop
        // transcription.
        void prepareToAnalyze(const AudioFormat&) override { throw std::runtime_error("ignored"); }
        void start(platform::Stream<AnalyzerInput> input) override {
            for (auto& r : owner.results) out.yield(r);
            // The input is moved into a shared pointer so that the copyable lambda can own it
            // beyond start().
            auto in = std::make_shared<platform::Stream<AnalyzerInput>>(std::move(input));
            FakeSpeech* o = &owner;
            // Counts each buffer and keeps the sample rate of the last one seen.
            reader = readers.start([in, o](std::stop_token) {
                while (auto b = in->next()) {
                    ++o->buffers;
                    o->bufferRate = (*b)->format().sampleRate;
                }
            });
        }
        platform::Stream<SpeechResult> results() override { return std::move(stream); }
        void finalizeAndFinishThroughEndOfInput() override {
            // Joining the reader first means every buffer is counted before the results stream
            // ends.
            reader.wait();
            if (owner.resultsFail)
                out.fail(owner.resultsFail);
            else
                out.finish();
        }
        // Finishes without an error, and counts the call so the test can see a cancellation
        // happened.
        void cancelAndFinishNow() override {
            ++owner.cancelled;
            out.finish();
        }
    };
    std::shared_ptr<platform::SpeechAnalysis> analyzer(TranscriberKind kind, const std::string&) override {
        analysed.push_back(kind);
        return std::make_shared<Analysis>(*this, platform::makeStream<SpeechResult>());
    }
};

const VoiceLanguage usEnglish("en-US");

// Both kinds know en-US; which are installed is up to each test.
std::shared_ptr<FakeSpeech> english(AssetStatus speechStatus, AssetStatus dictationStatus) {
    auto fake = std::make_shared<FakeSpeech>();
    fake->supported[speech] = {"en-US"};
    fake->supported[dictation] = {"en-US"};
    fake->statuses[{speech, "en-US"}] = speechStatus;
    fake->statuses[{dictation, "en-US"}] = dictationStatus;
    return fake;
}

// Each piece is 4800 stereo frames at the given rate, which is 0.1 s at 48 kHz. The stream is
// finished before it is returned.
VoiceAudioStream audio(int pieces, double rate = 48000) {
    auto [stream, feed] = platform::makeStream<VoiceAudio>();
    for (int i = 0; i < pieces; ++i) {
        auto buffer = platform::AudioBuffer::make(AudioFormat::standard(rate, 2), 4800);
        buffer->setFrameLength(4800);
        feed.yield(VoiceAudio(buffer));
    }
    feed.finish();
    return std::move(stream);
}

}  // namespace

TEST(SpeechAnalyzerRecogniser, ReadinessFollowsTheAssets) {
    EXPECT_EQ(SpeechAnalyzerRecogniser(english(AssetStatus::installed, AssetStatus::unsupported)).readiness(usEnglish),
              VoiceReadiness::ready);
    // An asset still downloading needs a download, while an unsupported one is unheard.
    EXPECT_EQ(SpeechAnalyzerRecogniser(english(AssetStatus::downloading, AssetStatus::unsupported)).readiness(usEnglish),
              VoiceReadiness::needsDownload);
    EXPECT_EQ(SpeechAnalyzerRecogniser(english(AssetStatus::unsupported, AssetStatus::unsupported)).readiness(usEnglish),
              VoiceReadiness::unheard);
    auto nothing = std::make_shared<FakeSpeech>();
    nothing->speechAvailable = false;
    // With no speech transcriber, readiness is unsupported whatever the assets say.
    EXPECT_EQ(SpeechAnalyzerRecogniser(nothing).readiness(usEnglish), VoiceReadiness::unsupported);
    // The machine's own analyzer: nothing at all.
    EXPECT_EQ(SpeechAnalyzerRecogniser(std::make_shared<platform::MachineSpeechAnalyzer>()).readiness(usEnglish),
              VoiceReadiness::unsupported);

    // Installed locales count even when the status says otherwise.
    auto listed = english(AssetStatus::downloading, AssetStatus::unsupported);
    // Being listed as installed wins over the downloading status.
    listed->installed[speech] = {"en-US"};
    EXPECT_EQ(SpeechAnalyzerRecogniser(listed).readiness(usEnglish), VoiceReadiness::ready);
}

TEST(SpeechAnalyzerRecogniser, DictationServesWhileTheSpeechModelIsMissing) {
    // The speech model is only supported, but dictation is installed, so the language is ready. A
    // better model is reported, and the dictation analyzer is the one built.
    auto fake = english(AssetStatus::supported, AssetStatus::installed);
    SpeechAnalyzerRecogniser recogniser(fake);
    EXPECT_EQ(recogniser.readiness(usEnglish), VoiceReadiness::ready);
    EXPECT_TRUE(recogniser.hasBetter(usEnglish));
    recogniser.transcribe(audio(1), usEnglish).collect();
    EXPECT_EQ(fake->analysed, std::vector{dictation});

    auto both = english(AssetStatus::installed, AssetStatus::installed);
    SpeechAnalyzerRecogniser first(both);
    // With both installed, the speech model is used and no better model is reported.
    EXPECT_FALSE(first.hasBetter(usEnglish));
    first.transcribe(audio(1), usEnglish).collect();
    EXPECT_EQ(both->analysed, std::vector{speech});
}

TEST(SpeechAnalyzerRecogniser, PrepareDownloadsWithProgressAndKeepsTheFirstFailure) {
    auto fake = english(AssetStatus::installed, AssetStatus::unsupported);
    // With speech already installed and nothing to install, prepare reports only the final 1.0.
    fake->nothingToInstall[{speech, "en-US"}] = true;
    std::vector<double> seen;
    SpeechAnalyzerRecogniser(fake).prepare(usEnglish, [&](double f) { seen.push_back(f); });
    EXPECT_EQ(seen, std::vector{1.0});

    auto second = english(AssetStatus::supported, AssetStatus::supported);
    second->downloadFails[{speech, "en-US"}] = std::make_exception_ptr(std::runtime_error("first"));
    seen.clear();
    // One 0.5 comes from each kind's request, then 1.0. The speech failure does not make prepare
    // throw, because the dictation download succeeded.
    SpeechAnalyzerRecogniser(second).prepare(usEnglish, [&](double f) { seen.push_back(f); });
    EXPECT_EQ(seen, (std::vector{0.5, 0.5, 1.0}));

    second->downloadFails[{dictation, "en-US"}] = std::make_exception_ptr(std::logic_error("second"));
    try {
        // When both downloads fail, the speech error ("first") is the one thrown, not the
        // dictation logic_error.
        SpeechAnalyzerRecogniser(second).prepare(usEnglish, nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }

    // A platform that supports nothing makes prepare throw a VoiceProblem.
    EXPECT_THROW(SpeechAnalyzerRecogniser(std::make_shared<FakeSpeech>()).prepare(usEnglish, nullptr), VoiceProblem);
}

TEST(SpeechAnalyzerRecogniser, ReservationsGiveBackWhatIsNotWanted) {
    auto fake = english(AssetStatus::supported, AssetStatus::unsupported);
    // Two locales are already reserved at a limit of two, so reserving en-US needs one released
    // first.
    fake->maximum = 2;
    fake->reserved = {"fr-FR", "de-DE"};
    SpeechAnalyzerRecogniser recogniser(fake);
    recogniser.readiness(usEnglish);  // reserves on the way to "supported" assets
    // The first-listed fr-FR is released, and en-US is appended after de-DE.
    EXPECT_EQ(fake->released, std::vector<std::string>{"fr-FR"});
    EXPECT_EQ(fake->reserved, (std::vector<std::string>{"de-DE", "en-US"}));

    // Already reserved: nothing changes.
    recogniser.readiness(usEnglish);
    EXPECT_EQ(fake->released.size(), 1u);

    // keep() lets go of every language not kept; after it, the limit gives
    // back an unwanted locale first.
    fake->reserved = {"fr-FR", "en-GB", "de-DE"};
    fake->released.clear();
    recogniser.keep({VoiceLanguage("en-US")});
    // en-GB is not among those released here.
    EXPECT_EQ(fake->released, (std::vector<std::string>{"fr-FR", "de-DE"}));
    fake->reserved = {"en-GB", "ko-KR"};
    fake->released.clear();
    recogniser.readiness(usEnglish);
    // This time, with en-GB listed first, ko-KR is the one released.
    EXPECT_EQ(fake->released, std::vector<std::string>{"ko-KR"});
    recogniser.keep({});
    // keep() with no languages releases everything still reserved.
    EXPECT_TRUE(fake->reserved.empty());
}

TEST(SpeechAnalyzerRecogniser, TranscriptsGrowFromSegmentsAndEndFinal) {
    auto fake = english(AssetStatus::installed, AssetStatus::unsupported);
    // Trace: "Hello" is final and gives Hello. The volatile " wor" is appended after it while the
    // finalised part stays Hello. The final " world.  " replaces the volatile part and has its
    // trailing spaces dropped. The end of the stream repeats the text as final.
    fake->results = {{"Hello", true}, {" wor", false}, {" world.  ", true}};
    auto out = SpeechAnalyzerRecogniser(fake).transcribe(audio(3), usEnglish).collect();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], VoiceTranscript("Hello", false, "Hello"));
    EXPECT_EQ(out[1], VoiceTranscript("Hello wor", false, "Hello"));
    EXPECT_EQ(out[2], VoiceTranscript("Hello world.", false, "Hello world."));
    EXPECT_EQ(out[3], VoiceTranscript("Hello world.", true, "Hello world."));
    // Converted to the analyzer's 16 kHz: 3 x 4800 frames at 48 kHz is about 4800.
    EXPECT_EQ(fake->bufferRate.load(), 16000);
    // Three pieces in give three converted buffers out.
    EXPECT_EQ(fake->buffers.load(), 3);

    fake->results = {{"Hello", true}, {"world", true}};
    // Segments are joined exactly as given, with no space added between them.
    EXPECT_EQ(SpeechAnalyzerRecogniser(fake).transcribe(audio(1), usEnglish).collect().back().text, "Helloworld");
    fake->results = {};
    // No audio and no results give just an empty final.
    EXPECT_EQ(SpeechAnalyzerRecogniser(fake).transcribe(audio(0), usEnglish).collect(),
              std::vector{VoiceTranscript("", true)});
}

TEST(SpeechAnalyzerRecogniser, FailuresEndTheStream) {
    auto fake = english(AssetStatus::installed, AssetStatus::unsupported);
    fake->results = {{"Hi", false}};
    fake->resultsFail = std::make_exception_ptr(std::runtime_error("results"));
    // The stream is read while the recogniser is still alive.
    SpeechAnalyzerRecogniser recogniser(fake);  // its transcriptions live no longer than it
    auto stream = recogniser.transcribe(audio(1), usEnglish);
    EXPECT_EQ(stream.next()->text, "Hi");
    // The partial comes first, then the analyzer's failure is rethrown to the reader as its own
    // runtime_error.
    EXPECT_THROW(stream.next(), std::runtime_error);

    auto missing = english(AssetStatus::downloading, AssetStatus::unsupported);
    // A model that is still downloading, or a platform with nothing, makes the transcription throw
    // a VoiceProblem.
    EXPECT_THROW(SpeechAnalyzerRecogniser(missing).transcribe(audio(1), usEnglish).collect(), VoiceProblem);
    EXPECT_THROW(SpeechAnalyzerRecogniser(std::make_shared<FakeSpeech>()).transcribe(audio(1), usEnglish).collect(),
                 VoiceProblem);
}

TEST(SpeechAnalyzerRecogniser, StoppingTheReaderCancelsWithoutAFinal) {
    auto fake = english(AssetStatus::installed, AssetStatus::unsupported);
    fake->results = {{"Hel", false}};
    // The input is never finished, so only cancellation can end this analysis.
    auto [input, feed] = platform::makeStream<VoiceAudio>();  // never finished
    SpeechAnalyzerRecogniser recogniser(fake);
    {
        auto stream = recogniser.transcribe(std::move(input), usEnglish);
        // Leaving this scope drops the stream after one partial, which should make the recogniser
        // cancel the analysis.
        EXPECT_EQ(stream.next()->text, "Hel");
    }
    // Cancellation happens on another task, so the test polls for up to about one second, 200 × 5
    // ms.
    for (int i = 0; i < 200 && fake->cancelled == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(fake->cancelled.load(), 1);
    // Once the audio is no longer read, yield reports false.
    EXPECT_FALSE(feed.yield(VoiceAudio::silence()));  // the audio is no longer read
}
