/*
 * Runs the helper's Voice in-process against simulated parts. Each test builds a Voice from
 * Voice::Parts: a recogniser over the simulated speech analysis, the simulated audio engine and
 * microphone, and a manual clock. Desktop is pointed at a simulated desktop whose focused field
 * receives the typed text. Voice's messages go out through Pipe, which the fixture redirects into
 * a pipe it reads back as newline-separated JSON. Work that Voice posts to the main queue runs
 * only when a test drains it, so arrives keeps draining and reading until the awaited event shows
 * up or five seconds pass.
 */
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"
#include <sndfile.h>
#include <unistd.h>

#include "Platform/Audio/AudioEngine.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Audio/Microphone.hpp"
#include "Platform/Simulation/SimulatedDesktop.hpp"
#include "Platform/Audio/SpeechAnalyzer.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "VelmoranHelper/Voice.hpp"
#include "VelmoranKit/Voice/SpeechAnalyzerRecogniser.hpp"
#include "Platform/Simulation/SimulatedSpeechAnalyzer.hpp"
#include "Platform/Simulation/SimulatedAudioEngine.hpp"
#include "Platform/Simulation/SimulatedMicrophone.hpp"

using namespace velmoran;
using namespace velmoran::platform;
using velmoran::helper::Voice;
namespace Pipe = velmoran::helper::Pipe;
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Frames are seconds * rate, truncated, so 0.5 s at 16000 Hz is 8000 mono frames.
fs::path writeVoiceWav(const fs::path& path, int rate, int channels, double seconds, float amplitude) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    // Interleaved: frame i of channel c sits at i * channels + c, and all channels carry the same
    // sample.
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                amplitude * std::sin(2 * static_cast<float>(M_PI) * 220 * i / rate);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// Dictation against the simulated desktop, microphone, audio engine and
// speech analysis, with the messages read back from the pipe.
class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drained first so that work left over from an earlier test cannot write into this test's
        // pipe.
        MainQueue::shared().drain();
        // mkdtemp fills in the trailing XXXXXX in place, which is why it is given the string's own
        // writable buffer.
        std::string pattern = (fs::temp_directory_path() / "velmoran-voice-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        // The read end is made non-blocking just below, so read() takes what is there and returns
        // instead of waiting for more.
        ASSERT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        // setOutput returns the output that was in use before, and TearDown puts it back.
        previous = Pipe::setOutput(fds[1]);
        // From here on, Desktop calls reach the simulated desktop until TearDown switches back
        // with useDefault.
        Desktop::useSimulation(desktop);
        desktop->setApplication("Notes", 501);
        focus("AXTextField");
        engine->setSpeed(0);
    }
    void TearDown() override {
        // Draining before the output is restored lets anything still queued write into this test's
        // pipe rather than into the restored output.
        MainQueue::shared().drain();
        Pipe::setOutput(previous);
        ::close(fds[0]);
        ::close(fds[1]);
        Desktop::useDefault();
        fs::remove_all(dir);
    }

    void focus(const char* role) {
        // A fresh field each time: an empty value and the caret at 0, with only the role varying.
        SimulatedField field;
        field.role = role;
        field.value = "";
        field.selection = AxRange{0, 0};
        desktop->setField(field);
    }

    std::shared_ptr<Voice> voice() {
        // Each call makes a new Voice that shares the fixture's simulated parts, so scripts set on
        // speech, engine or microphone apply to it.
        Voice::Parts parts;
        parts.recogniser = std::make_shared<SpeechAnalyzerRecogniser>(speech);
        parts.engine = engine;
        parts.microphone = microphone;
        parts.clock = clock;
        return Voice::make(parts);
    }

    // Every "voice" message so far.
    std::vector<json> read() {
        EXPECT_TRUE(Pipe::flush());  // messages leave through the writer thread
        char buffer[4096];
        // Reads until the non-blocking pipe is empty; a partial line stays in pending until its
        // newline arrives.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            messages.push_back(json::parse(pending.substr(0, nl)));
            pending.erase(0, nl + 1);
        }
        // The whole history is returned, so a test clears messages when it wants to see only one
        // round.
        return messages;
    }
    bool has(const std::string& event) {
        // Scans every message so far, so an event from before the last clearing of messages still
        // counts.
        for (auto& m : read())
            if (m.value("event", "") == event) return true;
        return false;
    }
    // Serves the main queue until a message with this event has arrived
    // (from the main queue or from the transcription's own thread).
    bool arrives(const std::string& event) {
        // Polls for at most 5 s, draining the main queue and sleeping 1 ms between looks.
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
            MainQueue::shared().drain();
            if (has(event)) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    std::vector<json> waitFor(const std::string& event) {
        // On timeout the failure is recorded but the messages are still returned, so the checks
        // that follow report what did come.
        EXPECT_TRUE(arrives(event)) << "no " << event;
        return read();
    }
    static std::vector<std::string> events(const std::vector<json>& messages) {
        std::vector<std::string> out;
        // A message with no event gives an empty string.
        for (auto& m : messages) out.push_back(m.value("event", ""));
        return out;
    }

    fs::path dir;
    int fds[2] = {-1, -1};
    int previous = -1;
    std::string pending;
    std::vector<json> messages;
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make();
    std::shared_ptr<SimulatedSpeechAnalyzer> speech = std::make_shared<SimulatedSpeechAnalyzer>();
    std::shared_ptr<SimulatedAudioEngine> engine = std::make_shared<SimulatedAudioEngine>();
    std::shared_ptr<SimulatedMicrophone> microphone = std::make_shared<SimulatedMicrophone>();
    // Advanced only by tests, so the spacing of level reports depends on clock->advance, not on
    // real time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

}  // namespace

TEST_F(VoiceTest, FileWalksStartPreparingPartialsAndTypesTheText) {
    // The spaces and the newline are dropped before typing; the end length of 17 is that of "hello
    // there world".
    speech->setScript({.download = true, .transcript = "  hello there world \n"});
    auto path = writeVoiceWav(dir / "tone.wav", 44100, 2, 1.0, 0.3f);
    auto v = voice();
    v->fileCommand({{"type", "voiceFile"}, {"path", path.string()}});
    auto all = waitFor("end");

    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all.front(), (json{{"type", "voice"}, {"event", "start"}}));
    EXPECT_EQ(all[1], (json{{"type", "voice"}, {"event", "preparing"}}));
    std::vector<double> progress;
    std::vector<std::string> partials;
    for (auto& m : all) {
        if (m["event"] == "preparing" && m.contains("progress")) progress.push_back(m["progress"]);
        if (m["event"] == "partial") partials.push_back(m["text"]);
    }
    // The simulated download reports quarters and then 1.0 a second time; the comparison is exact.
    EXPECT_EQ(progress, (std::vector{0.25, 0.5, 0.75, 1.0, 1.0}));
    // Partials grow a word at a time, and the full phrase comes twice.
    EXPECT_EQ(partials, (std::vector<std::string>{"hello", "hello there", "hello there world", "hello there world"}));
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", true}, {"length", 17}}));
    EXPECT_EQ(desktop->state().value, "hello there world");
    EXPECT_EQ(speech->downloads(), 1);
}

TEST_F(VoiceTest, PasswordFieldReceivesNothing) {
    focus("AXSecureTextField");
    speech->setScript({.transcript = "secret words"});
    auto v = voice();
    // play takes the path itself, without a voiceFile message.
    v->play(writeVoiceWav(dir / "quiet.wav", 16000, 1, 0.5, 0.0f));
    auto all = waitFor("end");
    // 12 is the length of "secret words": the words are heard and counted, but inserted is false.
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", false}, {"length", 12}}));
    EXPECT_EQ(desktop->state().value, "");
    EXPECT_TRUE(desktop->state().posted.empty());  // not pasted either
}

TEST_F(VoiceTest, BadFilesAnswerWithAnErrorAndTheNextFileStillWorks) {
    std::ofstream(dir / "text.wav") << "not audio at all, only words\n";
    std::ofstream(dir / "empty.wav").close();
    auto cut = writeVoiceWav(dir / "cut.wav", 16000, 1, 1.0, 0.3f);
    fs::resize_file(cut, 44 + 1000);
    auto v = voice();
    // dir itself stands for a directory. /dev/zero reads forever but has no WAV header. cut is
    // left with 1044 bytes where one second of 16-bit mono at 16000 Hz needs 32000 for the samples
    // alone.
    for (auto path : {dir / "missing.wav", dir, fs::path("/dev/zero"), dir / "text.wav", dir / "empty.wav", cut}) {
        // Cleared each round so that read() below shows only this file's messages.
        messages.clear();
        v->play(path);
        // Drained so that any error posted to the main queue is written before reading.
        MainQueue::shared().drain();
        // Exactly one message: an error, with no start before it.
        EXPECT_EQ(read(), (std::vector<json>{{{"type", "voice"}, {"event", "error"}, {"code", "voice_failed"}}}))
            << path;
    }
    // A path given as a number produces no message at all.
    v->fileCommand({{"type", "voiceFile"}, {"path", 7}});  // not a path: nothing
    MainQueue::shared().drain();
    speech->setScript({.transcript = "fine"});
    messages.clear();
    v->play(writeVoiceWav(dir / "good.wav", 16000, 1, 0.2, 0.3f));
    // After six failed files and a bad command, the same Voice still types the next file.
    EXPECT_EQ(waitFor("end").back()["inserted"], true);
    EXPECT_EQ(desktop->state().value, "fine");
}

TEST_F(VoiceTest, FailedTranscriptionSaysSoAndInsertsNothing) {
    speech->setScript({.fails = true, .transcript = "lost"});
    auto v = voice();
    v->play(writeVoiceWav(dir / "tone.wav", 16000, 1, 0.3, 0.3f));
    // Waits for error rather than end, because a failed transcription finishes with the error.
    auto all = waitFor("error");
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "error"}, {"code", "voice_failed"}}));
    EXPECT_EQ(events(all).front(), "start");
    EXPECT_EQ(desktop->state().value, "");
}

// Permission decides what start does: notDetermined asks once (mic_ask), denied and restricted
// both refuse with mic_denied, and authorized with a failing engine gives mic_failed. In none of
// these cases does recording begin.
TEST_F(VoiceTest, PermissionDecidesWhetherFnRecords) {
    auto v = voice();
    microphone->setPermission(MicrophonePermission::notDetermined);
    v->start();
    EXPECT_EQ(microphone->requests(), 1);
    microphone->setPermission(MicrophonePermission::denied);
    v->start();
    microphone->setPermission(MicrophonePermission::restricted);
    v->start();
    EXPECT_FALSE(v->isOn());

    microphone->setPermission(MicrophonePermission::authorized);
    engine->setFails(true);
    v->start();
    EXPECT_FALSE(v->isOn());
    v->stop();  // nothing to stop
    MainQueue::shared().drain();
    std::vector<std::string> codes;
    for (auto& m : read()) codes.push_back(m["code"]);
    // Four codes for the four starts; the stop with nothing recording adds none.
    EXPECT_EQ(codes, (std::vector<std::string>{"mic_ask", "mic_denied", "mic_denied", "mic_failed"}));

    // This machine: no microphone access to be had.
    Voice::Parts parts;
    // Only the microphone is set; the rest of Parts stays at its defaults.
    parts.microphone = std::make_shared<MachineMicrophone>();
    messages.clear();
    Voice::make(parts)->start();
    EXPECT_EQ(read().at(0)["code"], "mic_denied");
}

// Levels come from delivered buffers and are spaced by the manual clock. A report needs more than
// 50 ms since the last one: the loud buffers at 30 ms and at 50 ms are both dropped, and the one
// at 51 ms passes.
TEST_F(VoiceTest, FnRecordingReportsLevelsAtMostEveryFiftyMillisecondsAndInsertsOnRelease) {
    speech->setScript({.transcript = "hi"});
    auto v = voice();
    v->start();
    ASSERT_TRUE(v->isOn());
    auto silent = AudioBuffer::make(AudioFormat::standard(48000, 1), 4096);
    silent->setFrameLength(4096);
    auto loud = AudioBuffer::make(AudioFormat::standard(48000, 1), 4096);
    loud->setFrameLength(4096);
    // Alternating ±0.01 has an RMS of 0.01, which is 20 * log10(0.01) = -40 dB.
    for (int i = 0; i < 4096; ++i) loud->floatChannel(0)[i] = (i % 2) ? 0.01f : -0.01f;

    engine->deliver(*silent);  // t = 0: level 0
    clock->advance(30ms);
    engine->deliver(*loud);    // 30 ms: too soon
    clock->advance(20ms);
    engine->deliver(*loud);    // 50 ms: still too soon
    clock->advance(1ms);
    engine->deliver(*loud);    // 51 ms: -40 dB
    v->start();                // already on: nothing
    v->stop();
    auto all = waitFor("end");
    std::vector<double> levels;
    for (auto& m : all)
        if (m["event"] == "level") levels.push_back(m["level"]);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], 0.0);
    // On the -50 to -10 dB scale, -40 dB maps to (-40 + 50) / 40 = 0.25.
    EXPECT_NEAR(levels[1], 0.25, 1e-6);
    EXPECT_EQ(events(all).front(), "start");
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", true}, {"length", 2}}));
    EXPECT_EQ(desktop->state().value, "hi");
    // Releasing stops the engine as well as inserting the text.
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(VoiceTest, UnheardLanguageEndsWithNothingInsertedAfterRelease) {
    speech->setScript({.ready = false, .transcript = "never"});
    auto v = voice();
    // Any string is taken unchecked; anything else leaves the language.
    for (auto [given, expected] : {std::pair{json(""), ""}, std::pair{json(5), ""}, std::pair{json("ko-KR"), "ko-KR"},
                                   std::pair{json(nullptr), "ko-KR"}}) {
        // The settings are applied in turn: "" is taken as an empty language, 5 leaves it at "",
        // "ko-KR" is taken, and null leaves ko-KR in place.
        v->configCommand({{"type", "config"}, {"voice", given}});
        EXPECT_EQ(v->language(), VoiceLanguage(expected)) << given;
    }
    v->start();
    // The unsupported error arrives while recording goes on.
    ASSERT_TRUE(arrives("error"));
    EXPECT_TRUE(v->isOn());  // the recording runs on until Fn is released
    v->stop();
    auto all = waitFor("end");
    EXPECT_EQ(events(all), (std::vector<std::string>{"start", "error", "end"}));
    EXPECT_EQ(all[1]["code"], "voice_unsupported");
    // The end message has no length, because nothing was heard.
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", false}}));
}

TEST(VoiceLevel, ScaleFromMinusFiftyToMinusTenDecibels) {
    auto buffer = AudioBuffer::make(AudioFormat::standard(16000, 1), 4);
    // With no frames there is no level at all, not 0.
    EXPECT_FALSE(Voice::level(*buffer));  // no frames
    buffer->setFrameLength(4);
    // Silence sits at the bottom of the scale and is clamped to 0.
    EXPECT_EQ(Voice::level(*buffer), 0.0);
    for (int i = 0; i < 4; ++i) buffer->floatChannel(0)[i] = 1.0f;
    // Full-scale samples are at 0 dB, above the -10 dB top, so the level is clamped to 1.
    EXPECT_EQ(Voice::level(*buffer), 1.0);
    auto ints = AudioBuffer::make({SampleFormat::int16, 16000, 1, true}, 4);
    ints->setFrameLength(4);
    // An int16 buffer gets no level; only the float buffers above are measured.
    EXPECT_FALSE(Voice::level(*ints));
}

namespace {

// Holds on to every buffer it reads until the reader has stalled once, then
// lets them go and reads to the end: shows how far a file is read ahead.
class Hoarder : public VoiceRecogniser {
public:
    // -1 until the first stall, then the number of buffers that were held at that moment.
    std::atomic<int> beforeStall{-1};
    // Counts every buffer read, both before and after the stall.
    std::atomic<int> total{0};
    platform::TaskGroup tasks;

    VoiceReadiness readiness(const VoiceLanguage&, std::stop_token) override { return VoiceReadiness::ready; }
    void prepare(const VoiceLanguage&, const std::function<void(double)>&, std::stop_token) override {}
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage&) override {
        auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
        // The continuation is never used, so this recogniser reads the audio but produces no
        // transcript.
        return VoiceTranscriptStream::spawn(tasks, [this, input](const platform::Continuation<VoiceTranscript>&) {
            std::vector<VoiceAudio> held;
            for (;;) {
                bool timedOut = false;
                // Waits up to 300 ms; a timeout means the reader has stopped feeding, which is
                // taken as the stall.
                auto piece = input->nextFor(300ms, &timedOut);
                if (timedOut) {
                    beforeStall = static_cast<int>(held.size());
                    // Letting the held buffers go lets the reader continue to the end of the file.
                    held.clear();
                    continue;
                }
                // An empty piece without a timeout marks the end of the stream.
                if (!piece) break;
                ++total;
                // Buffers are held only before the stall; afterwards each one is dropped as soon
                // as it is counted.
                if (beforeStall < 0) held.push_back(std::move(*piece));
            }
        });
    }
    using VoiceRecogniser::transcribe;
};

}  // namespace

TEST_F(VoiceTest, LongFilesAreStreamedNotHeldWhole) {
    auto hoarder = std::make_shared<Hoarder>();
    Voice::Parts parts;
    parts.recogniser = hoarder;
    // Insertion is stubbed, so no desktop or field takes part.
    parts.insert = [](const std::string&) { return true; };
    auto v = Voice::make(parts);
    v->play(writeVoiceWav(dir / "long.wav", 16000, 1, 10.24, 0.1f));  // 40 buffers of 4096
    waitFor("end");
    // The number held at the stall equals Voice::fileReadAhead, so the reader got no further ahead
    // of the recogniser than that.
    EXPECT_EQ(hoarder->beforeStall.load(), Voice::fileReadAhead);
    // All 40 buffers still arrive once the hoard is released.
    EXPECT_EQ(hoarder->total.load(), 40);
}
