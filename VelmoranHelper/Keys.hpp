#pragma once
// The key watcher: sees every key press of the session through the event tap
// and turns three gestures into callbacks: the Option+Space hold (with arrows,
// letters, return and escape while held), captured keys (return, tab,
// escape, when asked for), and the Fn hold that starts dictation. Events of
// these gestures are swallowed; everything else passes unchanged.
//
// Main thread only (checked in test builds). The handler decides pass or swallow without allocating,
// locking or doing I/O; callbacks are queued on the main queue and run after
// the tap has answered.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Desktop/EventTap.hpp"
#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran::helper {

namespace Key {
inline constexpr std::int64_t space = 49;
inline constexpr std::int64_t returnKey = 36;
inline constexpr std::int64_t tab = 48;
inline constexpr std::int64_t escape = 53;
inline constexpr std::int64_t downArrow = 125;
inline constexpr std::int64_t upArrow = 126;
inline constexpr std::int64_t fn = 63;
// The lower-case letter of an ANSI letter key, or '\0'.
char letter(std::int64_t code) noexcept;
}  // namespace Key

class Keys : public std::enable_shared_from_this<Keys> {
public:
    // How long Fn must stay down before dictation starts.
    static constexpr platform::Clock::Duration fnHoldDelay = std::chrono::milliseconds(220);

    // A watcher with nothing installed. Hold durations are measured on
    // `clock` (the main queue's clock when absent); the Fn timer runs on the
    // main queue's clock.
    static std::shared_ptr<Keys> make(std::shared_ptr<platform::Clock> clock = nullptr);

    // Installs the tap (once); false when the system refuses it.
    bool start();
    bool listening() const { return tap_ != nullptr; }

    bool passthrough = false;
    // Names among "return", "tab", "escape"; other names are ignored.
    void setCapture(const std::vector<std::string>& names);
    std::set<std::string> capture() const;

    std::function<void()> onHoldDown;
    std::function<void(int by)> onHoldMove;
    std::function<void(std::string letter)> onHoldLetter;
    std::function<void(double milliseconds, bool cancelled)> onHoldUp;
    std::function<void(std::string key)> onCaptured;
    std::function<void()> onFnDown;
    std::function<void()> onFnUp;

    // The tap's handler: true passes the event on, false swallows it.
    bool handle(const platform::KeyEvent& event);

    bool holding() const { return holdSince_.has_value(); }
    bool fnHeld() const { return fnHeld_; }
    bool fnVoice() const { return fnVoice_; }

    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;

private:
    explicit Keys(std::shared_ptr<platform::Clock> clock);

    void endHold(bool cancelled);
    void fnPressed();
    void fnReleased();
    void cancelFnTimer();

    // Queues a callback with the watcher kept alive until it runs.
    template <class Fn>
    void queue(Fn fn);

    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<platform::EventTap> tap_;
    std::optional<platform::Clock::Instant> holdSince_;
    std::uint8_t capture_ = 0;  // bits of the captured key names
    bool fnHeld_ = false;
    bool fnVoice_ = false;
    std::shared_ptr<platform::WorkItem> fnTimer_;
};

}  // namespace velmoran::helper
