#pragma once
// An engine whose every run is a stream the test writes into: the requests
// in order, and the feed of each run's events.
#include <vector>

#include "Platform/Runtime/Stream.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"

namespace velmoran::testing {

class HandEngine : public SkillEngine {
public:
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    platform::Stream<RunEvent> run(const RunRequest& request) override {
        auto [stream, feed] = platform::makeStream<RunEvent>();
        requests.push_back(request);
        feeds.push_back(feed);
        return std::move(stream);
    }
    std::vector<RunRequest> requests;
    std::vector<platform::Continuation<RunEvent>> feeds;
};

}  // namespace velmoran::testing
