/*
 * Sends each run either to one of the user's outside assistants or to the wrapped inner engine.
 * run asks route, which tries in turn the model picked for the skill, an assistant the skill
 * itself reaches, and an address read from the automatic skill's text. An unrouted run goes
 * through saysModel, which marks a result as on-device when nothing before it named its model. A
 * routed run is spawned in the engine's task group and handled by ask. ask checks connection and
 * network reach, sends the framed question through the cloud gateway or the assistants object, and
 * streams steps, partials and the trimmed result.
 */
#include "VelmoranKit/Cloud/AssistantEngine.hpp"

#include <algorithm>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/AssistantAddress.hpp"
#include "VelmoranKit/Cloud/Assistants.hpp"
#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Cloud/CloudFailure.hpp"
#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Cloud/CloudTextModel.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "VelmoranKit/Engine/ThinkingStream.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// Leads the frame whenever the skill gives no words of its own; frameRule is appended in every
// case.
constexpr std::string_view defaultWords = "Answer what I ask, in a few lines I can send as they are.";
constexpr std::string_view frameRule =
    "You are answering from a phone keyboard. What you write replaces what I wrote in the text field, exactly as "
    "you write it: give only that, with no preamble, no quotation marks around it and no Markdown. Write in the "
    "language I wrote in, unless I ask for another.";

// The skill's instruction words for the frame; the automatic skill has none.
std::optional<std::string> wordsOf(const Skill& skill) {
    // No words here makes frame fall back to defaultWords.
    if (skill.id == Skill::autoID) return std::nullopt;
    return skill.instructions;
}

RunEvent step(std::string id, std::string title, RunStep::State state,
              std::optional<std::string> detail = std::nullopt) {
    return RunEvent::step(RunStep(std::move(id), std::move(title), state, std::nullopt, std::move(detail)));
}

// Words::filled puts the assistant's display name in place of %@.
std::string asking(const Assistant& assistant) { return Words::filled("Asking %@", {assistant.name}); }

// Each partial carries the whole answer so far: one the reader has not taken
// yet is replaced by the newer, so a stalled reader holds one copy, not one
// per piece of the answer.
void yieldPartial(const platform::Continuation<RunEvent>& out, const std::string& soFar) {
    // The predicate matches only partials, so an unread step or result is never replaced.
    out.yieldReplacing(RunEvent::partial(soFar), [](const RunEvent& unread) {
        return std::holds_alternative<RunEvent::Partial>(unread.value());
    });
}

}  // namespace

// settings_ is declared after assistants_, so assistants_ is already set when the fallback calls
// it; reordering the members would break this.
AssistantEngine::AssistantEngine(std::shared_ptr<SkillEngine> inner, std::shared_ptr<Assistants> assistants,
                                 std::shared_ptr<CloudGateway> cloud, std::optional<KeyboardSettings> settings,
                                 Reach reach)
    : inner_(std::move(inner)),
      assistants_(std::move(assistants)),
      cloud_(std::move(cloud)),
      reach_(std::move(reach)),
      settings_(settings ? std::move(*settings) : assistants_->settings()) {}

// Closing here runs before any member is destroyed; routed runs capture this and use assistants_
// and cloud_.
AssistantEngine::~AssistantEngine() { tasks_.close(); }

EngineAvailability AssistantEngine::availability() const { return inner_->availability(); }

void AssistantEngine::prewarm() { inner_->prewarm(); }

// Unwraps a single level only.
std::shared_ptr<SkillEngine> AssistantEngine::inner(const std::shared_ptr<SkillEngine>& engine) {
    if (const auto* wrapped = dynamic_cast<const AssistantEngine*>(engine.get())) return wrapped->inner_;
    return engine;
}

platform::Stream<RunEvent> AssistantEngine::run(const RunRequest& request) {
    auto routed = route(request);
    // Even the passed-through stream is read inside tasks_, so the destructor's close covers it.
    if (!routed) return saysModel(inner_->run(request), tasks_);
    return platform::Stream<RunEvent>::spawn(tasks_, [this, to = std::move(*routed)](
                                                         const platform::Continuation<RunEvent>& out) {
        ask(to, out);
    });
}

std::optional<AssistantEngine::Route> AssistantEngine::route(const RunRequest& request) const {
    // Refining runs and runs with picked items always go to the inner engine.
    if (request.refine || !request.picked.empty()) return std::nullopt;
    // An assistant is usable when available and not among the apps this request skips.
    const auto usable = [&](const std::string& id) {
        return assistants_->isAvailable(id) && !request.skippedApps.contains(id);
    };

    const auto picked = pick(request);
    // The model pick comes first; the skill's words lead the frame, except for the automatic
    // skill.
    if (picked.writer.kind == ModelPick::Writer::Kind::assistant) {
        const auto assistant = Assistant::of(picked.writer.assistant);
        if (assistant && usable(assistant->id))
            return Route{*assistant, request.text, wordsOf(request.skill), picked.because};
    }
    // An assistant the skill reaches that is not usable ends routing here; no address is read.
    if (const auto reached = Assistant::reached(request.skill)) {
        if (!usable(reached->id)) return std::nullopt;
        return Route{*reached, request.text, request.skill.instructions, std::nullopt};
    }
    if (request.skill.id != Skill::autoID) return std::nullopt;
    // The address is read from the prepared text, the same form ask later sends.
    const auto said = AssistantAddress::read(RunText::prepare(request.text));
    if (!said) return std::nullopt;
    const auto assistant = Assistant::of(said->assistant);
    if (!assistant || !usable(assistant->id)) return std::nullopt;
    // A doubtful address reaches only an already connected assistant; an unmistakable one is
    // routed even when not connected, so ask can ask for access.
    if (!said->unmistakable && !assistants_->isConnected(assistant->id)) return std::nullopt;
    // The question, with the address removed, replaces the typed text.
    return Route{*assistant, said->question, std::nullopt, std::nullopt};
}

ModelPick AssistantEngine::pick(const RunRequest& request) const {
    const auto choice = CloudSettings::skillModel(settings_, request.skill.id);
    // An explicit cloud or device choice leaves the run to the inner engine.
    if (choice.isCloud() || choice.isDevice()) return ModelPick::device();
    const auto automatic = autoAssistants();
    // Automatic with no connected, available assistant also stays on the device.
    if (choice.isAuto() && automatic.empty()) return ModelPick::device();
    // chosen is null unless the choice holds an assistant.
    const auto* chosen = std::get_if<SkillModel::Assistant>(&choice.value());
    const auto assistantPick = [&] {
        ModelPick pick;
        pick.writer = {ModelPick::Writer::Kind::assistant, chosen->id};
        return pick;
    };

    // A cloud inner engine makes the pick itself from the automatic list.
    if (const auto* cloud = dynamic_cast<const CloudEngine*>(inner_.get())) return cloud->pick(request, automatic);
    if (auto device = std::dynamic_pointer_cast<FoundationModelsEngine>(inner_)) {
        // A throwaway CloudEngine with no gateway serves only to classify the task over the device
        // engine.
        const CloudEngine classifier(device, nullptr, settings_, false);
        const auto task = classifier.task(request);
        if (choice.isAuto()) {
            ModelReach reach;
            // The device's reach is its model's availability when it has one, else the engine's
            // own.
            reach.device = device->model() ? device->model()->availability() : device->availability();
            reach.assistants = automatic;
            return AutoModel::pick(task, reach);
        }
        // A chosen assistant is overridden when the task must stay on the device.
        return task.deviceOnly ? ModelPick::device() : assistantPick();
    }
    return chosen ? assistantPick() : ModelPick::device();
}

std::vector<std::string> AssistantEngine::autoAssistants() const {
    auto ids = CloudSettings::autoAssistants(settings_);
    // Keeps the settings' order and drops any assistant not both available and connected.
    std::erase_if(ids, [&](const std::string& id) {
        return !assistants_->isAvailable(id) || !assistants_->isConnected(id);
    });
    return ids;
}

platform::Stream<RunEvent> AssistantEngine::saysModel(platform::Stream<RunEvent> stream, platform::TaskGroup& owner) {
    // The stream moves into the reading task; std::function needs a copyable hold.
    auto inner = std::make_shared<platform::Stream<RunEvent>>(std::move(stream));
    return platform::Stream<RunEvent>::spawn(owner, [inner](const platform::Continuation<RunEvent>& out) {
        // A stop from the consumer cancels the inner stream, so its work ends too.
        std::stop_callback stopInner(out.stopToken(), [&inner] { inner->cancel(); });
        bool seen = false;
        while (auto event = inner->next()) {
            const auto* stepped = std::get_if<RunEvent::Step>(&event->value());
            // mark stays true from the first model or cloud step onward through seen. For partial
            // then result, an "On-device" step goes in before the result; for a model step then
            // result, nothing is added.
            const bool mark =
                (stepped && (stepped->step.id == RunStep::model || stepped->step.id == "cloud")) || seen;
            // Stops reading if the consumer no longer takes events.
            if (std::holds_alternative<RunEvent::Result>(event->value()) && !mark &&
                !out.yield(step(std::string(RunStep::model), Words::shown("On-device"), RunStep::State::done)))
                break;
            if (!out.yield(std::move(*event))) break;
            seen = mark;
        }
        // A cancelled run ends as cancelled rather than as a normal finish.
        if (out.isCancelled()) throw platform::Cancelled{};
    });
}

// Words of "  Be brief " give "Be brief", a blank line and the rule; missing or blank words give
// defaultWords.
std::string AssistantEngine::frame(const std::optional<std::string>& words) {
    auto lead = std::string(platform::trimWhitespaceAndNewlines(words.value_or("")));
    if (lead.empty()) lead = defaultWords;
    return lead + "\n\n" + std::string(frameRule);
}

void AssistantEngine::ask(const Route& route, const platform::Continuation<RunEvent>& out) const {
    const auto& assistant = route.assistant;
    const auto text = RunText::prepare(route.text);
    // Text that prepares to nothing is an error, not an empty answer.
    if (text.empty()) throw EngineError::nothingToWorkOn();
    // Not connected is not an error: the run ends with a request for access.
    if (!assistants_->isConnected(assistant.id)) {
        out.yield(RunEvent::needsAccess(assistant.id));
        return;
    }
    // An empty reach_ skips the network check.
    if (reach_ && !reach_()) throw EngineError::refused(AssistantFailure::noFullAccess().line(assistant.name));

    out.yield(step(assistant.id, asking(assistant), RunStep::State::working));
    const auto instructions = frame(route.words);
    std::string answer;
    try {
        // The assistant's state chooses the path: the cloud state with a gateway goes through
        // throughCloud, every other state asks the assistant directly.
        const auto state = assistants_->state(assistant.id).value;
        if (state == Assistants::State::cloud && cloud_) {
            answer = throughCloud(*cloud_, instructions, text, out);
        } else {
            if (state == Assistants::State::plan)
                out.yield(step("plan", Words::shown("Using your ChatGPT plan"), RunStep::State::done));
            // Thinking text is forwarded as events; finish is called once the answer is complete.
            ThinkingStream thinking([&out](const RunEvent& event) { out.yield(event); });
            answer = assistants_->ask(
                assistant, {instructions, text, assistants_->model(assistant)},
                [&out](const std::string& soFar) { yieldPartial(out, soFar); },
                [&thinking](const std::string& soFar) { thinking.set(soFar); }, out.stopToken());
            thinking.finish();
        }
    } catch (const AssistantFailure& failure) {
        // A connection lost during the question also ends with a request for access instead of an
        // error.
        if (failure.kind() == AssistantFailure::Case::notConnected) {
            out.yield(RunEvent::needsAccess(assistant.id));
            return;
        }
        // Marks the asking step failed before the refusal, so the step does not stay working.
        out.yield(step(assistant.id, asking(assistant), RunStep::State::failed));
        throw EngineError::refused(failure.line(assistant.name));
    } catch (const CloudFailure& failure) {
        out.yield(step(assistant.id, asking(assistant), RunStep::State::failed));
        throw EngineError::refused(failure.line());
    }
    std::optional<std::string> because;
    // The pick's reason, when there is one, becomes the detail of the done step.
    if (route.because) because = detail(*route.because);
    out.yield(step(assistant.id, Words::filled("From %@", {assistant.name}), RunStep::State::done, because));
    // The answer is trimmed before it becomes the result.
    out.yield(RunEvent::result(std::string(platform::trimWhitespaceAndNewlines(answer))));
}

std::string AssistantEngine::throughCloud(const CloudGateway& gateway, const std::string& instructions,
                                          const std::string& text, const platform::Continuation<RunEvent>& out) const {
    CloudWriting writing;
    writing.model = assistants_->model(*Assistant::of(Assistant::claude));
    // A new run id on each call.
    writing.runId = platform::uuidString();
    writing.instructions = instructions;
    writing.ask = text;
    // The gateway is asked for at most 4000 characters.
    writing.maxCharacters = 4000;
    auto [answer, done] = gateway.complete(
        writing, [&out](const std::string& soFar) { yieldPartial(out, soFar); }, out.stopToken());
    // Adds a step only when lowCredits judges the remaining credit low.
    if (const auto low = CloudTextModel::lowCredits(done.left)) out.yield(RunEvent::step(*low));
    return answer;
}

}  // namespace velmoran
