#include "Platform/Desktop/Desktop.hpp"

#include <mutex>

namespace velmoran::platform {

namespace {

struct Choice {
    std::mutex mutex;
    std::shared_ptr<DesktopServices> simulation;
};

Choice& choice() {
    // Never destroyed: a task its group left behind past the group's limit
    // may still ask for the desktop while the process exits.
    static Choice& c = *new Choice;
    return c;
}

template <class Service, class Default>
std::shared_ptr<Service> pick() {
    // Never destroyed, for the same reason as the choice.
    static const std::shared_ptr<Service>& fallback = *new std::shared_ptr<Service>(std::make_shared<Default>());
    if (auto sim = Desktop::simulation()) return sim;
    return fallback;
}

}  // namespace

void Desktop::useSimulation(std::shared_ptr<DesktopServices> desktop) {
    auto& c = choice();
    std::lock_guard lock(c.mutex);
    c.simulation = std::move(desktop);
}

std::shared_ptr<DesktopServices> Desktop::simulation() {
    auto& c = choice();
    std::lock_guard lock(c.mutex);
    return c.simulation;
}

std::shared_ptr<Accessibility> Desktop::accessibility() { return pick<Accessibility, UntrustedAccessibility>(); }
std::shared_ptr<Pasteboard> Desktop::pasteboard() { return pick<Pasteboard, MemoryPasteboard>(); }
std::shared_ptr<KeyPresses> Desktop::keyPresses() { return pick<KeyPresses, SessionlessKeyPresses>(); }
std::shared_ptr<Workspace> Desktop::workspace() { return pick<Workspace, NoWorkspace>(); }
std::shared_ptr<EventTaps> Desktop::eventTaps() { return pick<EventTaps, RefusedEventTaps>(); }

}  // namespace velmoran::platform
