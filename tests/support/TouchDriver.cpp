#include "tests/support/TouchDriver.hpp"

#include <chrono>
#include <cmath>

#include "Platform/Runtime/Uptime.hpp"

namespace velmoran::testing {

TouchDriver::TouchDriver(std::shared_ptr<TouchEngine> engine, std::shared_ptr<KeyboardModel> model, double width)
    : width(width), engine_(std::move(engine)), model_(std::move(model)) {}

TouchDriver::~TouchDriver() {
    *alive_ = false;
    if (wakeUp_) wakeUp_->cancel();
}

void TouchDriver::schedule(std::optional<double> at) {
    if (wakeUp_) wakeUp_->cancel();
    wakeUp_.reset();
    due_.reset();
    if (!at || !std::isfinite(*at)) return;
    const double asked = *at;
    const double when = asked + late;
    due_ = when;
    const double wait = std::max(0.0, when - platform::Uptime::now());
    std::weak_ptr<bool> alive = alive_;
    wakeUp_ = platform::MainQueue::shared().after(
        std::chrono::ceil<platform::Clock::Duration>(std::chrono::duration<double>(wait)), [this, alive, asked] {
            if (auto live = alive.lock(); !live || !*live) return;
            due_.reset();
            schedule(engine_->woke(platform::Uptime::now(), asked, *model_));
        });
}

void TouchDriver::deliver(const platform::ScriptedTouch& touch, double time) {
    using Phase = platform::ScriptedTouch::Phase;
    switch (touch.phase) {
    case Phase::began:
        engine_->began(touch.id, touch.point, time, width, *model_);
        break;
    case Phase::moved:
        engine_->moved(touch.id, touch.point, time, *model_);
        break;
    case Phase::ended:
        engine_->ended(touch.id, time, *model_);
        break;
    case Phase::cancelled:
        engine_->cancelled(touch.id, time, *model_);
        break;
    }
    schedule(engine_->wake(time));
}

void TouchDriver::play(platform::TouchFeed& feed, double after) {
    feed.play([this](const platform::ScriptedTouch& touch, double time) { deliver(touch, time); },
              [this] { return due(); }, after);
}

std::optional<double> TouchDriver::due() const { return due_; }

std::optional<platform::Point> TouchDriver::centre(const Key& key) const {
    for (const auto& frame : model_->frames(width)) {
        if (frame.key == key) return platform::Point{frame.rect.midX(), frame.rect.midY()};
    }
    return std::nullopt;
}

}  // namespace velmoran::testing
