#pragma once
// The panel of a proposed action: notes, then a card of its fields, or the
// editor of the field being edited; under it the confirm button, "Edit" that
// hands the proposal to the app, and "Write it instead" for the automatic
// skill. Every change goes through the run controller, which publishes the
// phase again with the changed proposal: the container draws the panel anew
// from it, observing the controller.
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

class RunController;

struct ProposalPanel {
    std::shared_ptr<RunController> run;
    Proposal proposal;
    std::function<void(const std::string&)> openApp;  // opens a page of the host app by path
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
