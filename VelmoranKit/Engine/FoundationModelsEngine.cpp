/*
 * Runs skill requests on the device. Each run builds one Runner over the tool box that `skipping`
 * returns for the request's skipped apps, the shared text model and the translator, and spawns
 * that runner's work into the engine's task group as a stream. Every event, including the final
 * result or a question, passes through StepGroups before it reaches the stream. `ending` sorts
 * failures: a user question closes the stream normally, while cancellation, EngineError and other
 * exceptions make the stream fail.
 */
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"

#include <string>
#include <utility>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/AppleTranslator.hpp"
#include "VelmoranKit/Engine/OnDeviceModel.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/StepGroups.hpp"
#include "VelmoranKit/Find/Choosing.hpp"

namespace velmoran {

// With no translator given, it makes an AppleTranslator on the same clock as the model, so both
// keep time the same way.
FoundationModelsEngine::FoundationModelsEngine(ToolBox tools, std::shared_ptr<TextTranslator> translator,
                                               std::shared_ptr<platform::Clock> clock)
    : tools_(std::move(tools)),
      model_(std::make_shared<OnDeviceModel>(clock)),
      translator_(translator ? std::move(translator) : std::make_shared<AppleTranslator>(nullptr, clock)) {}

// A null model falls back to a default OnDeviceModel; the translator is kept as given, null
// included.
FoundationModelsEngine::FoundationModelsEngine(ToolBox tools, std::shared_ptr<TextModel> model,
                                               std::shared_ptr<TextTranslator> translator)
    : tools_(std::move(tools)),
      model_(model ? std::move(model) : std::make_shared<OnDeviceModel>()),
      translator_(std::move(translator)) {}

EngineAvailability FoundationModelsEngine::availability() const { return model_->availability(); }

void FoundationModelsEngine::prewarm() { model_->prewarm(); }

FoundationModelsEngine::Ending FoundationModelsEngine::ending(std::exception_ptr thrown, bool cancelled) {
    try {
        // Rethrowing lets the catch clauses dispatch on the thrown type, first matching clause in
        // this order.
        std::rethrow_exception(thrown);
    } catch (const Choosing& choosing) {
        return {RunEvent::choose(choosing), nullptr};
    } catch (const PlaceNeeded& needed) {
        return {RunEvent::needsPlace(needed.word), nullptr};
    } catch (const AccessNeeded& needed) {
        return {RunEvent::needsAccess(needed.app), nullptr};
    } catch (const platform::Cancelled&) {
        return {std::nullopt, std::make_exception_ptr(platform::Cancelled{})};
    } catch (const EngineError&) {
        return {std::nullopt, thrown};
    } catch (...) {
        // An unknown failure after the reader stopped is reported as cancellation, not as a failed
        // run.
        if (cancelled) return {std::nullopt, std::make_exception_ptr(platform::Cancelled{})};
        return {std::nullopt, std::make_exception_ptr(EngineError::failed("The run didn't finish."))};
    }
}

platform::Stream<RunEvent> FoundationModelsEngine::run(const RunRequest& request) {
    Runner runner{tools_.skipping(request.skippedApps), model_, translator_, request};
    return platform::Stream<RunEvent>::spawn(tasks_, [runner = std::move(runner)](const platform::Continuation<RunEvent>& out) {
        // Every event, the closing one too, leaves through the sink, so it can
        // close an open group of steps before the end.
        StepGroups groups([&out](const RunEvent& event) { out.yield(event); });
        const Runner::Emit emit = [&groups](const RunEvent& event) { groups.send(event); };
        try {
            // An empty result ends the stream after the emitted steps, with no result event.
            if (auto text = runner.run(emit, out.stopToken())) groups.send(RunEvent::result(std::move(*text)));
        } catch (...) {
            Ending end = ending(std::current_exception(), out.isCancelled());
            // With no closing event, rethrowing out of the closure makes the stream fail with that
            // error.
            if (!end.event) std::rethrow_exception(end.error);
            groups.send(*end.event);
        }
    });
}

}  // namespace velmoran
