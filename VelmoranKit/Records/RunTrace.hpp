#pragma once
// What one skill run did: its steps, the model's thinking text, and when it
// began and ended. Run history keeps a shortened, masked copy of it inside
// each run record, so its JSON form is a stored format.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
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

    // A step shown as a row of the trace's tree.
    struct Row {
        RunStep step;
        int depth = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // What the live view shows in a room of rows: one line for the folded
    // steps (with the apps among them) and the rows.
    struct Live {
        int folded = 0;
        std::vector<std::string> apps;
        std::vector<Row> rows;
        friend bool operator==(const Live&, const Live&) = default;
    };

    // Folds one event of the run in, at time `at`.
    void apply(const RunEvent& event, platform::Date at);
    // The run ended at `at`, unless it had already.
    void end(platform::Date at);
    // The run failed: every working step fails with the reason of the error.
    // A cancellation changes nothing.
    void stop(const std::exception_ptr& error, platform::Date at);
    // The short reason written into a step a failure stopped.
    static std::string why(const std::exception_ptr& error);
    // Seconds from the first event to the end, never below 0.
    std::optional<double> duration() const;

    // No steps and no thinking text.
    bool isEmpty() const { return steps.empty() && thinking.empty(); }
    // Some step failed.
    bool failed() const;
    // The ids of the steps that name apps, each once, in trace order.
    std::vector<std::string> apps() const;
    // The same over the direct parts of the step with that id.
    std::vector<std::string> apps(std::string_view under) const;
    // The steps whose parent is that id (never the step itself).
    std::vector<RunStep> parts(std::string_view of) const;
    // The steps without a parent in the trace, a root whose parts came early moved up.
    std::vector<RunStep> roots() const;
    // The tree as rows, depth first, down to depth 3.
    std::vector<Row> rows() const;
    // Seconds from the earliest start to the latest end of the step and its
    // direct parts; nothing while one works or a time is missing.
    std::optional<double> span(const RunStep& step) const;
    // The last model step.
    std::optional<RunStep> model() const;
    // "Read " and the apps' names, or the number of steps; then " · " and the model step's title.
    std::string summary() const;
    // A duration for display: narrow seconds with one fraction digit.
    static std::string seconds(double value);
    // The live view for a room of `room` rows (at least 1).
    Live live(int room) const;
    // The copy run history keeps: the first 24 steps with titles cut to 160
    // characters and details to 60, the thinking text to 1,200, all masked.
    // When the run read the user's mail, its mail steps are retitled and no
    // detail or thinking text is kept.
    RunTrace kept(bool mail) const;

    friend bool operator==(const RunTrace&, const RunTrace&) = default;

private:
    void put(RunStep step, platform::Date at);
    void stop(std::size_t index, const std::string& reason, platform::Date at);
};

// "steps" and "thinking" always, "began" and "ended" when set. Reading
// throws when either of the first two is missing or of the wrong type.
void to_json(nlohmann::json& json, const RunTrace& trace);
void from_json(const nlohmann::json& json, RunTrace& trace);

}  // namespace velmoran
