#pragma once
// The keyboard's heartbeat: one self-rescheduling timer on the main queue,
// about once a second while the user is active or work is under way and
// about every five seconds otherwise. And the keyboard's probe hooks, which
// cost nothing here.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran {

class KeyboardBeat : public std::enable_shared_from_this<KeyboardBeat> {
    struct Made {};

public:
    enum class Pace { busy, idle };
    static std::string_view rawValue(Pace pace);
    static std::optional<Pace> fromRaw(std::string_view raw);
    static double every(Pace pace);
    static double tolerance(Pace pace);

    static constexpr double settle = 5.0;

    // The timer holds the beat weakly, so the beat lives in a shared pointer.
    static std::shared_ptr<KeyboardBeat> make();
    explicit KeyboardBeat(Made) {}
    ~KeyboardBeat();
    KeyboardBeat(const KeyboardBeat&) = delete;
    KeyboardBeat& operator=(const KeyboardBeat&) = delete;

    std::function<void(double late, Pace pace)> onBeat;
    std::function<bool()> underWay;
    std::function<double()> now;

    Pace pace() const { return pace_; }
    bool isRunning() const { return isRunning_; }
    double stirred() const { return stirred_; }
    double due() const { return due_; }
    bool hasTimer() const { return timer_ != nullptr; }
    // What the pending timer was asked to allow; the main queue's timers fire on time.
    double timerTolerance() const { return tolerance(pace_); }

    void start();
    void stop();
    void stir();
    void wake();
    // The timer's action.
    void fired();

private:
    double clock() const;
    void beat(double late);
    void schedule(Pace pace);

    Pace pace_ = Pace::busy;
    bool isRunning_ = false;
    double stirred_ = -std::numeric_limits<double>::infinity();
    double due_ = 0;
    std::shared_ptr<platform::WorkItem> timer_;
};

// Timing and tracing hooks, all empty: `timed` only runs its body.
namespace KeyProbe {
template <class Name, class Details>
void note(Name&&, Details&&) {}
template <class Name>
void drew(Name&&) {}
template <class Name, class Details, class Body>
decltype(auto) timed(Name&&, Details&&, Body&& body) {
    return std::forward<Body>(body)();
}
inline void begin() {}
}  // namespace KeyProbe

}  // namespace velmoran
