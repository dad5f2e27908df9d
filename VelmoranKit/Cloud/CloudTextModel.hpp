#pragma once
// The text model of a cloud-written run: the runner hands it a writing as it
// would the device's model, and it sends the writing to the gateway instead.
// The first cloud failure is said in a "model" step, and from then on the
// rest of the run writes on the device's model. One instance serves one run.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "VelmoranKit/Cloud/CloudFailure.hpp"
#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Cloud/ModelPicking.hpp"
#include "VelmoranKit/Cloud/Tripwire.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"

namespace velmoran {

class CloudTextModel final : public TextModel {
public:
    // Shows a step of the run; called on the writing thread.
    using Note = std::function<void(const RunStep& step)>;
    // The credits the gateway says are left, when it says.
    using Credits = std::function<void(std::optional<std::int64_t> left)>;

    CloudTextModel(std::shared_ptr<CloudGateway> gateway, CloudWriter writer, std::optional<ModelPick::Reason> because,
                   std::optional<CloudModels> catalogue, std::shared_ptr<TextModel> fallback,
                   std::shared_ptr<Tripwire> wire, std::string runId, Note note, Credits credits);

    // Shortest and longest answer a writing request may ask the cloud for.
    static constexpr std::int64_t fewestCharacters = 16;
    static constexpr std::int64_t mostCharacters = 4000;

    // The failed "model" step's line that marks an out-of-credits run.
    static std::string noCreditsLine();
    // The "model" step's line for a cloud failure.
    static std::string why(const CloudFailure& failure);
    // The "credits" step once 3 or fewer credits are left, shown after any
    // cloud writing (this model's, or an assistant run's).
    static std::optional<RunStep> lowCredits(std::optional<std::int64_t> left);

    EngineAvailability availability() const override { return EngineAvailability::available(); }
    // The cloud writes every language.
    bool writes(std::string_view) const override { return true; }
    // Throws DeviceDataNeeded once the wire has tripped, whoever would write.
    std::string write(const Writing& writing, const Partial& partial, std::stop_token token) override;
    void prewarm() override {}

    // Whether a cloud failure has sent this run to the device's model.
    bool onDevice() const;

private:
    std::shared_ptr<CloudGateway> gateway_;
    CloudWriter writer_;
    std::optional<ModelPick::Reason> because_;
    std::optional<CloudModels> catalogue_;
    std::shared_ptr<TextModel> fallback_;
    std::shared_ptr<Tripwire> wire_;
    std::string runId_;
    Note note_;
    Credits credits_;
    // Guards onDevice_ alone, for one read or write, never across a call.
    mutable std::mutex lock_;
    bool onDevice_ = false;
};

}  // namespace velmoran
