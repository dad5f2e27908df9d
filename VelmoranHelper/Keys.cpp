/*
 * Implements the key watcher's tap handler, which sorts each key event into pass (true) or swallow
 * (false) using three pieces of state: holdSince_ for the Option+Space hold, fnHeld_ and fnVoice_
 * for the Fn hold, and the capture_ bits. Flags-changed events drive the Fn hold and end an
 * Option+Space hold. Key downs start that hold or report captured keys. Callbacks go through
 * queue(), so they run on the main queue after the tap has answered, with the watcher kept alive.
 * start() must install the tap before any event reaches handle().
 */
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranHelper/Keys.hpp"

#include <array>
#include <utility>

#include "Platform/Desktop/Desktop.hpp"

namespace velmoran::helper {

using platform::EventFlags::command;
using platform::EventFlags::control;
using platform::EventFlags::option;
using platform::EventType;

namespace {

// Shift and Fn are not counted, so Shift+Option+Space still equals `option` here and starts a
// hold.
constexpr std::uint64_t chordFlags = control | option | command;

// Key codes of the ANSI letter keys, indexed by code.
constexpr std::array<char, 64> letterTable = [] {
    // Codes not listed keep '\0', so Key::letter of space (49) is '\0'.
    std::array<char, 64> table{};
    constexpr std::pair<char, int> keys[] = {
        {'a', 0},  {'b', 11}, {'c', 8},  {'d', 2},  {'e', 14}, {'f', 3},  {'g', 5},  {'h', 4},  {'i', 34},
        {'j', 38}, {'k', 40}, {'l', 37}, {'m', 46}, {'n', 45}, {'o', 31}, {'p', 35}, {'q', 12}, {'r', 15},
        {'s', 1},  {'t', 17}, {'u', 32}, {'v', 9},  {'w', 13}, {'x', 7},  {'y', 16}, {'z', 6},
    };
    for (auto [letter, code] : keys) table[static_cast<std::size_t>(code)] = letter;
    return table;
}();

struct Capturable {
    std::int64_t code;
    std::string_view name;
    std::uint8_t bit;
};
// The bits are distinct powers of two; capturing "return" and "escape" gives 1|4 = 5.
constexpr std::array<Capturable, 3> capturable{{
    {Key::returnKey, "return", 1},
    {Key::tab, "tab", 2},
    {Key::escape, "escape", 4},
}};

}  // namespace

char Key::letter(std::int64_t code) noexcept {
    // Arrow codes 125 and 126, or negative codes, fall outside the table and yield '\0'.
    if (code < 0 || code >= static_cast<std::int64_t>(letterTable.size())) return '\0';
    return letterTable[static_cast<std::size_t>(code)];
}

std::shared_ptr<Keys> Keys::make(std::shared_ptr<platform::Clock> clock) {
    if (!clock) clock = platform::MainQueue::shared().clock();
    return std::shared_ptr<Keys>(new Keys(std::move(clock)));
}

Keys::Keys(std::shared_ptr<platform::Clock> clock) : clock_(std::move(clock)) {}

bool Keys::start() {
    VELMORAN_MAIN_THREAD_ONLY();
    if (tap_) return true;
    // The tap holds the watcher weakly: it must not keep it alive, and once
    // the watcher is gone every event passes.
    std::weak_ptr<Keys> weak = weak_from_this();
    auto tap = platform::Desktop::eventTaps()->install([weak](const platform::KeyEvent& event) {
        auto self = weak.lock();
        return self ? self->handle(event) : true;
    });
    // tap_ stays null, so listening() reports false and a later start() can try again.
    if (!tap) return false;
    tap_ = std::move(tap);
    tap_->setEnabled(true);
    return true;
}

void Keys::setCapture(const std::vector<std::string>& names) {
    VELMORAN_MAIN_THREAD_ONLY();
    // Cleared first so each call replaces the set; unknown names add no bit, and repeated names
    // set the same bit.
    capture_ = 0;
    for (const auto& name : names) {
        for (const auto& c : capturable) {
            if (c.name == name) capture_ |= c.bit;
        }
    }
}

std::set<std::string> Keys::capture() const {
    std::set<std::string> names;
    for (const auto& c : capturable) {
        if (capture_ & c.bit) names.emplace(c.name);
    }
    return names;
}

template <class Fn>
void Keys::queue(Fn fn) {
    // The strong capture requires the watcher to be owned by a shared_ptr, which make() ensures.
    platform::MainQueue::shared().async([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
}

bool Keys::handle(const platform::KeyEvent& event) {
    VELMORAN_MAIN_THREAD_ONLY();
    // The system switches the tap off when the handler is slow or on user input; it is switched
    // back on and the event passes.
    if (event.type == EventType::tapDisabledByTimeout || event.type == EventType::tapDisabledByUserInput) {
        if (tap_) tap_->setEnabled(true);
        return true;
    }
    const std::int64_t code = event.code;
    const std::uint64_t flags = event.flags;

    if (event.type == EventType::flagsChanged) {
        if (code == Key::fn) {
            if (flags & platform::EventFlags::secondaryFn) {
                fnPressed();
            } else {
                fnReleased();
            }
        }
        // Releasing Option ends the hold as not cancelled, even while space is still down.
        if (holdSince_ && !(flags & option)) endHold(false);
        return true;
    }

    const bool down = event.type == EventType::keyDown;
    const bool up = event.type == EventType::keyUp;
    // Fn used together with another key is a chord, not a dictation hold.
    if (down && fnHeld_ && !fnVoice_) cancelFnTimer();

    // This check comes after the Fn chord bookkeeping, so the Fn state stays right. While
    // passthrough is on, only an Option release can end a hold.
    if (passthrough) return true;

    if (holdSince_) {
        if (code == Key::space) {
            // Repeated space downs during a hold are swallowed with no effect.
            if (up) endHold(false);
        } else if (down) {
            switch (code) {
                case Key::downArrow:
                    queue([](Keys& k) {
                        if (k.onHoldMove) k.onHoldMove(+1);
                    });
                    break;
                case Key::upArrow:
                    queue([](Keys& k) {
                        if (k.onHoldMove) k.onHoldMove(-1);
                    });
                    break;
                case Key::returnKey: endHold(false); break;
                case Key::escape: endHold(true); break;
                default:
                    if (char c = Key::letter(code)) {
                        queue([c](Keys& k) {
                            if (k.onHoldLetter) k.onHoldLetter(std::string(1, c));
                        });
                    }
                    break;
            }
        }
        // Every key event that reaches this point during a hold is swallowed, including keys that
        // have no action.
        return false;
    }

    // Outside a hold, key ups pass.
    if (!down) return true;

    if (code == Key::space && (flags & chordFlags) == option) {
        // Auto-repeats are swallowed without resetting holdSince_, so the duration is measured
        // from the first press.
        if (event.autoRepeat) return false;
        holdSince_ = clock_->now();
        queue([](Keys& k) {
            if (k.onHoldDown) k.onHoldDown();
        });
        return false;
    }

    // With Control, Option or Command held, the event is a shortcut: Command+Return passes even
    // when return is captured.
    if (capture_ == 0 || (flags & chordFlags) != 0) return true;
    for (const auto& c : capturable) {
        if (c.code != code) continue;
        // A capturable key that was not asked for passes.
        if (!(capture_ & c.bit)) return true;
        queue([name = c.name](Keys& k) {
            if (k.onCaptured) k.onCaptured(std::string(name));
        });
        return false;
    }
    return true;
}

void Keys::endHold(bool cancelled) {
    // holdSince_ is cleared before queueing, so an Option release followed by a space up reports
    // onHoldUp only once.
    if (!holdSince_) return;
    const auto since = *holdSince_;
    holdSince_.reset();
    // For example, a 1.5 s hold reports 1500.0.
    const double ms = std::chrono::duration<double, std::milli>(clock_->now() - since).count();
    queue([ms, cancelled](Keys& k) {
        if (k.onHoldUp) k.onHoldUp(ms, cancelled);
    });
}

void Keys::fnPressed() {
    // Fn flag events can repeat while Fn is down; only the first one arms the timer.
    if (fnHeld_) return;
    fnHeld_ = true;
    std::weak_ptr<Keys> weak = weak_from_this();
    if (fnTimer_) fnTimer_->cancel();
    // The timer runs on the main queue and calls onFnDown directly. fnHeld_ is checked again in
    // case Fn was released first, and passthrough stops dictation from starting.
    fnTimer_ = platform::MainQueue::shared().after(fnHoldDelay, [weak] {
        auto self = weak.lock();
        if (!self || !self->fnHeld_ || self->passthrough) return;
        self->fnVoice_ = true;
        if (self->onFnDown) self->onFnDown();
    });
}

void Keys::fnReleased() {
    if (!fnHeld_) return;
    fnHeld_ = false;
    cancelFnTimer();
    // onFnUp follows only a reported onFnDown, so a short tap or a chord reports nothing.
    if (fnVoice_) {
        fnVoice_ = false;
        queue([](Keys& k) {
            if (k.onFnUp) k.onFnUp();
        });
    }
}

void Keys::cancelFnTimer() {
    if (!fnTimer_) return;
    fnTimer_->cancel();
    fnTimer_.reset();
}

}  // namespace velmoran::helper
