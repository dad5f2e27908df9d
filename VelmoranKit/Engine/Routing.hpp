#pragma once
// Concrete jobs for a short request the planner could not settle: a calendar
// event, a reminder, a place question, a bare place name, a look-up in one of
// the user's apps or one of their actions. Rules over the text only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace velmoran::Routing {

// One proposal: "event", "reminder", "place", "named", "find:" and an app id,
// or an action kind id; and the plan it stands for.
struct Candidate {
    std::string id;
    JobPlan plan;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Whether a text is a short note to oneself that may be routed.
bool isOpen(std::string_view text);
// The proposals for an open request, best first; empty when none fits.
std::vector<Candidate> candidates(std::string_view text, const RunRequest& request, const Known& known);
// The plan a candidate id makes of a draft, or nothing when the id does not fit.
std::optional<JobPlan> plan(std::string_view id, std::string_view draft, const RunRequest& request,
                            const Known& known);
// Whether a text names an app: its catalogue name or a name of its finders' grammars.
bool names(std::string_view app, std::string_view text, const Known& known);

// A question about where a place is, its address or a map to it.
std::optional<PlaceAsk> place(std::string_view text, const std::vector<SavedPlace>& saved);
// A calendar order stripped down to the event it names (possibly empty).
std::string event(std::string_view text);
// A reminder order stripped down to the thing to be reminded of (possibly empty).
std::string task(std::string_view text);

}  // namespace velmoran::Routing
