#pragma once
// The in-panel editors of one field of a proposed action: the choice list,
// the span and due editors, and the step rows and switches they are made
// of. None keeps state: each press hands a whole new value to its callback
// at once, and the owner draws the editor again with it.
#include <functional>
#include <optional>
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

// A labelled value between a less and a more button that repeat while held.
struct StepperRow {
    std::string label;
    std::string value;
    std::string id;  // stem of the identifiers: "-less", "-value", "-more"
    std::function<void()> less;
    std::function<void()> more;
    static constexpr double valueWidth = 128;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// A labelled switch.
struct SwitchLine {
    std::string label;
    std::string id;
    bool on = false;
    std::function<void(bool)> set;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The day, start and length of a span, and whether it takes whole days.
struct SpanEditor {
    Proposal::Span span;
    std::function<void(Proposal::Span)> change;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// Whether there is a due, its day, whether it has a time, and the time.
struct DueEditor {
    std::optional<Proposal::Due> due;
    std::function<void(std::optional<Proposal::Due>)> change;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// One option of a choice list, checked when it is the chosen one.
struct OptionRow {
    Proposal::Choice::Option option;
    bool on = false;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The editor of a span, a due or a choice; nothing for other values. Picking
// an option hands the choice back and ends the edit.
struct FieldEditor {
    Proposal::Field field;
    std::function<void(Proposal::Value)> change;
    std::function<void()> done;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
