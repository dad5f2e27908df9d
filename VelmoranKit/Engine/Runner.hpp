#pragma once
// The executor of one run: everything a run of a skill is given (its tools,
// the model that writes, the optional translator, the request), and the run
// itself, which passes every event on in order and gives the text to insert.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "VelmoranKit/Engine/Tools.hpp"

namespace velmoran {

class Problem;

struct Runner {
    using Emit = std::function<void(const RunEvent&)>;

    ToolBox tools;
    std::shared_ptr<TextModel> model;
    std::shared_ptr<TextTranslator> translator;  // may be absent
    RunRequest request;

    // Runs the request, passing `emit` every event of the run in order, and
    // returns the text to insert, or nothing when the run ends without one.
    // Throws a Choosing when the user must pick one of several found items, a
    // PlaceNeeded when the user must name a place, an AccessNeeded when a
    // needed app or permission is missing, an EngineError when the run cannot
    // be done, and platform::Cancelled once `token` is stopped.
    std::optional<std::string> run(const Emit& emit, std::stop_token token) const;

    // The sum of the problems' weights (10 for a grave fault, 1 for a light
    // one, repeats counted): attempts are compared by it.
    static int weight(const std::vector<Problem>& problems);
};

}  // namespace velmoran
