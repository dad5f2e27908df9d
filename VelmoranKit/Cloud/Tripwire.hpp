#pragma once
// The device-data tripwire of one cloud-written run. The run's text goes to
// the cloud only as long as nothing in it has reached for the user's device
// data; the first reach trips the wire, and from then on the cloud attempt is
// worthless and the request goes to the device instead.
#include <exception>
#include <memory>
#include <mutex>

#include "VelmoranKit/Engine/Tools.hpp"

namespace velmoran {

// The run would need device data. Nothing is shown for it: it only steers
// the cloud engine to the device.
struct DeviceDataNeeded : std::exception {
    const char* what() const noexcept override { return "the run needs device data"; }
};

class Tripwire {
public:
    Tripwire() = default;
    Tripwire(const Tripwire&) = delete;
    Tripwire& operator=(const Tripwire&) = delete;

    // Marks the wire tripped for good and gives the error to throw.
    DeviceDataNeeded trip();
    bool isTripped() const;

private:
    // Taken for one read or write only, never across a call.
    mutable std::mutex lock_;
    bool tripped_ = false;
};

// The wired copy of a tool box: every source of device data (calendar,
// place, contacts, reminders, events, map search, the finders' searches, the
// actions' work) trips `wire` instead of answering. What only names things
// (a finder's app and grammar, an action's kind) still answers, so planning
// over the copy sees what a request asks for. Saved places, the map service
// and the cloud look-up are copied unchanged; music is left out.
ToolBox wired(const ToolBox& tools, const std::shared_ptr<Tripwire>& wire);

}  // namespace velmoran
