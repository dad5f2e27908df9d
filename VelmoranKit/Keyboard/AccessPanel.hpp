#pragma once
// The panels of a run that delivered nothing: one that needs an app it may
// not use now, with the one step that helps or skipping the app; and one
// that failed, with its sentence and another go.
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Node.hpp"

namespace velmoran {

class Connections;
class RunController;

struct AccessPanel {
    std::shared_ptr<RunController> run;
    std::string app;
    std::function<void(const std::string&)> openApp;
    // The hub whose accounts the run read with, which holds the trouble the
    // panel tells; none: the process's.
    std::shared_ptr<const Connections> hub;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct FailedPanel {
    std::shared_ptr<RunController> run;
    std::string message;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
