/*
 * Sends name-only signals through the platform notify center and delivers each arrival to a
 * handler on the main queue. A listener keeps its handler and a released flag in a shared Live.
 * The observer callback holds only a weak reference to it and queues one main-queue call per
 * arrival. A queued call that runs after destruction finds Live gone or released and does nothing.
 */
#include "VelmoranKit/Keyboard/CrossProcess.hpp"

#include <atomic>

#include "Platform/Foundation/NotifyCenter.hpp"
#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran {

// The default sender; because it is a replaceable function object, another sender can be assigned
// in its place.
std::function<void(std::string_view)> CrossProcess::post = [](std::string_view name) {
    platform::NotifyCenter::post(name);
};

struct CrossProcessListener::Live {
    std::function<void()> handler;
    std::atomic<bool> released{false};
};

CrossProcessListener::CrossProcessListener(std::string_view name, std::function<void()> handler)
    : live_(std::make_shared<Live>()) {
    live_->handler = std::move(handler);
    // A weak pointer, so pending main-queue calls do not keep the handler alive past the listener.
    std::weak_ptr<Live> weak = live_;
    observer_ = std::make_unique<platform::NotifyCenter::Observer>(name, [weak] {
        // Each arrival schedules its own call; a release in between cancels it.
        platform::MainQueue::shared().async([weak] {
            auto live = weak.lock();
            if (live && !live->released.load() && live->handler) live->handler();
        });
    });
}

CrossProcessListener::~CrossProcessListener() {
    // The flag is set before the observer goes, so a call already queued sees it even if it still
    // manages to lock Live.
    live_->released.store(true);
    observer_.reset();
}

const std::function<void()>& CrossProcessListener::handler() const { return live_->handler; }

}  // namespace velmoran
