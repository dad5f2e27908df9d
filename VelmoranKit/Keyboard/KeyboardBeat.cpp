/*
 * Runs one repeating main-queue timer whose pace is busy (every second) or idle (every five
 * seconds). The beat is busy while the last stir is under `settle` seconds old or underWay reports
 * work. start, wake and each firing call beat, which picks the pace, tells onBeat and schedules
 * the next firing. stir only cuts an idle wait short.
 */
#include "VelmoranKit/Keyboard/KeyboardBeat.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/Uptime.hpp"

namespace velmoran {

std::string_view KeyboardBeat::rawValue(Pace pace) { return pace == Pace::busy ? "busy" : "idle"; }

std::optional<KeyboardBeat::Pace> KeyboardBeat::fromRaw(std::string_view raw) {
    if (raw == "busy") return Pace::busy;
    if (raw == "idle") return Pace::idle;
    return std::nullopt;
}

double KeyboardBeat::every(Pace pace) { return pace == Pace::busy ? 1.0 : 5.0; }

double KeyboardBeat::tolerance(Pace pace) { return pace == Pace::busy ? 0.2 : 1.0; }

std::shared_ptr<KeyboardBeat> KeyboardBeat::make() { return std::make_shared<KeyboardBeat>(Made{}); }

KeyboardBeat::~KeyboardBeat() {
    if (timer_) timer_->cancel();
}

// The now hook, when set, replaces the uptime clock for every reading.
double KeyboardBeat::clock() const { return now ? now() : platform::Uptime::now(); }

void KeyboardBeat::start() {
    isRunning_ = true;
    stirred_ = clock();
    beat(0);
}

void KeyboardBeat::stop() {
    isRunning_ = false;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void KeyboardBeat::stir() {
    stirred_ = clock();
    // Only an idle wait is replaced; a pending busy timer is left running.
    if (isRunning_ && pace_ == Pace::idle) schedule(Pace::busy);
}

void KeyboardBeat::wake() {
    stirred_ = clock();
    if (isRunning_) beat(0);
}

void KeyboardBeat::fired() {
    VELMORAN_MAIN_THREAD_ONLY();
    if (!isRunning_) return;
    // Lateness counts only past the tolerance. For example, a busy timer due at 10 that fires at
    // 10.5 gives late 0.3, and one firing at 10.1 clamps to 0. A NaN result also becomes 0.
    const double late = clock() - due_ - tolerance(pace_);
    beat(std::isnan(late) ? 0 : std::max(0.0, late));
}

void KeyboardBeat::beat(double late) {
    const double t = clock();
    // stirred_ starts at minus infinity, so before any stir the difference is infinite and not
    // busy.
    bool busy = t - stirred_ < settle;
    if (!busy && underWay) {
        try {
            // underWay is asked only when no recent stir already made the beat busy; if it throws,
            // the beat counts as idle.
            busy = underWay();
        } catch (...) {
            platform::reportFailure({platform::Failure::Kind::threw, std::current_exception(), std::source_location::current()});
        }
    }
    pace_ = busy ? Pace::busy : Pace::idle;
    // A handler that throws is reported; the beat goes on.
    if (onBeat) {
        try {
            onBeat(late, pace_);
        } catch (...) {
            platform::reportFailure({platform::Failure::Kind::threw, std::current_exception(), std::source_location::current()});
        }
    }
    // If onBeat called stop, isRunning_ is false and nothing is rescheduled.
    if (isRunning_) schedule(pace_);
}

void KeyboardBeat::schedule(Pace pace) {
    // Cancelling first keeps at most one pending timer.
    if (timer_) timer_->cancel();
    timer_.reset();
    pace_ = pace;
    const double interval = every(pace);
    // due_ uses the same clock that fired reads, so lateness compares like with like.
    due_ = clock() + interval;
    std::weak_ptr<KeyboardBeat> weak = weak_from_this();
    timer_ = platform::MainQueue::shared().after(
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(interval)), [weak] {
            if (auto self = weak.lock()) self->fired();
        });
}

}  // namespace velmoran
