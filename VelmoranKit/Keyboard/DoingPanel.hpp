#pragma once
// The panels of a confirmed action: while the desk does it, and once it is
// done, with its sentence to insert, opening it, undoing it and clearing the
// request; and the one-line editor shown while a proposal's field is typed
// from the keys.
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

class RunController;
class PanelLine;

struct DoingPanel {
    std::shared_ptr<RunController> run;
    Proposal proposal;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct DonePanel {
    std::shared_ptr<RunController> run;
    ActionReceipt receipt;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct LineBar {
    std::shared_ptr<PanelLine> line;
    std::function<void()> done;
    // Each way of the caret's blink.
    static constexpr double blink = 0.55;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
