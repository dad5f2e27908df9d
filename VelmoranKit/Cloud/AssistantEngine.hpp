#pragma once
// An engine in front of another (the cloud engine or the device's): each run
// goes to one of the user's own assistants when the skill's model, the
// skill's apps or an address in the automatic skill's text names one, and to
// the inner engine otherwise. A host builds it around its engine; nothing in
// the kit does.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Runtime/Stream.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Cloud/ModelPicking.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

class Assistants;
class CloudGateway;

class AssistantEngine final : public SkillEngine {
public:
    // Where one run goes.
    struct Route {
        Assistant assistant;
        std::string text;
        // The skill's own instruction words, which lead the frame.
        std::optional<std::string> words;
        std::optional<ModelPick::Reason> because;
        friend bool operator==(const Route& a, const Route& b) {
            return a.assistant == b.assistant && a.text == b.text && a.words == b.words && a.because == b.because;
        }
    };
    // Whether this process may use the network now.
    using Reach = std::function<bool()>;

    // Without settings, the assistants' own settings store.
    AssistantEngine(std::shared_ptr<SkillEngine> inner, std::shared_ptr<Assistants> assistants,
                    std::shared_ptr<CloudGateway> cloud, std::optional<KeyboardSettings> settings, Reach reach);
    ~AssistantEngine() override;

    EngineAvailability availability() const override;
    void prewarm() override;
    platform::Stream<RunEvent> run(const RunRequest& request) override;

    // The engine inside an assistant engine, else the engine itself.
    static std::shared_ptr<SkillEngine> inner(const std::shared_ptr<SkillEngine>& engine);

    std::optional<Route> route(const RunRequest& request) const;
    ModelPick pick(const RunRequest& request) const;
    // Connected, agreed assistants the automatic choice may use, in
    // catalogue order.
    std::vector<std::string> autoAssistants() const;
    // The inner stream with an "On-device" step before a result when
    // nothing before it said which model wrote it.
    static platform::Stream<RunEvent> saysModel(platform::Stream<RunEvent> stream, platform::TaskGroup& owner);
    // The instructions sent to an assistant.
    static std::string frame(const std::optional<std::string>& words);

    // The work of a routed run, exposed for tests; `run` is the way in.
    void ask(const Route& route, const platform::Continuation<RunEvent>& out) const;

    // What the engine's own task group holds now.
    std::size_t running() const { return tasks_.running(); }

private:
    std::string throughCloud(const CloudGateway& gateway, const std::string& instructions, const std::string& text,
                             const platform::Continuation<RunEvent>& out) const;

    std::shared_ptr<SkillEngine> inner_;
    std::shared_ptr<Assistants> assistants_;
    std::shared_ptr<CloudGateway> cloud_;
    Reach reach_;
    KeyboardSettings settings_;
    mutable platform::TaskGroup tasks_;  // last: its runs go before what they use
};

}  // namespace velmoran
