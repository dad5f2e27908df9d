// The keys view's bridge to the touch engine.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

// A step given no time of its own is stamped with the uptime at the moment it runs, so the engine
// always receives a concrete time.
double stamped(std::optional<double> time) { return time ? *time : platform::Uptime::now(); }

// Turns an absolute uptime deadline into a sleep length. For example, a deadline of 10.2 with
// uptime at 10.0 gives 0.2 s, rounded up to whole clock ticks.
platform::Clock::Duration until(double due) {
    const double wait = due - platform::Uptime::now();
    // A deadline already past, exactly now, or not finite (NaN or infinity) becomes a zero wait,
    // so the sleep resumes at once and no infinite value reaches the duration cast.
    if (!std::isfinite(wait) || wait <= 0) return platform::Clock::Duration::zero();
    // Rounded up, so the wake-up never comes a tick before its deadline.
    return std::chrono::ceil<platform::Clock::Duration>(std::chrono::duration<double>(wait));
}

// Wakes the engine at each deadline it names, until it names none.
platform::MainTask wakeUps(std::weak_ptr<KeyPresses> bridge, std::shared_ptr<KeyboardModel> model, double due,
                           std::function<void(KeyPresses&)> show) {
    // The bridge is held weakly, so a pending wake-up never keeps it alive. The model is held
    // strongly, so the engine can still be handed it after the caller's reference is gone.
    for (;;) {
        co_await platform::MainTask::sleep(until(due));
        // If the bridge was destroyed during the sleep, the task ends without touching the engine.
        auto self = bridge.lock();
        if (!self) co_return;
        // The engine gets both the real time and the deadline it asked for, since the wake can
        // come later than due. It answers with its next deadline, or none.
        const auto next = self->engine()->woke(platform::Uptime::now(), due, *model);
        // Whatever the engine changed on waking is published before the next sleep.
        show(*self);
        // No deadline, or a non-finite one, ends the loop. Otherwise it sleeps again until the new
        // deadline.
        if (!next || !std::isfinite(*next)) co_return;
        due = *next;
    }
}

}  // namespace

std::shared_ptr<KeyPresses> KeyPresses::make() {
    auto made = std::make_shared<KeyPresses>(std::make_shared<TouchEngine>());
    // Subscribing must wait until the object is owned by a shared_ptr: weak_from_this inside the
    // constructor would yield an empty pointer. A bridge built straight from the constructor is
    // therefore never subscribed.
    made->watch();
    return made;
}

KeyPresses::KeyPresses(std::shared_ptr<TouchEngine> engine) : engine_(std::move(engine)) {}

KeyPresses::~KeyPresses() {
    // Cancels a pending wake-up; the task's own weak check covers a wake that is already running.
    if (timer_) timer_->cancel();
}

std::shared_ptr<KeyPress> KeyPresses::press(const Key& key) {
    // A linear search, so the same key always gets the same press object and every view of that
    // key follows one state. Entries are never removed, so keys_ only grows.
    for (const auto& [k, p] : keys_) {
        if (k == key) return p;
    }
    keys_.emplace_back(key, std::make_shared<KeyPress>());
    return keys_.back().second;
}

// Removes every occurrence of the id, so a later touch reusing that id can begin afresh.
void KeyPresses::forget(TouchID id) { std::erase(begun_, id); }

void KeyPresses::update(const std::vector<ui::SpatialTouch>& events, double width, KeyboardModel& model) {
    for (const auto& event : events) {
        const auto id = static_cast<TouchID>(event.identifier);
        switch (event.phase) {
        case ui::TouchPhase::active:
            // A touch the engine still tracks is a move. An unknown one not yet in begun_ is new
            // and is recorded before the engine hears of it.
            if (engine_->presses().contains(id)) {
                touchMoved(id, event.location, std::nullopt, model);
            } else if (std::find(begun_.begin(), begun_.end(), id) == begun_.end()) {
                // A touch the engine let go of is not begun again.
                begun_.push_back(id);
                // Only a beginning carries the keys' width; later steps do without it.
                touchBegan(id, event.location, std::nullopt, width, model);
            }
            break;
        case ui::TouchPhase::ended:
            // The id leaves begun_ before the engine ends it, so bookkeeping and engine agree even
            // if ending publishes changes.
            forget(id);
            touchEnded(id, std::nullopt, model);
            break;
        case ui::TouchPhase::cancelled:
            forget(id);
            touchCancelled(id, std::nullopt, model);
            break;
        }
    }
}

// When the gesture finishes, every event's touch ends, whatever its phase. Only a cancelled phase
// is reported as a cancellation.
void KeyPresses::finish(const std::vector<ui::SpatialTouch>& events, KeyboardModel& model) {
    for (const auto& event : events) {
        const auto id = static_cast<TouchID>(event.identifier);
        forget(id);
        if (event.phase == ui::TouchPhase::cancelled)
            touchCancelled(id, std::nullopt, model);
        else
            touchEnded(id, std::nullopt, model);
    }
}

void KeyPresses::reset() {
    // The wake-up is cancelled first, so no wake can run against a half-reset engine. Clearing
    // begun_ lets any still-active touch begin again, and the final show publishes every key
    // lifted and the callout gone.
    if (timer_) timer_->cancel();
    timer_.reset();
    begun_.clear();
    engine_->reset();
    show();
}

void KeyPresses::touchBegan(TouchID id, platform::Point at, std::optional<double> time, double width,
                            KeyboardModel& model) {
    // Every touch step runs in the same order: the engine updates, the views are refreshed, then
    // the pending wake-up is replaced by the engine's fresh deadline.
    engine_->began(id, at, stamped(time), width, model);
    show();
    schedule(model);
}

void KeyPresses::touchMoved(TouchID id, platform::Point to, std::optional<double> time, KeyboardModel& model) {
    engine_->moved(id, to, stamped(time), model);
    show();
    schedule(model);
}

void KeyPresses::touchEnded(TouchID id, std::optional<double> time, KeyboardModel& model) {
    engine_->ended(id, stamped(time), model);
    show();
    schedule(model);
}

void KeyPresses::touchCancelled(TouchID id, std::optional<double> time, KeyboardModel& model) {
    engine_->cancelled(id, stamped(time), model);
    show();
    schedule(model);
}

void KeyPresses::show() {
    const auto& down = engine_->keysDown();
    // The two lists are compared by membership. For example, shown [a,b] against down [b,c] have
    // equal sizes, but c is missing from shown, so they differ.
    const bool same = down.size() == shown_.size() && std::all_of(down.begin(), down.end(), [&](const Key& k) {
                          return std::find(shown_.begin(), shown_.end(), k) != shown_.end();
                      });
    if (!same) {
        // Continuing that example, a lifts, b is set down again (setDown ignores an unchanged
        // value), c goes down, and shown_ becomes [b,c].
        for (const Key& k : shown_) {
            if (std::find(down.begin(), down.end(), k) != down.end()) continue;
            // Lifting only searches the existing presses; any key in shown_ already got one when
            // it was set down.
            for (const auto& [key, p] : keys_)
                if (key == k) p->setDown(false);
        }
        for (const Key& k : down) press(k)->setDown(true);
        shown_ = down;
        // A host that draws the keys as one tree follows the bridge, not each key.
        observers_.tell("keys");
    }
    std::optional<Callout> now;
    if (const auto& c = engine_->callout()) now = Callout{c->key, c->rect};
    // Observers hear of the callout only when key or rect actually changed.
    if (now != callout_) {
        callout_ = std::move(now);
        observers_.tell("callout");
    }
}

void KeyPresses::watch() {
    std::weak_ptr<KeyPresses> weak = weak_from_this();
    // Changes made to the engine outside the bridge's own steps reach the views too.
    watching_ = engine_->observers().observe([weak](std::string_view) {
        // Engine notifications are deferred to the main queue and go through a weak pointer. show
        // therefore runs after the current step, and not at all if the bridge is gone.
        platform::MainQueue::shared().async([weak] {
            if (auto self = weak.lock()) self->show();
        });
    });
}

void KeyPresses::schedule(KeyboardModel& model) {
    if (timer_) timer_->cancel();
    timer_.reset();
    // The engine names its next deadline from the current uptime. None, or a non-finite one,
    // leaves no timer, so waking() reports false.
    const auto due = engine_->wake(platform::Uptime::now());
    if (!due || !std::isfinite(*due)) return;
    // The model must itself be owned by a shared_ptr for shared_from_this to work.
    timer_ = wakeUps(weak_from_this(), model.shared_from_this(), *due, [](KeyPresses& self) { self.show(); });
}

}  // namespace velmoran
