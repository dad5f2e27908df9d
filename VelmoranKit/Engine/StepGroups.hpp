#pragma once
// The event sink between the runner and a run's stream. It folds the steps of
// reading connected apps one after another into one group step ("Reading
// Calendar and Gmail", then "Read Calendar and Gmail"), with each app's own
// step beneath it; every other event passes on unchanged and in order.
//
// send() may be called from any thread of the run; each call, with every
// downstream emit it makes, runs under one lock, so events leave in one order.
// The downstream emit must not call back into the same StepGroups.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/RunEvent.hpp"

namespace velmoran {

class StepGroups {
public:
    using Emit = std::function<void(const RunEvent&)>;

    // Which step ids are apps, and the name each shows.
    struct Apps {
        std::function<bool(std::string_view id)> isApp;
        std::function<std::string(std::string_view id)> name;

        // The apps a skill can draw on: the device's own, the connected
        // accounts', the public data sources and the map places.
        static Apps catalogue();
    };

    explicit StepGroups(Emit emit, Apps apps = Apps::catalogue());

    void send(const RunEvent& event);

private:
    void read(const RunStep& step);
    void put(const RunStep& step, const std::string& group);
    void close();
    RunStep group(const std::string& id) const;

    std::mutex lock_;
    Emit emit_;
    Apps apps_;
    std::optional<RunStep> alone_;
    std::optional<std::string> open_;
    std::map<std::string, std::vector<RunStep>> parts_;
    std::map<std::string, std::string> member_;
};

}  // namespace velmoran
