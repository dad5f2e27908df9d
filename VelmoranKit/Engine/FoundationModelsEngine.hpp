#pragma once
// The engine that runs skills entirely on the device: its own tool box, the
// on-device text model and the on-device translator. Each run gets one
// Runner, whose work becomes the run's stream of events; a run that ends by
// asking the user something (a choice, a place, an app's access) ends its
// stream normally, with that question as the last event.
#include <exception>
#include <memory>
#include <optional>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "VelmoranKit/Engine/Tools.hpp"

namespace velmoran {

class FoundationModelsEngine : public SkillEngine {
public:
    // Over the on-device model and the on-device translator (unless another
    // translator is given), their time limits on `clock`. The helper makes
    // one with the empty tool box.
    explicit FoundationModelsEngine(ToolBox tools = {}, std::shared_ptr<TextTranslator> translator = nullptr,
                                    std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    // Over another text model (the scripted double in tests).
    FoundationModelsEngine(ToolBox tools, std::shared_ptr<TextModel> model,
                           std::shared_ptr<TextTranslator> translator);

    const ToolBox& tools() const { return tools_; }
    // The text model every run writes with.
    const std::shared_ptr<TextModel>& model() const { return model_; }
    // The translator every run's runner is given.
    const std::shared_ptr<TextTranslator>& translator() const { return translator_; }

    // The text model's availability, unchanged.
    EngineAvailability availability() const override;
    // Starts the run's work at once, before the caller reads; when the reader
    // stops, the work is cancelled.
    platform::Stream<RunEvent> run(const RunRequest& request) override;
    // Warms the text model (which does so only when it can run, and rarely).
    void prewarm() override;

    // How a runner's failure ends a stream: a question for the user becomes
    // the closing `event` (the stream then finishes normally); anything else
    // becomes the `error` the stream fails with, only ever an EngineError or
    // platform::Cancelled. `cancelled`: whether the run's reader had stopped.
    struct Ending {
        std::optional<RunEvent> event;
        std::exception_ptr error;
    };
    static Ending ending(std::exception_ptr thrown, bool cancelled);

private:
    ToolBox tools_;
    std::shared_ptr<TextModel> model_;
    std::shared_ptr<TextTranslator> translator_;
    platform::TaskGroup tasks_;  // last: its runs go before what they use
};

}  // namespace velmoran
