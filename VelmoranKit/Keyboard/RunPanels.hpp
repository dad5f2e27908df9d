#pragma once
// The panel the keyboard container shows for a run's phase, where a run has
// ended in something to look at or decide.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Node.hpp"

namespace velmoran {

class Connections;
class RunController;

// The panel of a finished phase (result, choosing, needsPlace, needsAccess,
// doing, done, failed); none for the phases whose screens the container
// builds itself (idle, running, proposed). `openApp` opens a page of the host
// app; `hub` is the one the run's accounts are read through (none: the
// process's), whose troubles the access panel tells.
std::optional<platform::ui::Node> runPanel(const std::shared_ptr<RunController>& run,
                                           const std::function<void(const std::string&)>& openApp,
                                           std::shared_ptr<const Connections> hub = nullptr);

}  // namespace velmoran
