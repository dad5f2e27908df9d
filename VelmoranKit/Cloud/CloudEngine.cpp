/*
 * Implements CloudEngine's routing. run spawns a task on tasks_ that calls work, which tries a
 * cloud tool look-up (tool), then a cloud-written run (cloudRun with deliver), then forwards the
 * device engine's own stream. Those choices come from the planner: plan builds a JobPlan,
 * deviceCannot and cloudMayWrite classify its job, and task and reach feed AutoModel::route
 * through pick. A cloud-written run hands one Tripwire to both the wired tools and the text model.
 * Once it trips, deliver discards the held results and returns false, so work runs the request on
 * the device. Credit counts from the gateway are folded into the stored credits by remember.
 */
#include "VelmoranKit/Cloud/CloudEngine.hpp"

#include <stop_token>
#include <string_view>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Cloud/CloudGrammar.hpp"
#include "VelmoranKit/Cloud/CloudLine.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Cloud/CloudTextModel.hpp"
#include "VelmoranKit/Cloud/Tripwire.hpp"
#include "VelmoranKit/Engine/Routing.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/PlaceMention.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/AskText.hpp"

namespace velmoran {

namespace {

// The skill id of the automatic skill; only requests under it can become cloud look-ups, as ask
// checks.
constexpr std::string_view automaticSkill = "auto";

// True when the request carries nothing but typed text: not a refine, nothing copied, nothing
// picked. Both ask and cloudMayWrite require it.
bool onlyTyped(const RunRequest& request) {
    return !request.refine && !request.copied && request.picked.empty();
}

// Without a saved-place store the list is empty, so planning and PlaceMention simply see no saved
// places.
std::vector<SavedPlace> savedPlaces(const ToolBox& tools) {
    return tools.saved ? tools.saved->all() : std::vector<SavedPlace>{};
}

}  // namespace

// enabled_ is tested first, so a disabled engine never reads the agreement setting.
bool CloudEngine::cloudReady() const {
    return enabled_ && gateway_ != nullptr && CloudSettings::cloudAgreedAt(settings_).has_value();
}

// A usable device always wins and is returned as it is. Otherwise the engine counts as available
// only when the cloud is ready and the automatic model may use it. Failing that, the device's own
// unavailable reason is returned, or an empty-reason one when there is no device.
EngineAvailability CloudEngine::availability() const {
    EngineAvailability onDevice = device_ ? device_->availability() : EngineAvailability::unavailable("");
    if (onDevice.isAvailable()) return onDevice;
    if (cloudReady() && CloudSettings::autoCloud(settings_)) return EngineAvailability::available();
    return onDevice;
}

void CloudEngine::prewarm() {
    if (device_ && device_->model()) device_->model()->prewarm();
}

// cloudTools needs the switch, a gateway and the tool setting but not the cloud agreement, so it
// can be true while cloud is false.
ModelReach CloudEngine::reach(const std::vector<std::string>& assistants) const {
    ModelReach reach;
    reach.device = device_ ? device_->model()->availability() : EngineAvailability::unavailable("");
    reach.cloud = cloudReady() && CloudSettings::autoCloud(settings_);
    reach.cloudTools = enabled_ && gateway_ != nullptr && CloudSettings::usesCloudTools(settings_);
    reach.assistants = assistants;
    return reach;
}

Known CloudEngine::known(const ToolBox& tools) {
    return Known{savedPlaces(tools), tools.actions, tools.finders, tools.maps != nullptr};
}

// Any exception from JobPlan::make is swallowed by the catch handler and turns into nullopt.
std::optional<JobPlan> CloudEngine::plan(const RunRequest& request, const Known& known) {
    // A request that cannot be planned has no plan: the device cannot
    // answer it and the cloud may not write it.
    std::optional<JobPlan> made =
        platform::catching([&] { return JobPlan::make(request, known); }, [](const std::exception&) {});
    if (!made) return std::nullopt;
    // An open plan is replaced by the first routing candidate. When routing offers none, the open
    // plan itself is returned.
    if (made->isOpen) {
        const auto candidates = Routing::candidates(request.text, request, known);
        if (!candidates.empty()) made = candidates.front().plan;
    }
    return made;
}

// No plan, a cannot job or a polish job all count as the device having no answer. A compose job
// counts only when the trimmed text isn't spoken to someone. Every other job kind means the device
// can answer.
bool CloudEngine::deviceCannot(const RunRequest& request) const {
    const auto planned = plan(request, known(device_->tools()));
    if (!planned) return true;
    switch (planned->job.kind()) {
    case Job::Case::cannot:
    case Job::Case::polish:
        return true;
    case Job::Case::compose:
        return !AskText::spokenToSomeone(platform::trimWhitespaceAndNewlines(request.text));
    default:
        return false;
    }
}

// Each check below can only say no. The checks are: text that isn't only typed, a saved place
// mentioned, no plan, a plan from copied text, a job outside the writing kinds, and a second plan
// that differs.
bool CloudEngine::cloudMayWrite(const RunRequest& request) const {
    if (!onlyTyped(request)) return false;
    const ToolBox& tools = device_->tools();
    if (PlaceMention::find(request.text, savedPlaces(tools))) return false;
    const auto first = plan(request, known(tools));
    if (!first || first->fromCopied) return false;
    switch (first->job.kind()) {
    case Job::Case::translate:
    case Job::Case::compose:
    case Job::Case::polish:
    case Job::Case::shorten:
    case Job::Case::custom:
        break;
    default:
        return false;
    }
    // The run itself plans over the wired tools, without the recent item:
    // it must come to the same job, or the cloud would write something else.
    RunRequest copy = request;
    // The recent item is dropped here just as cloudRun drops it before running, so both plans see
    // the same request.
    copy.recent.reset();
    // A fresh Tripwire keeps this check from tripping anything a real run uses.
    const auto again = plan(copy, known(wired(tools, std::make_shared<Tripwire>())));
    return again && again->job == first->job;
}

bool CloudEngine::isLookup(const RunRequest& request) const {
    return ask(request).has_value();
}

// A look-up returns at once with the tool size and deviceOnly left at its default. Otherwise the
// prepared text's characters are counted against the threshold from the cloud model settings, or
// ModelTask::longText when there are none. The comparison is strict: with a threshold of 500, 500
// characters is shortText and 501 is longText.
ModelTask CloudEngine::task(const RunRequest& request) const {
    ModelTask task;
    if (isLookup(request)) {
        task.size = ModelTask::Size::tool;
        return task;
    }
    const auto count = static_cast<std::int64_t>(platform::characterCount(RunText::prepare(request.text)));
    const auto models = CloudSettings::cloudModels(settings_);
    const std::int64_t threshold = models ? models->automatic.longText : ModelTask::longText;
    task.size = count > threshold ? ModelTask::Size::longText : ModelTask::Size::shortText;
    task.deviceOnly = !cloudMayWrite(request);
    return task;
}

ModelPick CloudEngine::pick(const RunRequest& request, const std::vector<std::string>& assistants) const {
    const auto model = CloudSettings::skillModel(settings_, request.skill.id);
    return AutoModel::route(model, task(request), reach(assistants), cloudReady());
}

// Does nothing until some credit count has been stored; the new value comes from the stored one's
// spent(left).
void CloudEngine::remember(std::int64_t left) const {
    if (const auto stored = CloudSettings::lastCredits(settings_)) {
        CloudSettings::setLastCredits(settings_, stored->spent(left));
    }
}

// Stopping the reader cancels the device stream, and a false yield ends the loop. After the loop,
// a cancelled reader gets Cancelled thrown instead of a normal end.
void CloudEngine::forward(platform::Stream<RunEvent> stream, const platform::Continuation<RunEvent>& out) const {
    // A reader that stops while the device is between events must not leave
    // the device working for nobody.
    std::stop_callback stopInner(out.stopToken(), [&stream] { stream.cancel(); });
    while (auto event = stream.next()) {
        if (!out.yield(std::move(*event))) break;
    }
    if (out.isCancelled()) throw platform::Cancelled{};
}

// deviceCannot is evaluated only after the grammar has read a tool call out of the text, and only
// a request passing every check gets that call back.
std::optional<CloudAsk> CloudEngine::ask(const RunRequest& request) const {
    if (!enabled_ || request.skill.id != automaticSkill || !onlyTyped(request)) return std::nullopt;
    auto asked = CloudGrammar::read(request.text);
    if (!asked || !deviceCannot(request)) return std::nullopt;
    return asked;
}

// Returns false without sending anything when the request isn't a look-up. A look-up that can't
// reach the tools is refused: with the cloud agreed the user is asked to sign in, otherwise to
// turn the cloud on.
bool CloudEngine::tool(const RunRequest& request, const platform::Continuation<RunEvent>& out) const {
    const auto asked = ask(request);
    if (!asked) return false;
    if (!CloudSettings::usesCloudTools(settings_) || !gateway_) {
        throw EngineError::refused(CloudSettings::cloudAgreedAt(settings_)
                                       ? Words::shown("Sign in to Velmoran to look this up.")
                                       : Words::shown("Turn on the cloud in Velmoran's Settings › Model to look this up."));
    }
    out.yield(RunEvent::step(RunStep("read", "Read your text", RunStep::State::done)));
    const std::string looking = Words::shown("Looking it up");
    out.yield(RunEvent::step(RunStep("cloud", looking, RunStep::State::working)));
    try {
        // The stop token lets a reader that stops end the gateway request.
        const auto answer = gateway_->call(asked->tool, asked->input, out.stopToken());
        // Credits are remembered before the answer is judged, so they are recorded even when the
        // answer turns into notFound.
        if (answer.credits) remember(answer.credits->left);
        const auto line = CloudLine::make(answer, *asked);
        // A missing or empty line counts as notFound and goes through the same catch as a gateway
        // failure.
        if (!line || line->empty()) throw CloudFailure::notFound();
        out.yield(RunEvent::step(
            RunStep("cloud", Words::filled("From %@", {answer.source.name}), RunStep::State::done)));
        if (auto low = lowCredits(answer.credits ? std::optional<std::int64_t>(answer.credits->left)
                                                                 : std::nullopt)) {
            out.yield(RunEvent::step(*low));
        }
        out.yield(RunEvent::result(*line));
        return true;
    } catch (const CloudFailure& failure) {
        if (failure.kind() == CloudFailure::Case::noCredits) remember(0);
        out.yield(RunEvent::step(RunStep("cloud", looking, RunStep::State::failed)));
        // A refused look-up is final: no writing and no device run follow.
        throw EngineError::refused(failure.line());
    }
}

bool CloudEngine::cloudRun(const RunRequest& request, const platform::Continuation<RunEvent>& out,
                           const CloudWriter& writer, std::optional<ModelPick::Reason> because) const {
    // Without a gateway the run goes straight back to the device.
    if (!gateway_) return false;
    auto wire = std::make_shared<Tripwire>();
    auto model = std::make_shared<CloudTextModel>(
        gateway_, writer, because, CloudSettings::cloudModels(settings_), device_->model(), wire,
        platform::uuidString(true),
        // The model's steps are never held back.
        [out](const RunStep& step) { out.yield(RunEvent::step(step)); },
        // The engine outlives the run: its task group waits for its runs.
        [this](std::optional<std::int64_t> left) {
            // This callback only reports credits; remember reads and writes settings_ at that
            // moment.
            if (left) remember(*left);
        });
    RunRequest copy = request;
    copy.recent.reset();
    // The tools leave out the request's skipped apps and share the model's wire.
    Runner runner{wired(device_->tools().skipping(request.skippedApps), wire), model, device_->translator(),
                  std::move(copy)};

    // The attempt owns the runner's task: it never outlives this call.
    platform::TaskGroup attempt;
    // The runner moves into the task. Once the wire trips, emit drops every further event, and a
    // result is emitted only when run returns text.
    auto inner = platform::Stream<RunEvent>::spawn(attempt, [runner = std::move(runner), wire](
                                                                const platform::Continuation<RunEvent>& in) {
        const Runner::Emit emit = [&in, &wire](const RunEvent& event) {
            if (!wire->isTripped()) in.yield(event);
        };
        if (auto text = runner.run(emit, in.stopToken())) emit(RunEvent::result(std::move(*text)));
    });
    // Stopping the outer reader cancels the inner stream.
    std::stop_callback stopInner(out.stopToken(), [&inner] { inner.cancel(); });

    return deliver(inner, *wire, out);
}

// Other events pass through at once, while results are held until the inner stream ends. For
// example, with step, result, step, both steps reach out immediately and the result only at the
// end. A trip at any point returns false and the held result is dropped.
bool CloudEngine::deliver(platform::Stream<RunEvent>& inner, const Tripwire& wire,
                          const platform::Continuation<RunEvent>& out) {
    std::vector<RunEvent> held;
    try {
        while (auto event = inner.next()) {
            if (wire.isTripped()) return false;
            if (event->as<RunEvent::Result>()) {
                held.push_back(std::move(*event));
            } else {
                out.yield(std::move(*event));
            }
        }
    } catch (const DeviceDataNeeded&) {
        return false;
    } catch (const Choosing& choosing) {
        out.yield(RunEvent::choose(choosing));
        return true;
    } catch (const PlaceNeeded& needed) {
        if (wire.isTripped()) return false;
        out.yield(RunEvent::needsPlace(needed.word));
        return true;
    } catch (const AccessNeeded& needed) {
        if (wire.isTripped()) return false;
        out.yield(RunEvent::needsAccess(needed.app));
        return true;
    } catch (const EngineError&) {
        if (wire.isTripped()) return false;
        throw;
    } catch (const platform::Cancelled&) {
        throw platform::Cancelled{};
    } catch (const std::exception&) {
        if (out.isCancelled()) throw platform::Cancelled{};
        if (wire.isTripped()) return false;
        throw EngineError::failed("The run didn't finish.");
    }
    if (out.isCancelled()) throw platform::Cancelled{};
    if (wire.isTripped()) return false;
    for (auto& event : held) out.yield(std::move(event));
    return true;
}

// A skill whose model isn't the device tries a look-up first; tool either answers, throws a
// refusal, or returns false. The cloud writes only when pick chooses it and cloudMayWrite agrees.
// A false cloudRun, or any other choice, falls through to the device run.
void CloudEngine::work(const RunRequest& request, const platform::Continuation<RunEvent>& out) const {
    if (!device_) throw EngineError::unavailable(EngineAvailability::unavailable(""));
    const auto model = CloudSettings::skillModel(settings_, request.skill.id);
    if (!model.isDevice() && tool(request, out)) return;
    // This engine never falls back to an assistant by itself.
    const auto picked = pick(request, {});
    if (picked.writer.kind == ModelPick::Writer::Kind::cloud && cloudMayWrite(request)) {
        if (cloudRun(request, out, CloudSettings::cloudWriter(settings_, model), picked.because)) return;
    }
    forward(device_->run(request), out);
}

platform::Stream<RunEvent> CloudEngine::run(const RunRequest& request) {
    // The request is captured by value, so the task keeps its own copy. Cancelled is rethrown
    // fresh, and every other exception leaves work unchanged.
    return platform::Stream<RunEvent>::spawn(tasks_, [this, request](const platform::Continuation<RunEvent>& out) {
        try {
            work(request, out);
        } catch (const platform::Cancelled&) {
            throw platform::Cancelled{};
        }
    });
}

std::optional<RunStep> CloudEngine::lowCredits(std::optional<std::int64_t> left) {
    return CloudTextModel::lowCredits(left);
}

}  // namespace velmoran
