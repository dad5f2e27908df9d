#pragma once
// What one skill run did: its steps, the model's thinking text, and when it
// began and ended. Run history keeps a shortened, masked copy of it inside
// each run record, so its JSON form is a stored format.
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"

namespace velmoran {

struct RunTrace {
    std::vector<RunStep> steps;
    std::string thinking;
    std::optional<platform::Date> began;
    std::optional<platform::Date> ended;

    // No steps and no thinking text.
    bool isEmpty() const { return steps.empty() && thinking.empty(); }
    // The copy run history keeps: the first 24 steps with titles cut to 160
    // characters and details to 60, the thinking text to 1,200, all masked.
    // When the run read the user's mail, its mail steps are retitled and no
    // detail or thinking text is kept.
    RunTrace kept(bool mail) const;

    friend bool operator==(const RunTrace&, const RunTrace&) = default;
};

// "steps" and "thinking" always, "began" and "ended" when set. Reading
// throws when either of the first two is missing or of the wrong type.
void to_json(nlohmann::json& json, const RunTrace& trace);
void from_json(const nlohmann::json& json, RunTrace& trace);

}  // namespace velmoran
