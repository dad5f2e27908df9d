#pragma once
// What an engine's stream carries: progress steps, growing text, the result,
// and the ways a run can stop to ask the user something.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

// One visible progress line of a run. A step sent again under the same id
// replaces the earlier one in every consumer's list.
struct RunStep {
    enum class State { working, done, failed };

    std::string id;
    std::string title;
    State state = State::working;
    std::optional<std::string> parent;
    std::optional<std::string> detail;
    std::optional<platform::Date> started;
    std::optional<platform::Date> ended;

    // The step that says a copied message is being used.
    static constexpr std::string_view copied = "copied";
    // The step that names the model writing the answer.
    static constexpr std::string_view model = "model";

    RunStep() = default;
    RunStep(std::string id, std::string title, State state, std::optional<std::string> parent = std::nullopt,
            std::optional<std::string> detail = std::nullopt,
            std::optional<platform::Date> started = std::nullopt,
            std::optional<platform::Date> ended = std::nullopt)
        : id(std::move(id)),
          title(std::move(title)),
          state(state),
          parent(std::move(parent)),
          detail(std::move(detail)),
          started(started),
          ended(ended) {}

    friend bool operator==(const RunStep&, const RunStep&) = default;
};

std::string_view rawValue(RunStep::State state);
std::optional<RunStep::State> fromRunStepStateRaw(std::string_view raw);

// "id", "title" and "state" always; the other four only when present.
void to_json(nlohmann::json& json, const RunStep& step);
// Requires "id", "title" and a known "state"; throws nlohmann::json::exception
// otherwise. Missing or null optional keys read as absent; others are ignored.
void from_json(const nlohmann::json& json, RunStep& step);

// One event of a run's stream. Equal when the same case with equal payloads.
class RunEvent {
public:
    struct Step {
        RunStep step;
        friend bool operator==(const Step&, const Step&) = default;
    };
    // The model's thinking so far, whole; replaces the one sent before.
    struct Thinking {
        std::string text;
        friend bool operator==(const Thinking&, const Thinking&) = default;
    };
    // The answer so far, whole; replaces the one sent before.
    struct Partial {
        std::string text;
        friend bool operator==(const Partial&, const Partial&) = default;
    };
    struct Result {
        std::string text;
        friend bool operator==(const Result&, const Result&) = default;
    };
    struct Found {
        FoundItem item;
        friend bool operator==(const Found&, const Found&) = default;
    };
    struct Choose {
        Choosing choosing;
        friend bool operator==(const Choose&, const Choose&) = default;
    };
    struct Propose {
        Proposal proposal;
        friend bool operator==(const Propose&, const Propose&) = default;
    };
    // The word whose place the run needs to know.
    struct NeedsPlace {
        std::string word;
        friend bool operator==(const NeedsPlace&, const NeedsPlace&) = default;
    };
    // The id of the app the run needs access to.
    struct NeedsAccess {
        std::string app;
        friend bool operator==(const NeedsAccess&, const NeedsAccess&) = default;
    };

    using Value =
        std::variant<Step, Thinking, Partial, Result, Found, Choose, Propose, NeedsPlace, NeedsAccess>;

    explicit RunEvent(Value value) : value_(std::move(value)) {}

    static RunEvent step(RunStep s) { return RunEvent(Step{std::move(s)}); }
    // A step with no parent, detail or times: a read's or a job's progress line.
    static RunEvent step(std::string_view id, std::string_view title, RunStep::State state) {
        return step(RunStep(std::string(id), std::string(title), state));
    }
    static RunEvent thinking(std::string text) { return RunEvent(Thinking{std::move(text)}); }
    static RunEvent partial(std::string text) { return RunEvent(Partial{std::move(text)}); }
    static RunEvent result(std::string text) { return RunEvent(Result{std::move(text)}); }
    static RunEvent found(FoundItem item) { return RunEvent(Found{std::move(item)}); }
    static RunEvent choose(Choosing choosing) { return RunEvent(Choose{std::move(choosing)}); }
    static RunEvent propose(Proposal proposal) { return RunEvent(Propose{std::move(proposal)}); }
    static RunEvent needsPlace(std::string word) { return RunEvent(NeedsPlace{std::move(word)}); }
    static RunEvent needsAccess(std::string app) { return RunEvent(NeedsAccess{std::move(app)}); }

    const Value& value() const { return value_; }
    // The payload when the event is of case T, else nullptr.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }

    friend bool operator==(const RunEvent&, const RunEvent&) = default;

private:
    Value value_;
};

}  // namespace velmoran

template <>
struct std::hash<velmoran::RunStep> {
    std::size_t operator()(const velmoran::RunStep& step) const noexcept;
};
