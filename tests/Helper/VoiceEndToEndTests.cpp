// Dictation from audio files over the real binary in test mode: the file is
// read, converted and heard by the scripted speech analysis, and the text is
// typed into the simulated field; broken files answer an error and leave the
// helper answering.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"
#include <sndfile.h>

#include "tests/support/DesktopControl.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::SimulatedHelper;
namespace fs = std::filesystem;

// A 220 Hz tone (or silence, at amplitude 0) as 16-bit PCM WAV.
fs::path writeWav(const fs::path& path, int rate, int channels, double seconds, float amplitude) {
    // The zeroed SF_INFO leaves libsndfile only the rate, channel count and format set here, which
    // is all that writing mode needs.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed open marks the test failed but still returns the path, so the caller carries on and
    // meets the bad file later.
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return path;
    // The frame count is truncated: 1.0 s at 44100 Hz gives 44100 frames, 0.3 s at 16000 Hz gives
    // 4800, and 0.0 s gives none.
    auto frames = static_cast<sf_count_t>(seconds * rate);
    // Samples are interleaved, with frame i of channel c at index i * channels + c, and every
    // channel of a frame gets the same value.
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                amplitude * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / static_cast<float>(rate));
    // With zero frames nothing is written, so the file holds a header and no audio; the bad-files
    // test relies on that for header-only.wav.
    if (frames > 0) sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// Each test drives one helper: send passes it a message, control steers the simulation and returns
// its reply, and next hands back the helper's next outgoing message.
class VoiceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        helper.focus("");
        // Nothing here waits on the clock: files are read as fast as they are heard.
        helper.control({{"op", "mic"}, {"permission", "authorized"}, {"speed", 0}});
    }

    fs::path file(const std::string& name) const { return helper.directory() / name; }

    void play(const fs::path& path) { helper.send({{"type", "voiceFile"}, {"path", path.string()}}); }

    // The "voice" messages up to and including "end" or "error".
    std::vector<json> untilDone() {
        std::vector<json> out;
        // Messages of any other type are skipped, and the loop ends only at an end or error event.
        // Because it stops at the first error, an end that follows an error is left for the next
        // read.
        for (;;) {
            json message = helper.next();
            if (message.value("type", "") != "voice") continue;
            out.push_back(message);
            const auto event = message.value("event", "");
            if (event == "end" || event == "error") return out;
        }
    }

    static std::vector<std::string> events(const std::vector<json>& messages) {
        std::vector<std::string> out;
        // A message with no event shows as "?", so it can never match a real event name.
        for (const auto& m : messages) out.push_back(m.value("event", "?"));
        return out;
    }

    SimulatedHelper helper;
};

TEST_F(VoiceEndToEnd, FileWalksStartPreparingPartialsAndTypesTheText) {
    // The transcript has a leading space and a trailing newline, and the typed text is the trimmed
    // "hello there world". With download set, the model is fetched first, which is what brings the
    // preparing events.
    helper.control({{"op", "speech"}, {"download", true}, {"transcript", " hello there world\n"}});
    play(writeWav(file("tone.wav"), 44100, 2, 1.0, 0.3f));
    const auto all = untilDone();

    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], (json{{"type", "voice"}, {"event", "start"}}));
    EXPECT_EQ(all[1], (json{{"type", "voice"}, {"event", "preparing"}}));
    std::vector<double> progress;
    std::vector<std::string> partials;
    for (const auto& m : all) {
        if (m["event"] == "preparing" && m.contains("progress")) progress.push_back(m["progress"].get<double>());
        if (m["event"] == "partial") partials.push_back(m["text"].get<std::string>());
    }
    ASSERT_FALSE(progress.empty());
    // Progress never goes backwards and finishes at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    ASSERT_FALSE(partials.empty());
    // Partials grow from the first word up to the whole trimmed phrase.
    EXPECT_EQ(partials.front(), "hello");
    EXPECT_EQ(partials.back(), "hello there world");
    // Nothing comes out of order: preparing before any partial, one end last.
    const auto seen = events(all);
    // If no partial arrived, firstPartial would be seen.end() and the check would pass trivially,
    // which is why partials were asserted non-empty above.
    const auto firstPartial = std::find(seen.begin(), seen.end(), "partial");
    EXPECT_EQ(std::find(firstPartial, seen.end(), "preparing"), seen.end());
    // 17 is the length of "hello there world": 5 + 1 + 5 + 1 + 5.
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", true}, {"length", 17}}));
    // The state op reports the simulated field, so this checks what was really typed, not only
    // what the helper announced.
    EXPECT_EQ(helper.control({{"op", "state"}})["value"], "hello there world");

    // The model is there now: a second file goes straight to hearing.
    play(writeWav(file("silence.wav"), 16000, 1, 0.3, 0.0f));
    const auto second = events(untilDone());
    EXPECT_EQ(std::count(second.begin(), second.end(), "preparing"), 0);
    EXPECT_EQ(second.front(), "start");
    EXPECT_EQ(second.back(), "end");
}

TEST_F(VoiceEndToEnd, PasswordFieldReceivesNothing) {
    // The AXSecureTextField subrole marks the focused field as a password field.
    helper.control({{"op", "field"}, {"role", "AXTextField"}, {"subrole", "AXSecureTextField"}, {"value", ""},
                    {"selection", {0, 0}}});
    helper.control({{"op", "speech"}, {"transcript", "hunter two"}});
    play(writeWav(file("quiet.wav"), 16000, 1, 0.5, 0.0f));
    const auto all = untilDone();
    EXPECT_EQ(all.front()["event"], "start");
    // The transcript is still heard and measured, 10 characters for "hunter two", but inserted is
    // false.
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", false}, {"length", 10}}));
    const auto state = helper.control({{"op", "state"}});
    EXPECT_EQ(state["value"], "");
    EXPECT_EQ(state["posted"], json::array());  // not pasted either
    // Nothing lands on the pasteboard either, so the words are not left behind for a later paste.
    EXPECT_EQ(state["pasteboard"], json::array());
}

TEST_F(VoiceEndToEnd, BadFilesAnswerAnErrorAndTheHelperGoesOn) {
    // Two non-audio files: plain text, then an empty file made by closing the stream at once.
    std::ofstream(file("words.wav")) << "not audio at all, only words\n";
    std::ofstream(file("nothing.wav")).close();
    // Zero seconds gives a WAV header with no frames.
    const auto silentHeader = writeWav(file("header-only.wav"), 16000, 1, 0.0, 0.0f);
    const auto cut = writeWav(file("cut.wav"), 16000, 1, 1.0, 0.3f);
    // One second of 16-bit mono at 16000 Hz is 32000 bytes of samples; cutting the file to 1044
    // bytes leaves only a sliver of them.
    fs::resize_file(cut, 44 + 1000);
    // A directory that carries an audio file's name.
    fs::create_directory(file("folder.wav"));

    // /dev/zero can be opened and read without end, but it holds no WAV header.
    const std::vector<fs::path> bad{file("missing.wav"), file("folder.wav"), "/dev/zero", file("nothing.wav"),
                                    silentHeader, cut, file("words.wav")};
    for (const auto& path : bad) {
        play(path);
        // next is used here, not untilDone: the error must be the very first message, with no
        // start before it.
        EXPECT_EQ(helper.next(), (json{{"type", "voice"}, {"event", "error"}, {"code", "voice_failed"}})) << path;
    }
    helper.send({{"type", "voiceFile"}});                 // no path: nothing
    helper.send({{"type", "voiceFile"}, {"path", 7}});    // not a path: nothing

    // Still answering, with nothing stray in between: the next message is
    // this file's start.
    helper.control({{"op", "speech"}, {"transcript", "fine"}});
    play(writeWav(file("good.wav"), 22050, 1, 0.2, 0.3f));
    const auto all = untilDone();
    EXPECT_EQ(all.front(), (json{{"type", "voice"}, {"event", "start"}}));
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", true}, {"length", 4}}));
    EXPECT_EQ(helper.control({{"op", "state"}})["value"], "fine");
}

TEST_F(VoiceEndToEnd, UnheardLanguageAndFailedHearingAreReported) {
    // With the language not ready and no download allowed, hearing stops with voice_unsupported.
    helper.control({{"op", "speech"}, {"ready", false}, {"download", false}});
    play(writeWav(file("a.wav"), 16000, 1, 0.2, 0.3f));
    EXPECT_EQ(untilDone(), (std::vector<json>{{{"type", "voice"}, {"event", "start"}},
                                              {{"type", "voice"}, {"event", "error"}, {"code", "voice_unsupported"}}}));
    // untilDone stopped at the error, so the end that follows is read on its own; it has no length
    // because nothing was heard.
    EXPECT_EQ(helper.next(), (json{{"type", "voice"}, {"event", "end"}, {"inserted", false}}));

    // Now the language is ready but the run is scripted to fail: it ends in voice_failed, and
    // "lost" is never typed.
    helper.control({{"op", "speech"}, {"ready", true}, {"fails", true}, {"transcript", "lost"}});
    // a.wav from the first half is reused.
    play(file("a.wav"));
    const auto all = untilDone();
    EXPECT_EQ(all.front()["event"], "start");
    EXPECT_EQ(all.back(), (json{{"type", "voice"}, {"event", "error"}, {"code", "voice_failed"}}));
    EXPECT_EQ(helper.control({{"op", "state"}})["value"], "");
}

}  // namespace
}  // namespace velmoran::helper
