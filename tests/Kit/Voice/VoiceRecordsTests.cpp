/*
 * Checks the voice value types: VoiceAudio's loudness, duration and generated tone and silence
 * buffers, settled transcript text, permission parsing, microphone event equality, and JSON round
 * trips of problems and languages. It then drives the base recogniser's overload that takes a
 * vector of audio through Playback, a recogniser whose own transcribe replays a fixed list of
 * transcripts. That overload must reduce whatever the inner stream yields to one final transcript,
 * or pass on the inner stream's failure.
 */
#include <cmath>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceAudio.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"

using namespace velmoran;
using platform::AudioBuffer;
using platform::AudioFormat;
using platform::SampleFormat;

// Loudness reads the first channel only and is measured against full scale. Int16 samples of
// -32768 give 1.0, and float samples of 0.5 give 0.5. A stereo buffer with signal only in channel
// 1 gives 0, and so does a fresh buffer whose frame length was never set.
TEST(VoiceAudio, LoudnessReadsTheFirstChannelOnly) {
    // The frame length is set to the capacity so that the written samples are the ones that count.
    auto ints = AudioBuffer::make({SampleFormat::int16, 16000, 1, true}, 4);
    ints->setFrameLength(4);
    for (int i = 0; i < 4; ++i) ints->int16Channel(0)[i] = -32768;
    EXPECT_FLOAT_EQ(VoiceAudio(ints).loudness(), 1.0f);

    auto halves = AudioBuffer::make(AudioFormat::standard(16000, 1), 8);
    halves->setFrameLength(8);
    for (int i = 0; i < 8; ++i) halves->floatChannel(0)[i] = 0.5f;
    EXPECT_FLOAT_EQ(VoiceAudio(halves).loudness(), 0.5f);

    auto stereo = AudioBuffer::make(AudioFormat::standard(16000, 2), 8);
    stereo->setFrameLength(8);
    for (int i = 0; i < 8; ++i) stereo->floatChannel(1)[i] = 0.9f;
    EXPECT_FLOAT_EQ(VoiceAudio(stereo).loudness(), 0.0f);

    EXPECT_FLOAT_EQ(VoiceAudio(AudioBuffer::make(AudioFormat::standard(16000, 1), 8)).loudness(), 0.0f);
    // seconds is frames divided by the sample rate: 8 / 16000 = 0.0005.
    EXPECT_DOUBLE_EQ(VoiceAudio(halves).seconds(), 8.0 / 16000);
}

// tone makes mono int16 audio at 16000 frames a second that starts on a zero sample: 1 s gives
// 16000 frames and 0.001 s gives 16. Zero, negative, and too-long durations all give an empty
// buffer. Silence is 160 zero frames, 0.01 s.
TEST(VoiceAudio, ToneAndSilence) {
    auto tone = VoiceAudio::tone(1, 0.1f);
    EXPECT_EQ(tone.buffer()->frameLength(), 16000u);
    EXPECT_EQ(tone.buffer()->int16Channel(0)[0], 0);
    EXPECT_NEAR(tone.loudness(), 0.09998, 0.00005);
    EXPECT_NEAR(VoiceAudio::tone(1, 0.9f).loudness(), 0.70707, 0.0001);
    EXPECT_EQ(VoiceAudio::tone(0, 0.5f).buffer()->frameLength(), 0u);
    EXPECT_EQ(VoiceAudio::tone(0.001, 0.5f).buffer()->frameLength(), 16u);
    EXPECT_EQ(VoiceAudio::tone(-1, 0.5f).buffer()->frameLength(), 0u);
    // More frames than one buffer may hold: empty, nothing written past its end.
    EXPECT_EQ(VoiceAudio::tone(20000, 0.5f).buffer()->frameLength(), 0u);

    auto silence = VoiceAudio::silence();
    EXPECT_EQ(silence.buffer()->frameLength(), 160u);
    EXPECT_DOUBLE_EQ(silence.seconds(), 0.01);
    EXPECT_EQ(silence.loudness(), 0.0f);
}

// A final transcript settles all its text; a non-final one settles only its third argument, which
// is empty when omitted. Permission parsing is case sensitive and rejects the empty string.
TEST(VoiceRecords, TranscriptPermissionEventsAndProblems) {
    EXPECT_EQ(VoiceTranscript("a b", true).settled, "a b");
    EXPECT_EQ(VoiceTranscript("a b", false).settled, "");
    EXPECT_EQ(VoiceTranscript("a b", false, "a").settled, "a");

    EXPECT_EQ(fromVoicePermissionRaw("granted"), VoicePermission::granted);
    EXPECT_FALSE(fromVoicePermissionRaw("Granted"));
    EXPECT_FALSE(fromVoicePermissionRaw(""));

    EXPECT_NE(VoiceMicrophoneEvent::ended(true), VoiceMicrophoneEvent::ended(false));
    EXPECT_EQ(VoiceMicrophoneEvent::interrupted(), VoiceMicrophoneEvent::interrupted());

    // Every problem case writes as its raw string and reads back as the same case, and an unknown
    // string throws. A language writes as its tag, and "en-US" reads back as english().
    for (auto c : VoiceProblem::allCases) {
        nlohmann::json json = VoiceProblem(c);
        EXPECT_EQ(json.get<std::string>(), rawValue(c));
        EXPECT_EQ(json.get<VoiceProblem>(), c);
    }
    EXPECT_THROW(nlohmann::json("nope").get<VoiceProblem>(), nlohmann::json::exception);
    EXPECT_EQ(nlohmann::json(VoiceLanguage("ko-KR")), "ko-KR");
    EXPECT_EQ(nlohmann::json("en-US").get<VoiceLanguage>(), VoiceLanguage::english());
}

namespace {

// A recogniser whose transcriptions play a fixed list of transcripts and then
// end, or fail; it records the audio it was handed.
class Playback : public VoiceRecogniser {
public:
    std::vector<VoiceTranscript> transcripts;
    std::exception_ptr failure;
    int audioSeen = -1;

    VoiceReadiness readiness(const VoiceLanguage&, std::stop_token) override { return VoiceReadiness::ready; }
    void prepare(const VoiceLanguage&, const std::function<void(double)>&, std::stop_token) override {}
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage&) override {
        // The count is taken before any transcript is yielded, so it shows how much audio the
        // caller supplied.
        audioSeen = static_cast<int>(audio.collect().size());
        auto [out, continuation] = platform::makeStream<VoiceTranscript>();
        for (auto& t : transcripts) continuation.yield(t);
        if (failure)
            continuation.fail(failure);
        else
            continuation.finish();
        return std::move(out);
    }
    using VoiceRecogniser::transcribe;
};

}  // namespace

// Whatever the inner stream yields, the caller gets exactly one final transcript. Its text and
// settled text are the last inner text, whether or not that was marked final, and both are empty
// when nothing came.
TEST(VoiceRecogniser, RecordingGivesOneFinalTranscriptOfTheLatestText) {
    struct Case {
        std::vector<VoiceTranscript> inner;
        std::string text;
    };
    for (auto& c : std::vector<Case>{
             {{{"a", false}, {"a b", false}, {"a b c", true}}, "a b c"},
             {{{"a", false}, {"a b", false}}, "a b"},
             {{}, ""},
         }) {
        Playback recogniser;
        recogniser.transcripts = c.inner;
        auto out = recogniser.transcribe(std::vector<VoiceAudio>{}, VoiceLanguage::english()).collect();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], VoiceTranscript(c.text, true, c.text));
        EXPECT_EQ(recogniser.audioSeen, 0);  // already finished
    }

    // The failure arrives after one partial transcript, yet the first next() throws the
    // VoiceProblem itself and no transcript comes before it. The single silence buffer was still
    // consumed.
    Playback failing;
    failing.transcripts = {{"a", false}};
    failing.failure = std::make_exception_ptr(VoiceProblem(VoiceProblem::Case::languageMissing));
    auto stream = failing.transcribe(std::vector<VoiceAudio>{VoiceAudio::silence()}, VoiceLanguage::english());
    try {
        stream.next();
        FAIL() << "a transcript came through";
    } catch (const VoiceProblem& p) {
        EXPECT_EQ(p.kind(), VoiceProblem::Case::languageMissing);
    }
    EXPECT_EQ(failing.audioSeen, 1);
    // Playback does not override hasBetter, so this checks the base class's answer for English.
    EXPECT_FALSE(failing.hasBetter(VoiceLanguage::english()));
}
