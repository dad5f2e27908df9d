#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Voice/VoiceConverter.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"
#include "tests/support/CaseNames.hpp"

using namespace velmoran;
using platform::AudioBuffer;
using platform::AudioFormat;
using platform::SampleFormat;

namespace {

// A sine of `hz` in `format`, frames [start, start + frames) of one signal.
std::shared_ptr<AudioBuffer> sine(const AudioFormat& format, double hz, std::uint32_t start, std::uint32_t frames,
                                  float amplitude = 0.5f) {
    auto buffer = AudioBuffer::make(format, frames);
    buffer->setFrameLength(frames);
    for (std::uint32_t c = 0; c < format.channels; ++c) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            double v = amplitude * std::sin(2 * M_PI * hz * (start + i) / format.sampleRate);
            std::size_t at = i * buffer->stride();
            if (auto* f = buffer->floatChannel(c)) f[at] = static_cast<float>(v);
            if (auto* s = buffer->int16Channel(c)) s[at] = static_cast<std::int16_t>(v * 32767);
        }
    }
    return buffer;
}

std::vector<float> channel(const AudioBuffer& buffer, std::uint32_t c) {
    std::vector<float> out;
    for (std::uint32_t i = 0; i < buffer.frameLength(); ++i) {
        std::size_t at = i * buffer.stride();
        if (auto* f = buffer.floatChannel(c)) out.push_back(f[at]);
        if (auto* s = buffer.int16Channel(c)) out.push_back(s[at] / 32768.0f);
    }
    return out;
}

// Streams `seconds` of a sine through a converter in `chunk`-frame buffers
// and gathers channel 0 of the output.
std::vector<float> stream(VoiceConverter& converter, const AudioFormat& from, double hz, double seconds,
                          std::uint32_t chunk) {
    std::vector<float> out;
    auto total = static_cast<std::uint32_t>(seconds * from.sampleRate);
    for (std::uint32_t at = 0; at < total; at += chunk) {
        auto result = converter.convert(sine(from, hz, at, std::min(chunk, total - at)));
        if (result) {
            auto samples = channel(*result, 0);
            out.insert(out.end(), samples.begin(), samples.end());
        }
    }
    return out;
}

double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += samples[i] * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Correlation with a reference sine of `hz` at `rate`: near 1 when the
// output is that sine, in phase with the input (no priming delay beyond
// the resampler's own alignment).
double match(const std::vector<float>& samples, double hz, double rate, float amplitude, std::size_t from,
             std::size_t to) {
    double err = 0;
    for (std::size_t i = from; i < to; ++i) {
        double expected = amplitude * std::sin(2 * M_PI * hz * i / rate);
        err = std::max(err, std::abs(samples[i] - expected));
    }
    return err;
}

}  // namespace

TEST(VoiceConverter, CapacityIsTheCeilingOfTheRatioPlusSlack) {
    EXPECT_EQ(VoiceConverter::capacity(4800, 48000, 16000), 1632u);
    EXPECT_EQ(VoiceConverter::capacity(4096, 44100, 16000), 1487u + 32u);  // 1486.07 up
    EXPECT_EQ(VoiceConverter::capacity(160, 16000, 48000), 480u + 32u);
    EXPECT_EQ(VoiceConverter::capacity(1, 3, 1), 1u + 32u);
    EXPECT_FALSE(VoiceConverter::capacity(4096, 0, 16000));
    EXPECT_FALSE(VoiceConverter::capacity(4096, NAN, 16000));
    EXPECT_FALSE(VoiceConverter::capacity(4294967295u, 1, 16000));  // would not fit in 32 bits
}

TEST(VoiceConverter, EmptyInputGivesNothingAndBuildsNothing) {
    VoiceConverter converter(AudioFormat::standard(16000, 1));
    auto empty = AudioBuffer::make(AudioFormat::standard(48000, 2), 64);
    EXPECT_EQ(converter.convert(empty), nullptr);
    EXPECT_EQ(converter.builds(), 0);
}

TEST(VoiceConverter, BufferInTheTargetFormatPassesAsTheSameObject) {
    AudioFormat target = AudioFormat::standard(16000, 1);
    VoiceConverter converter(target);
    std::shared_ptr<const AudioBuffer> in = sine(target, 440, 0, 1600);
    EXPECT_EQ(converter.convert(in).get(), in.get());
    EXPECT_EQ(converter.builds(), 0);
}

struct RateCase {
    double from;
    double to;
    std::uint32_t chunk;
};

class VoiceConverterRates : public ::testing::TestWithParam<RateCase> {};

// Down and up, integer and fractional ratios, buffers of awkward sizes: the
// frame count follows the ratio over a long stream (no drift, no lost or
// doubled samples between buffers), and a tone well inside the band comes out
// as the same tone at the same level and phase.
TEST_P(VoiceConverterRates, StreamKeepsTheRatioAndTheSignal) {
    auto [from, to, chunk] = GetParam();
    AudioFormat source = AudioFormat::standard(from, 1);
    VoiceConverter converter(AudioFormat::standard(to, 1));
    double seconds = 2.0;
    auto out = stream(converter, source, 300, seconds, chunk);
    double expected = seconds * to;
    // Only the resampler's look-ahead (a few ms at most) is held back.
    EXPECT_LE(out.size(), static_cast<std::size_t>(expected) + 1);
    EXPECT_GE(out.size(), static_cast<std::size_t>(expected - 0.01 * to));
    std::size_t settleFrom = static_cast<std::size_t>(0.1 * to), settleTo = out.size() - 10;
    EXPECT_NEAR(rms(out, settleFrom, settleTo), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_LT(match(out, 300, to, 0.5f, settleFrom, settleTo), 0.02);
    EXPECT_EQ(converter.builds(), 1);
}

std::string rateLabel(const RateCase& c) {
    return std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)) + " by " + std::to_string(c.chunk);
}

INSTANTIATE_TEST_SUITE_P(Ratios, VoiceConverterRates,
                         ::testing::Values(RateCase{48000, 16000, 4800}, RateCase{44100, 16000, 4096},
                                           RateCase{16000, 48000, 160}, RateCase{8000, 16000, 333},
                                           RateCase{22050, 16000, 1}, RateCase{16000, 44100, 4096}),
    ::velmoran::testing::caseNamesBy(&rateLabel));

TEST(VoiceConverter, DownsamplingRemovesWhatTheTargetCannotCarry) {
    // 12 kHz is above the 8 kHz Nyquist of a 16 kHz target: it must not fold
    // back into the band as a 4 kHz alias.
    AudioFormat source = AudioFormat::standard(48000, 1);
    VoiceConverter converter(AudioFormat::standard(16000, 1));
    auto out = stream(converter, source, 12000, 1.0, 4096);
    EXPECT_LT(rms(out, 1600, out.size() - 10), 0.01);
}

TEST(VoiceConverter, NoOutputYetIsNotAnError) {
    AudioFormat source = AudioFormat::standard(48000, 1);
    VoiceConverter converter(AudioFormat::standard(16000, 1));
    // One frame cannot yet be filtered: it is held and comes out later.
    EXPECT_EQ(converter.convert(sine(source, 300, 0, 1)), nullptr);
    auto later = converter.convert(sine(source, 300, 1, 4800));
    ASSERT_NE(later, nullptr);
    EXPECT_GT(later->frameLength(), 1500u);
}

TEST(VoiceConverter, ChannelsAreMixedDownAndSpreadOut) {
    AudioFormat stereo{SampleFormat::float32, 16000, 2, true};
    auto in = AudioBuffer::make(stereo, 4);
    in->setFrameLength(4);
    float* left = in->floatChannel(0);
    float* right = in->floatChannel(1);
    for (int i = 0; i < 4; ++i) {
        left[i * 2] = 0.2f;
        right[i * 2] = 0.6f;
    }
    VoiceConverter toMono(AudioFormat::standard(16000, 1));
    auto mono = toMono.convert(in);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->frameLength(), 4u);
    for (float v : channel(*mono, 0)) EXPECT_FLOAT_EQ(v, 0.4f);

    VoiceConverter toStereo(AudioFormat::standard(16000, 2));
    auto spread = toStereo.convert(mono);
    ASSERT_NE(spread, nullptr);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (float v : channel(*spread, c)) EXPECT_FLOAT_EQ(v, 0.4f);
}

TEST(VoiceConverter, IntegerSamplesBothWays) {
    AudioFormat ints{SampleFormat::int16, 16000, 1, true};
    auto in = AudioBuffer::make(ints, 3);
    in->setFrameLength(3);
    in->int16Channel(0)[0] = -32768;
    in->int16Channel(0)[1] = 16384;
    in->int16Channel(0)[2] = 0;
    VoiceConverter toFloat(AudioFormat::standard(16000, 1));
    auto floats = toFloat.convert(in);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(channel(*floats, 0), (std::vector<float>{-1.0f, 0.5f, 0.0f}));

    // Out-of-range floats are clipped, not wrapped.
    auto loud = AudioBuffer::make(AudioFormat::standard(16000, 1), 2);
    loud->setFrameLength(2);
    loud->floatChannel(0)[0] = 3.0f;
    loud->floatChannel(0)[1] = -3.0f;
    VoiceConverter toInt(ints);
    auto back = toInt.convert(loud);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->int16Channel(0)[0], 32767);
    EXPECT_EQ(back->int16Channel(0)[1], -32768);
}

TEST(VoiceConverter, ANewSourceFormatBuildsANewConverterEachTime) {
    VoiceConverter converter(AudioFormat::standard(16000, 1));
    AudioFormat a = AudioFormat::standard(48000, 1), b = AudioFormat::standard(44100, 2);
    converter.convert(sine(a, 300, 0, 4800));
    converter.convert(sine(a, 300, 4800, 4800));
    EXPECT_EQ(converter.builds(), 1);
    converter.convert(sine(b, 300, 0, 4410));
    EXPECT_EQ(converter.builds(), 2);
    converter.convert(sine(a, 300, 0, 4800));
    EXPECT_EQ(converter.builds(), 3);
}

TEST(VoiceConverter, NoConversionFailsForEveryBufferOfThatFormat) {
    AudioFormat source = AudioFormat::standard(48000, 2);
    // A buffer cannot be made in an invalid format, so take a target that is
    // invalid instead: nothing converts into it.
    VoiceConverter nowhere(AudioFormat{SampleFormat::float32, 0, 1, false});
    for (int i = 0; i < 2; ++i) {
        try {
            nowhere.convert(sine(source, 300, 0, 160));
            FAIL() << "converted into an invalid format";
        } catch (const VoiceProblem& problem) {
            EXPECT_EQ(problem.kind(), VoiceProblem::Case::failed);
        }
    }
    EXPECT_EQ(nowhere.builds(), 0);
}
