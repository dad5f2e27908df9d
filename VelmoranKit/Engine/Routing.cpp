#include "VelmoranKit/Engine/Routing.hpp"

namespace velmoran::Routing {

bool isOpen(std::string_view) { return false; }

std::vector<Candidate> candidates(std::string_view, const RunRequest&, const Known&) { return {}; }

std::optional<JobPlan> plan(std::string_view, std::string_view, const RunRequest&, const Known&) {
    return std::nullopt;
}

bool names(std::string_view, std::string_view, const Known&) { return false; }

std::optional<PlaceAsk> place(std::string_view, const std::vector<SavedPlace>&) { return std::nullopt; }

std::string event(std::string_view) { return {}; }

std::string task(std::string_view) { return {}; }

}  // namespace velmoran::Routing
