#pragma once
// Which desktop the process talks to: this machine's (the truthful defaults:
// no Accessibility trust, no event tap, no frontmost application, no session
// to post keys into, a pasteboard in memory) or one simulated desktop.
// Thread-safe; callers take the service afresh for each operation, so a
// switch takes effect at the next one.
#include <memory>

#include "Platform/Desktop/Accessibility.hpp"
#include "Platform/Desktop/EventTap.hpp"
#include "Platform/Desktop/KeyPresses.hpp"
#include "Platform/Desktop/Pasteboard.hpp"
#include "Platform/Desktop/Workspace.hpp"

namespace velmoran::platform {

// A whole desktop other than this machine's, every service from one object
// (the simulated desktop is one).
class DesktopServices : public Accessibility,
                        public Pasteboard,
                        public KeyPresses,
                        public Workspace,
                        public EventTaps {};

class Desktop {
public:
    // nullptr goes back to this machine's desktop.
    static void useSimulation(std::shared_ptr<DesktopServices> desktop);
    static void useDefault() { useSimulation(nullptr); }
    // The simulated desktop in use, or nullptr.
    static std::shared_ptr<DesktopServices> simulation();

    static std::shared_ptr<Accessibility> accessibility();
    static std::shared_ptr<Pasteboard> pasteboard();
    static std::shared_ptr<KeyPresses> keyPresses();
    static std::shared_ptr<Workspace> workspace();
    static std::shared_ptr<EventTaps> eventTaps();
};

}  // namespace velmoran::platform
