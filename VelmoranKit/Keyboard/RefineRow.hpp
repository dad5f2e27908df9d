#pragma once
// What the keyboard shows under and around a finished result: a pill per
// offered refinement, the guard that holds other buttons still while one is
// written, the result text as it streams in, the version arrows with their
// note, and a still picture of the result panel. The run views keep no
// state of the run's: whoever hosts them observes the controller and its
// versions.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

class RunController;

// One pill per refinement the run offers, in order. The pills have no stack
// of their own: the row that holds them lays them out, and a pill reads that
// row's `revealPill` where it is placed.
struct RefinePills {
    std::shared_ptr<RunController> run;
    // While a coach mark is up the pills keep their place but show nothing,
    // take no touches and are left out of accessibility.
    bool hidden = false;
    std::vector<platform::ui::Node> pills() const;
};

// Disables what it wraps while a refinement of the result is being written.
struct WhileRefining {
    std::shared_ptr<RunController> run;
    platform::ui::Node content;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The result text, or the refinement's text as it streams in; dimmed while a
// refinement has written nothing yet. New versions and notes are announced.
struct RefinedText {
    std::shared_ptr<RunController> run;
    static constexpr double dimmed = 0.45;
    // The refinement's text once it has written some, else the run's.
    static std::string shown(const RunController& run);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// Back and forward through the result's versions with a counter between
// them; a note takes their place while there is one.
struct VersionArrows {
    std::shared_ptr<RunController> run;
    // The counter's text: the version shown and the number of versions.
    static std::string counter(int index, std::size_t count);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// A still picture of the result panel with a choice of result buttons, for
// the host app's settings; nothing in it takes a touch.
struct ResultButtonsPicture {
    std::vector<Refinement> buttons;
    std::vector<Skill> skills;
    std::string text;
    // The caption of the panel's first button.
    static std::string insert();
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
