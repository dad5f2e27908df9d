#pragma once
// Every way the kit can run a skill sits behind this interface, so the
// on-device, cloud, assistant and scripted engines stand in for one another.
#include "Platform/Runtime/Stream.hpp"
#include "VelmoranKit/Engine/EngineAvailability.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"

namespace velmoran {

class SkillEngine {
public:
    virtual ~SkillEngine() = default;

    // Answers at once, without waiting for anything.
    virtual EngineAvailability availability() const = 0;

    // Returns at once; the work runs on a task of its own for this stream.
    // Every event is kept until read. The stream ends normally, with an
    // EngineError for every failure the user should see, or with
    // platform::Cancelled. When the reader stops, the work is cancelled.
    virtual platform::Stream<RunEvent> run(const RunRequest& request) = 0;

    // Prepares the next run to answer sooner; returns at once. Engines with
    // nothing to prepare keep this.
    virtual void prewarm() {}
};

}  // namespace velmoran
