#pragma once
// The session's keyboard event tap: a callback that sees every key down, key
// up and modifier change of the user's session on the main run loop, and may
// swallow the event. This machine offers no such tap (RefusedEventTaps); the
// simulated desktop offers one that tests and test mode feed by hand.
#include <cstdint>
#include <functional>
#include <memory>

namespace velmoran::platform {

enum class EventType : std::uint32_t {
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    // Notices, not key events: the system turned the tap off after a slow
    // callback or because of user input. The tap stays off until re-enabled.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// Modifier flags as the keyboard reports them.
namespace EventFlags {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t secondaryFn = 0x800000;
}  // namespace EventFlags

struct KeyEvent {
    EventType type = EventType::keyDown;
    std::int64_t code = 0;  // the virtual key code
    std::uint64_t flags = 0;
    bool autoRepeat = false;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// An installed tap. It lives as long as someone holds it; the tap is only
// served while enabled.
class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;
};

class EventTaps {
public:
    // Answers true to pass the event on to the focused application, false
    // to swallow it. Called on the main queue.
    using Callback = std::function<bool(const KeyEvent& event)>;

    virtual ~EventTaps() = default;
    // Installs a tap for key down, key up and flags changed, at the head of
    // the session's taps. nullptr when the system refuses.
    virtual std::shared_ptr<EventTap> install(Callback callback) = 0;
};

// This machine: there is no session event tap to install.
class RefusedEventTaps final : public EventTaps {
public:
    std::shared_ptr<EventTap> install(Callback callback) override;
};

}  // namespace velmoran::platform
