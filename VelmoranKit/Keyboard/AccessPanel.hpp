#pragma once
// The panels of a run that delivered nothing: one that needs an app it may
// not use now, with the one step that helps or skipping the app; and one
// that failed, with its sentence and another go.
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Node.hpp"

namespace velmoran {

class RunController;

struct AccessPanel {
    std::shared_ptr<RunController> run;
    std::string app;
    std::function<void(const std::string&)> openApp;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct FailedPanel {
    std::shared_ptr<RunController> run;
    std::string message;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
