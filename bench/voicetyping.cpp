// Voice typing's per-buffer and per-pulse work: the loudness meter, the
// keyboard's listener handing one buffer on, and the channel's report read
// and heartbeat write over a busy shared suite.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Task.hpp"
#include "VelmoranKit/Voice/ScriptedCapture.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "VelmoranKit/Voice/VoiceHere.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace {

using namespace velmoran;
using namespace std::chrono_literals;

// A home of its own, so the suites are fresh.
void freshHome() {
    static const auto home = std::filesystem::temp_directory_path() / ("velmoran-bench-voice-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("VELMORAN_HOME", home.c_str(), 1);
}

// A recogniser that only counts the buffers it is given.
class Counting : public VoiceRecogniser {
public:
    std::atomic<long> heard{0};
    VoiceReadiness readiness(const VoiceLanguage&, std::stop_token) override { return VoiceReadiness::ready; }
    void prepare(const VoiceLanguage&, const std::function<void(double)>&, std::stop_token) override {}
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage&) override {
        auto [out, continuation] = platform::makeStream<VoiceTranscript>();
        auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
        tasks_.start([this, input, continuation = continuation](std::stop_token) {
            while (input->next()) heard.fetch_add(1);
            continuation.finish();
        });
        return std::move(out);
    }
    using VoiceRecogniser::transcribe;

private:
    platform::TaskGroup tasks_;
};

void VoiceLoudnessHeard(benchmark::State& state) {
    const float levels[] = {0.0f, 0.001f, 0.02f, 0.3f, 0.9f, 0.05f};
    VoiceLoudness meter;
    std::size_t i = 0;
    for (auto _ : state) {
        meter.heard(levels[i++ % 6]);
        benchmark::DoNotOptimize(meter.level());
    }
}
BENCHMARK(VoiceLoudnessHeard);

void VoiceHereStreamingBuffer(benchmark::State& state) {
    freshHome();
    auto& queue = platform::MainQueue::shared();
    auto capture = ScriptedCapture::make();
    auto recogniser = std::make_shared<Counting>();
    auto here = VoiceHere::make(capture, recogniser);
    here->journal = nullptr;
    here->log = nullptr;
    VoiceLoudness meter;
    here->onSound = [&](float level) { meter.heard(level); };
    bool listening = false;
    here->start(VoiceLanguage::english(), [&](const VoiceHere::Event& event) {
        if (event.kind == VoiceHere::Event::Kind::listening) listening = true;
    });
    queue.runUntil([&] { return listening; });
    capture->setPiece([] { return VoiceAudio::tone(0.02, 0.2f); });
    long sent = 0;
    for (auto _ : state) {
        capture->push();
        ++sent;
        queue.runUntil([&] { return recogniser->heard.load() >= sent; });
    }
    here->stop();
    queue.drain();
}
BENCHMARK(VoiceHereStreamingBuffer)->Unit(benchmark::kMicrosecond);

// A suite holding 200 keys besides the dictation's own.
VoiceChannel busyChannel(const std::string& id) {
    freshHome();
    VoiceChannel channel(platform::Defaults::suite("group.app.velmoran"), [](std::string_view) {});
    for (int i = 0; i < 200; ++i) channel.defaults()->set("setting." + std::to_string(i), i);
    channel.report(VoiceReport{id, VoiceReport::Kind::listening, "hello there, how are you", std::nullopt,
                               platform::Date::now()});
    return channel;
}

void VoiceChannelPulse(benchmark::State& state) {
    const std::string id = "5C0F8A8E-1E7B-4C55-9E35-4F2B8B8F7C11";
    auto channel = busyChannel(id);
    std::int64_t beat = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel.report(id));
        benchmark::DoNotOptimize(channel.beats(VoiceEnd::app, id));
        channel.beat(VoiceEnd::keyboard, id, ++beat);
    }
}
BENCHMARK(VoiceChannelPulse)->Unit(benchmark::kMicrosecond);

void VoiceTypingReportArrived(benchmark::State& state) {
    freshHome();
    VoiceChannel channel(platform::Defaults::suite("group.app.velmoran"), [](std::string_view) {});
    for (int i = 0; i < 200; ++i) channel.defaults()->set("setting." + std::to_string(i), i);
    channel.setStatus(VoiceStatus::ready(platform::Date::now().adding(3600)));
    auto voice = std::make_shared<VoiceTyping>(
        channel, std::weak_ptr<TextTarget>(), [] { return true; }, [] { return VoiceLanguage::english(); }, [] {});
    voice->journal = nullptr;
    voice->capture = nullptr;
    voice->tap();
    auto command = channel.command(platform::Date::now());
    channel.report(VoiceReport{command->id, VoiceReport::Kind::listening, "hello there", std::nullopt,
                               platform::Date::now()});
    for (auto _ : state) voice->reportArrived();
    voice->cancel();
    platform::MainQueue::shared().drain();
}
BENCHMARK(VoiceTypingReportArrived)->Unit(benchmark::kMicrosecond);

}  // namespace
