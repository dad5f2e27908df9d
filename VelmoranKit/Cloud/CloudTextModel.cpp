/*
 * Writes one run's text through the cloud gateway while presenting the same `write` interface as
 * the device's model. Each `write` first checks the tripwire, then the `onDevice_` flag. It then
 * builds a `CloudWriting` from the writing's instructions, examples and clamped length, and sends
 * it with `complete`. The first `CloudFailure` sets `onDevice_`, reports zero credits when the
 * failure is for credits, and notes a failed step. It then hands the writing to the fallback, and
 * later writings in the run go straight there. A success reports the credits left, then notes a
 * done "model" step and, when credits run low, a "credits" step.
 */
#include "VelmoranKit/Cloud/CloudTextModel.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

CloudTextModel::CloudTextModel(std::shared_ptr<CloudGateway> gateway, CloudWriter writer,
                               std::optional<ModelPick::Reason> because, std::optional<CloudModels> catalogue,
                               std::shared_ptr<TextModel> fallback, std::shared_ptr<Tripwire> wire,
                               std::string runId, Note note, Credits credits)
    : gateway_(std::move(gateway)), writer_(std::move(writer)), because_(because), catalogue_(std::move(catalogue)),
      fallback_(std::move(fallback)), wire_(std::move(wire)), runId_(std::move(runId)), note_(std::move(note)),
      credits_(std::move(credits)) {}

std::string CloudTextModel::noCreditsLine() { return Words::shown("No credits left: written on this iPhone"); }

std::string CloudTextModel::why(const CloudFailure& failure) {
    switch (failure.kind()) {
    case CloudFailure::Case::noCredits: return noCreditsLine();
    case CloudFailure::Case::signedOut: return Words::shown("Signed out: written on this iPhone");
    case CloudFailure::Case::refused: return Words::shown("The cloud model declined: written on this iPhone");
    // Every other failure kind, such as rate limits or offline, shares the "didn't answer" line.
    default: return Words::shown("The cloud didn't answer: written on this iPhone");
    }
}

std::optional<RunStep> CloudTextModel::lowCredits(std::optional<std::int64_t> left) {
    // No step when the gateway gave no count or more than 3 remain.
    if (!left || *left > 3) return std::nullopt;
    std::string title = Words::shown("Credits left: %lld");
    // Replaces the first "%lld" in the translated text: 2 left gives "Credits left: 2". A
    // translation without the marker is shown unchanged.
    if (const auto at = title.find("%lld"); at != std::string::npos) title.replace(at, 4, std::to_string(*left));
    return RunStep("credits", std::move(title), RunStep::State::done);
}

bool CloudTextModel::onDevice() const {
    std::lock_guard guard(lock_);
    return onDevice_;
}

std::string CloudTextModel::write(const Writing& writing, const Partial& partial, std::stop_token token) {
    // Before anything else: once the run has reached for device data, not
    // even the device's model may write for the cloud attempt.
    if (wire_->isTripped()) throw DeviceDataNeeded{};
    // After a cloud failure, every remaining writing of the run skips the gateway.
    if (onDevice()) return fallback_->write(writing, partial, token);

    std::vector<CloudWriting::Example> examples;
    examples.reserve(writing.examples.size());
    for (const auto& turn : writing.examples) examples.push_back({turn.ask, turn.answer});
    // The limit is raised to at least 16 and then capped at 4000: a limit of 5 asks for 16, and
    // one of 10000 asks for 4000.
    const auto limit = std::clamp<std::int64_t>(std::max<std::int64_t>(writing.limit, fewestCharacters),
                                                fewestCharacters, mostCharacters);
    // A tier wins over a named model.
    const auto request = CloudWriting::make(writer_.tier, writer_.tier ? std::nullopt : writer_.model, false, runId_,
                                            writing.instructions, std::move(examples), writing.ask, limit);

    std::pair<std::string, CloudDone> answer;
    try {
        answer = gateway_->complete(request, partial, token);
    } catch (const platform::Cancelled&) {
        // Cancellation propagates as cancellation: it neither flips the run to the device nor
        // notes a failure.
        throw platform::Cancelled{};
    } catch (const CloudFailure& failure) {
        {
            std::lock_guard guard(lock_);
            // The flag is set before the notes and the fallback call, so any writing that overlaps
            // or follows already reads as on-device.
            onDevice_ = true;
        }
        if (failure.kind() == CloudFailure::Case::noCredits && credits_) credits_(0);
        if (note_) note_(RunStep(std::string(RunStep::model), why(failure), RunStep::State::failed));
        // Without an available fallback, the failure surfaces as an engine failure carrying the
        // cloud failure's line.
        if (fallback_ && fallback_->availability().isAvailable()) return fallback_->write(writing, partial, token);
        throw EngineError::failed(failure.line());
    }

    const auto& done = answer.second;
    // The count the gateway reported, possibly none, goes to the host on every success.
    if (credits_) credits_(done.left);
    if (note_) {
        // The done step names the model that actually answered, resolved through the catalogue
        // when one was given, with the pick reason's detail when there is one.
        note_(RunStep(std::string(RunStep::model), writer_.written(done.model, catalogue_ ? &*catalogue_ : nullptr),
                      RunStep::State::done, std::nullopt,
                      because_ ? std::optional<std::string>(detail(*because_)) : std::nullopt));
        if (auto low = lowCredits(done.left)) note_(*low);
    }
    return std::move(answer.first);
}

}  // namespace velmoran
