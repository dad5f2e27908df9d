/*
 * Implements FakeEngine::run. The request is recorded, and the fields plus the answers of the
 * owner's per-request functions are copied into a shared script. A stream is then spawned on the
 * engine's task group to play it. The stream checks availability and input first, then yields the
 * optional partial text. After that, each step is yielded as working and then done, with a
 * cancellable pause in between. It finishes with an access request, a refusal error or the reply.
 */
#include "VelmoranKit/Engine/FakeEngine.hpp"

#include <utility>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/RunText.hpp"

namespace velmoran {

// A null clock passed explicitly falls back to the system clock.
FakeEngine::FakeEngine(EngineAvailability available, std::vector<std::string> steps, Duration delay,
                       std::function<std::string(const RunRequest&)> reply,
                       std::shared_ptr<platform::Clock> clock)
    : available(std::move(available)),
      steps(std::move(steps)),
      reply(std::move(reply)),
      delay(delay),
      clock_(clock ? std::move(clock) : platform::Clock::system()) {}

platform::Stream<RunEvent> FakeEngine::run(const RunRequest& request) {
    // The request is recorded before anything can fail, so requests() also lists runs that end in
    // errors.
    requests_.push_back(request);

    // Everything the script needs is copied now: later changes to the fields
    // do not reach a run that has begun.
    struct Script {
        RunRequest request;
        EngineAvailability available;
        std::vector<std::string> steps;
        std::function<std::string(const RunRequest&)> reply;
        Duration pace;
        std::optional<std::string> partial;
        bool refuses;
        std::optional<std::string> needs;
        std::shared_ptr<platform::Clock> clock;
    };
    // The owner's functions are asked in a fixed order: the pace, the partial
    // text, the refusal, then whether the needed app is reached.
    auto script = std::make_shared<Script>(Script{request, available, steps, reply, delay, std::nullopt, false,
                                                  needs, clock_});
    // `slow` answering nullopt keeps `delay` as the pace.
    if (slow)
        if (auto pace = slow(request)) script->pace = *pace;
    if (partial) script->partial = partial(request);
    if (refuses) script->refuses = refuses(request);
    // `reaches` is asked only when an app is needed; a true answer clears the need for this run
    // alone.
    if (script->needs && reaches && reaches(*script->needs)) script->needs.reset();

    // The task captures only the shared script, so it never reads the engine's fields once
    // spawned.
    return platform::Stream<RunEvent>::spawn(tasks_, [script](const platform::Continuation<RunEvent>& out) {
        const RunRequest& request = script->request;
        if (!script->available.isAvailable()) throw EngineError::unavailable(script->available);
        if (RunText::prepare(request.text).empty() && !request.copied && request.skill.apps.empty())
            throw EngineError::nothingToWorkOn();

        if (script->partial) out.yield(RunEvent::partial(*script->partial));

        const std::stop_token token = out.stopToken();
        for (std::size_t i = 0; i < script->steps.size(); ++i) {
            // Steps are named "s0", "s1" and so on, and the same step is yielded twice with its
            // state changed.
            RunStep step("s" + std::to_string(i), script->steps[i], RunStep::State::working);
            out.yield(RunEvent::step(step));
            // The pause ends early when the reader stops; either way the
            // check below decides.
            if (script->pace > Duration::zero()) script->clock->sleep(script->pace, token);
            platform::checkCancelled(token);
            step.state = RunStep::State::done;
            out.yield(RunEvent::step(step));
        }

        // An app the request lists as skipped lets the run go on to refusal or result.
        if (script->needs && !request.skippedApps.contains(*script->needs)) {
            const std::string& app = *script->needs;
            out.yield(RunEvent::step(RunStep(app, "Needs your " + app, RunStep::State::working)));
            out.yield(RunEvent::needsAccess(app));
            // Ends the stream after the access request, with no result.
            return;
        }
        // Refusal is checked only after every step has played, so a refusing run still shows all
        // its steps.
        if (script->refuses) throw EngineError::failed(refusal);
        out.yield(RunEvent::result(script->reply ? script->reply(request) : std::string()));
    });
}

}  // namespace velmoran
