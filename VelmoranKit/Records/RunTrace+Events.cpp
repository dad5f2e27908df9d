// How a run's events grow its trace, and how a failure closes it.
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Failure.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// Cap on distinct step ids; once reached, new ids are dropped while known ids still update.
constexpr std::size_t mostSteps = 48;
// Thinking keeps only the last 6000 characters of the trimmed text and replaces, not appends.
constexpr std::size_t thinkingShown = 6000;

// Lets std::visit take one lambda per RunEvent alternative.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

void RunTrace::apply(const RunEvent& event, platform::Date at) {
    // The first event of any kind stamps the start; later events do not move it.
    if (!began) began = at;
    std::visit(Overloaded{
                   [&](const RunEvent::Step& e) { put(e.step, at); },
                   [&](const RunEvent::Thinking& e) {
                       thinking = std::string(platform::suffixCharacters(
                           platform::trimWhitespaceAndNewlines(e.text), thinkingShown));
                   },
                   [](const RunEvent::Partial&) {},
                   [&](const RunEvent::Found& e) {
                       // Searches newest step first and fills only a missing detail on the first
                       // step with that app's id; an empty title changes nothing.
                       for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
                           if (it->id != e.item.app) continue;
                           if (!it->detail && !e.item.title.empty()) it->detail = e.item.title;
                           return;
                       }
                   },
                   [&](const RunEvent::NeedsAccess& e) {
                       // Only the oldest working step for that app is failed.
                       for (std::size_t i = 0; i < steps.size(); ++i) {
                           if (steps[i].id == e.app && steps[i].state == RunStep::State::working) {
                               stop(i, Words::shown("Not allowed"), at);
                               return;
                           }
                       }
                   },
                   [&](const RunEvent::Result&) { end(at); },
                   [&](const RunEvent::Choose&) { end(at); },
                   [&](const RunEvent::Propose&) { end(at); },
                   [&](const RunEvent::NeedsPlace&) { end(at); },
               },
               event.value());
}

void RunTrace::put(RunStep step, platform::Date at) {
    // Steps are keyed by id: a repeated id replaces the old step in place, keeping its position.
    auto old = std::find_if(steps.begin(), steps.end(), [&](const RunStep& s) { return s.id == step.id; });
    const bool working = step.state == RunStep::State::working;
    if (old == steps.end()) {
        if (steps.size() >= mostSteps) return;
        // A new step without times starts now, and a finished one also ends now.
        if (!step.started) step.started = at;
        if (!working && !step.ended) step.ended = at;
        steps.push_back(std::move(step));
        return;
    }
    // A repeated step keeps its earlier start unless the new one brings its own.
    if (!step.started) step.started = old->started ? old->started : std::optional(at);
    if (working) {
        step.ended.reset();
    } else if (!step.ended) {
        // The old end time is reused only if the old step had already finished; a step going from
        // working to done ends now.
        step.ended = old->state != RunStep::State::working && old->ended ? old->ended : std::optional(at);
    }
    // Detail carries over only while the state is unchanged, so a move to failed or done does not
    // show the old detail.
    if (!step.detail && step.state == old->state) step.detail = old->detail;
    *old = std::move(step);
}

void RunTrace::end(platform::Date at) {
    if (!ended) ended = at;
}

// Overwrites any end time, but an existing detail wins over the reason.
void RunTrace::stop(std::size_t index, const std::string& reason, platform::Date at) {
    RunStep& step = steps[index];
    step.state = RunStep::State::failed;
    if (!step.detail) step.detail = reason;
    step.ended = at;
}

void RunTrace::stop(const std::exception_ptr& error, platform::Date at) {
    // A cancellation leaves the steps and the end time as they are.
    if (platform::isCancellation(error)) return;
    const std::string reason = why(error);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Every working step fails with the same reason, then the trace closes.
        if (steps[i].state == RunStep::State::working) stop(i, reason, at);
    }
    end(at);
}

std::string RunTrace::why(const std::exception_ptr& error) {
    const auto unfinished = [] { return Words::shown("Didn't finish"); };
    if (!error) return unfinished();
    try {
        std::rethrow_exception(error);
    } catch (const AccessNeeded& e) {
        // An access error that names no app reads as unfinished.
        return e.app.empty() ? unfinished() : Words::shown("Not allowed");
    } catch (const EngineError& e) {
        // A timeout is known by the failed case plus this text prefix; any other message shows as
        // unfinished.
        const bool late = e.kind() == EngineError::Case::failed && e.text().starts_with("That took too long");
        return late ? Words::shown("Took too long") : unfinished();
    } catch (...) {
        // Any other failure is shown as a step that did not finish.
        return unfinished();
    }
}

std::optional<double> RunTrace::duration() const {
    if (!began || !ended) return std::nullopt;
    // Clamped at zero, so an end before the start gives 0 rather than a negative duration.
    return std::max(0.0, ended->secondsSince2001 - began->secondsSince2001);
}

}  // namespace velmoran
