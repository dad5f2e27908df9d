#pragma once
// What the tests of voice typing share: the main queue on a manual clock with
// a wall clock that moves with it, a recogniser driven by hand, and notes
// caught instead of written to the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran::testing {

// A recogniser whose transcripts the test writes: each transcription's
// output is handed to the test, which yields, fails or finishes it.
class HandRecogniser : public VoiceRecogniser {
public:
    std::map<VoiceLanguage, VoiceReadiness> ready;

    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token = {}) override {
        std::lock_guard lock(mutex_);
        auto it = ready.find(language);
        return it == ready.end() ? VoiceReadiness::ready : it->second;
    }
    void prepare(const VoiceLanguage&, const std::function<void(double)>&, std::stop_token = {}) override {}
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) override {
        auto [out, continuation] = platform::makeStream<VoiceTranscript>();
        std::lock_guard lock(mutex_);
        passes_.push_back(Pass{language, continuation, std::make_shared<VoiceAudioStream>(std::move(audio)), {}});
        return std::move(out);
    }
    VoiceTranscriptStream transcribe(std::vector<VoiceAudio> recording, const VoiceLanguage& language) override {
        auto [out, continuation] = platform::makeStream<VoiceTranscript>();
        std::lock_guard lock(mutex_);
        passes_.push_back(Pass{language, continuation, nullptr, std::move(recording)});
        return std::move(out);
    }

    std::size_t passes() const {
        std::lock_guard lock(mutex_);
        return passes_.size();
    }
    VoiceLanguage language(std::size_t pass) const {
        std::lock_guard lock(mutex_);
        return passes_.at(pass).language;
    }
    std::size_t recorded(std::size_t pass) const {
        std::lock_guard lock(mutex_);
        return passes_.at(pass).recording.size();
    }
    platform::Continuation<VoiceTranscript> output(std::size_t pass) const {
        std::lock_guard lock(mutex_);
        return passes_.at(pass).output;
    }
    // Whether the live input of a pass has ended.
    bool inputEnded(std::size_t pass) {
        std::shared_ptr<VoiceAudioStream> input;
        {
            std::lock_guard lock(mutex_);
            input = passes_.at(pass).input;
        }
        if (!input) return true;
        bool timedOut = false;
        for (;;) {
            auto value = input->nextFor(std::chrono::milliseconds(0), &timedOut);
            if (timedOut) return false;
            if (!value) return true;
        }
    }

private:
    struct Pass {
        VoiceLanguage language;
        platform::Continuation<VoiceTranscript> output;
        std::shared_ptr<VoiceAudioStream> input;
        std::vector<VoiceAudio> recording;
    };
    mutable std::mutex mutex_;
    std::vector<Pass> passes_;
};

struct Note {
    std::string name;
    std::map<std::string, double> measures;
    std::map<std::string, std::string> tags;
    bool urgent = false;
};

// The main queue on a manual clock; the wall clock moves with it.
class ManualTime {
public:
    ManualTime() {
        platform::MainQueue::shared().setClock(clock);
        platform::Date::setNowProvider([this] {
            std::lock_guard lock(mutex);
            return wall;
        });
    }
    ~ManualTime() {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
        platform::Date::setNowProvider({});
    }
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    // Moves both clocks, firing what falls due on the way, and runs the queue.
    void advance(platform::Clock::Duration by) {
        // Work already queued (a task's first step) starts its waits first.
        platform::MainQueue::shared().drain();
        {
            std::lock_guard lock(mutex);
            wall = wall.adding(std::chrono::duration<double>(by).count());
        }
        clock->advance(by);
        platform::MainQueue::shared().drain();
    }
    // Advances in steps of `step`, serving the queue in between.
    void advanceBy(platform::Clock::Duration by, platform::Clock::Duration step) {
        for (auto gone = platform::Clock::Duration{0}; gone < by; gone += step) advance(std::min(step, by - gone));
    }
    // Serves the queue until the condition holds (work from other threads
    // included); fails the test when it does not come to hold.
    void until(const std::function<bool()>& condition) {
        EXPECT_TRUE(servedUntil(condition)) << "the condition never held";
    }
    // Serves the queue a little: for checks that something did not happen.
    void briefly() {
        for (int i = 0; i < 5; ++i) platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(2));
    }
    platform::Date now() const {
        std::lock_guard lock(mutex);
        return wall;
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();

private:
    mutable std::mutex mutex;
    platform::Date wall{10'000};
};

}  // namespace velmoran::testing
