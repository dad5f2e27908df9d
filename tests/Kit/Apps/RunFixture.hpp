#pragma once
// A run driven to its end in process, for the tests of what a run reaches
// through the connected apps.
#include <exception>
#include <optional>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/Runner.hpp"

namespace velmoran::testing {

// The proposal the run ends with; a run that fails fails the test.
inline std::optional<Proposal> proposalOf(const Runner& runner) {
    std::optional<Proposal> proposed;
    try {
        runner.run(
            [&](const RunEvent& event) {
                if (const auto* propose = std::get_if<RunEvent::Propose>(&event.value())) proposed = propose->proposal;
            },
            {});
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    return proposed;
}

}  // namespace velmoran::testing
