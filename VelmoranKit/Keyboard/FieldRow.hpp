#pragma once
// One field of a proposed action on one line: an icon for its kind, its
// value as text (its name, dimmed, where it holds nothing), a secondary text,
// a "Check this" tag while the value is a guess, and a glyph that tells what
// a tap does. A place that can be taken off has a remove button instead of
// the glyph. The row keeps no state: it is drawn anew from the proposal.
#include <functional>
#include <optional>
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

struct FieldRow {
    Proposal proposal;  // its app gives the title row's tile
    Proposal::Field field;
    bool trouble = false;  // the panel's trouble note names this field
    std::function<void()> edit;
    std::function<void()> clear;  // takes the place off a place field

    // The value as one line of text, or the field's name.
    static std::string shown(const Proposal::Field& field);
    // Holds nothing: drawn dimmed.
    static bool isEmpty(const Proposal::Field& field);
    static std::optional<std::string> more(const Proposal::Field& field);
    static bool removable(const Proposal::Field& field);
    // The symbol of what a tap does.
    static std::string glyph(const Proposal::Field& field);

    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
