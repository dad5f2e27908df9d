/*
 * Tests decoding of WAV files that libsndfile writes, the simulated audio engine and microphone,
 * and the scripted speech analyzer. Generated tones live in a temporary directory. Files are read
 * in chunks of at most the requested frame count, and bad files throw an AudioFileError that names
 * their case. The simulated engine feeds its file through an installed tap, and control-line
 * settings are checked before any of them is applied.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"
#include <sndfile.h>
#include <unistd.h>

#include "Platform/Audio/AudioEngine.hpp"
#include "Platform/Audio/AudioFile.hpp"
#include "Platform/Audio/SpeechAnalyzer.hpp"
#include "Platform/Simulation/SimulatedSpeechAnalyzer.hpp"
#include "Platform/Simulation/SimulatedAudioEngine.hpp"
#include "Platform/Simulation/SimulatedMicrophone.hpp"

using namespace velmoran::platform;
namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the six X's with a unique suffix and creates the directory; the destructor
// removes it along with everything written inside.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velmoran-audio-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// A 16-bit WAV of a quiet tone.
fs::path writeWav(const fs::path& path, int rate, int channels, sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = (c + 1) * 0.1f * std::sin(i * 0.05f);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

}  // namespace

TEST(AudioFile, ReadsToTheEndInChunksOfTheProcessingFormat) {
    TempDir dir;
    auto path = writeWav(dir.path / "tone.wav", 44100, 2, 10000);
    AudioFile file(path);
    EXPECT_EQ(file.processingFormat(), AudioFormat::standard(44100, 2));
    EXPECT_EQ(file.length(), 10000);
    std::vector<std::uint32_t> chunks;
    // read gives nothing once the position reaches the length, which ends the loop; the last chunk
    // is short.
    while (auto buffer = file.read(4096)) {
        chunks.push_back(buffer->frameLength());
        // Planar channels, as written: the second is twice the first.
        EXPECT_NEAR(buffer->floatChannel(1)[100], 2 * buffer->floatChannel(0)[100], 1e-3);
    }
    // 10000 frames in chunks of 4096 come out as 4096 + 4096 + 1808.
    EXPECT_EQ(chunks, (std::vector<std::uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(file.position(), 10000);
}

TEST(AudioFile, BadFilesFailWithTheirReason) {
    TempDir dir;
    using C = AudioFileError::Case;
    auto text = dir.path / "notes.wav";
    std::ofstream(text) << "these are not the samples you are looking for\n";
    auto empty = dir.path / "empty.wav";
    std::ofstream(empty).close();
    auto none = writeWav(dir.path / "none.wav", 16000, 1, 0);
    auto cut = writeWav(dir.path / "cut.wav", 16000, 1, 16000);
    // Keeps the 44-byte header and 8000 data bytes, which is 4000 of the 16000 16-bit samples the
    // header claims.
    fs::resize_file(cut, 44 + 8000);
    auto header = writeWav(dir.path / "header.wav", 16000, 1, 16000);
    // 30 bytes is less than the header itself, so the file is expected to be judged not audio
    // rather than truncated.
    fs::resize_file(header, 30);
    // A header claiming one sample a second would make every buffer convert
    // into hundreds of megabytes.
    auto crawl = writeWav(dir.path / "crawl.wav", 1, 1, 100);

    struct Case {
        fs::path path;
        C expected;
    };
    // A directory and a character device both count as not a file. An empty file and a valid WAV
    // with no frames both count as empty.
    for (auto& c : std::vector<Case>{{dir.path / "missing.wav", C::missing},
                                     {dir.path, C::notAFile},
                                     {"/dev/zero", C::notAFile},
                                     {text, C::notAudio},
                                     {empty, C::empty},
                                     {none, C::empty},
                                     {cut, C::truncated},
                                     {header, C::notAudio},
                                     {crawl, C::notAudio}}) {
        try {
            AudioFile file(c.path);
            // Reaching this line means the constructor accepted a bad file.
            ADD_FAILURE() << c.path << " opened";
        } catch (const AudioFileError& e) {
            EXPECT_EQ(e.which, c.expected) << c.path << ": " << e.what();
        }
    }
}

TEST(SimulatedAudioEngine, PlaysAFileThroughTheTapAndCanFail) {
    TempDir dir;
    auto path = writeWav(dir.path / "tone.wav", 48000, 1, 10000);
    SimulatedAudioEngine engine;
    engine.setFile(path.string());
    engine.setSpeed(0);
    EXPECT_EQ(engine.inputFormat(), AudioFormat::standard(48000, 1));
    std::vector<std::uint32_t> lengths;
    // The tap receives the file in buffers of at most 4096 frames, the same split as reading the
    // file directly.
    engine.installTap(4096, [&](const AudioBuffer& b) { lengths.push_back(b.frameLength()); });
    engine.start();
    // The lengths compared below are only complete if the wait reports that all of the file has
    // played.
    ASSERT_TRUE(engine.waitUntilPlayed());
    engine.stop();
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{4096, 4096, 1808}));

    // setFails makes start throw. Clearing it and pointing at a missing file also throws, and the
    // machine engine refuses to start here too.
    engine.setFails(true);
    EXPECT_THROW(engine.start(), AudioEngineError);
    engine.setFails(false);
    engine.setFile((dir.path / "missing.wav").string());
    EXPECT_THROW(engine.start(), AudioEngineError);
    EXPECT_THROW(MachineAudioEngine().start(), AudioEngineError);
}

TEST(SimulatedSpeechAnalyzer, ScriptFromTheControlLine) {
    auto speech = std::make_shared<SimulatedSpeechAnalyzer>();
    std::string error;
    // An unknown key fails, and the error names that key.
    EXPECT_FALSE(speech->configure({{"ready", "yes"}}, error));
    EXPECT_NE(error.find("ready"), std::string::npos);
    ASSERT_TRUE(speech->configure({{"download", true}, {"transcript", "hello there"}}, error));
    // The locale comes back in hyphen form, "en-US", for the underscore form asked.
    auto locale = speech->supportedLocale(TranscriberKind::speech, "en_US");
    ASSERT_EQ(locale, "en-US");
    EXPECT_EQ(speech->status(TranscriberKind::speech, *locale), AssetStatus::supported);
    auto request = speech->installationRequest(TranscriberKind::speech, *locale);
    ASSERT_TRUE(request);
    std::vector<double> seen;
    // With download set, installing reports progress in quarters up to 1.0, after which the locale
    // is installed.
    request->observe([&](double f) { seen.push_back(f); });
    request->downloadAndInstall({});
    EXPECT_EQ(seen, (std::vector{0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(speech->status(TranscriberKind::speech, *locale), AssetStatus::installed);

    auto analysis = speech->analyzer(TranscriberKind::speech, *locale);
    // makeStream gives a reading end, handed to the analyzer, and a feeding end; finish closes the
    // input so that the finalize call can end.
    auto [input, feed] = makeStream<AnalyzerInput>();
    analysis->start(std::move(input));
    auto results = analysis->results();
    auto buffer = AudioBuffer::make(AudioFormat::standard(16000, 1), 160);
    buffer->setFrameLength(160);
    feed.yield(buffer);
    feed.yield(buffer);
    feed.yield(buffer);
    feed.finish();
    analysis->finalizeAndFinishThroughEndOfInput();
    // The transcript arrives a word at a time as non-final results, then once more in full as
    // final.
    EXPECT_EQ(results.collect(), (std::vector<SpeechResult>{{"hello", false}, {"hello there", false}, {"hello there", true}}));

    // Setting supported to false makes the speech transcriber unavailable; the machine analyzer is
    // unavailable here as well.
    ASSERT_TRUE(speech->configure({{"supported", false}}, error));
    EXPECT_FALSE(speech->speechTranscriberAvailable());
    EXPECT_FALSE(MachineSpeechAnalyzer().speechTranscriberAvailable());
}

TEST(SimulatedAudioEngine, MicrophoneControlLine) {
    SimulatedMicrophone microphone(MicrophonePermission::notDetermined);
    SimulatedAudioEngine engine;
    std::string error;
    // "granted" is not an accepted permission, so the call fails and applies neither key: the
    // permission stays unchanged and start still succeeds.
    EXPECT_FALSE(configureMicrophone({{"permission", "granted"}, {"fails", true}}, microphone, engine, error));
    EXPECT_EQ(microphone.permission(), MicrophonePermission::notDetermined);  // nothing applied
    EXPECT_NO_THROW(engine.start());
    engine.stop();
    ASSERT_TRUE(configureMicrophone({{"permission", "authorized"}, {"fails", true}}, microphone, engine, error));
    EXPECT_EQ(microphone.permission(), MicrophonePermission::authorized);
    EXPECT_THROW(engine.start(), AudioEngineError);
}
