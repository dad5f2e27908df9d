#pragma once
// What the planner and the automatic skill share: the drafts handed to the
// tool box's readers, the first reader that takes one, and the place ask of
// a short text.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"

namespace velmoran::Planning {

// A draft of `text` in its detected language, at the request's time.
AskedDraft asked(std::string_view text, const RunRequest& request, const std::optional<std::string>& copied,
                 bool isSure);

// The first ask of the performers, in the tool box's order. A performer
// whose reading breaks down reads nothing; cancellation goes through.
std::optional<ActionAsk> firstAction(const Known& known, const AskedDraft& draft);
// The first ask of the find sources, in their order, read the same way.
std::optional<FindAsk> firstFind(const Known& known, const AskedDraft& draft);

// A place ask from a short text: trimmed of spaces, line feeds, "!", "."
// and "~", curly apostrophes made straight, 2 to 60 characters on one line;
// Korean, then English, then other forms.
std::optional<PlaceAsk> placeAsked(std::string_view text, const Known& known, const RunRequest& request);

// The prepared text with words typed on the wrong keyboard layout converted.
// The text's own spacing and line breaks are kept.
std::string fixedLayout(std::string_view prepared);

}  // namespace velmoran::Planning
