/*
 * Turns the desktop app's run and refine commands into skill runs. A command is resolved to a
 * skill, checked against the held field and the engines' availability, built into a RunRequest and
 * started as a task of the group. The task's body reads the engine's event stream and sends each
 * event the app is shown as a "run" message tagged with the run's number. Each run gets a fresh
 * mutex that it shares with cancel(), so once cancel() returns nothing more of that run is sent.
 * Events, availabilities and thrown errors are mapped to protocol codes by static helpers that
 * keep no state, while run() and cancel() check that they are on the main thread.
 */
#include "VelmoranHelper/Runs.hpp"

#include <mutex>
#include <stop_token>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranHelper/Cloud.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "VelmoranKit/Engine/RefineAsk.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran::helper {

using nlohmann::json;

namespace {

// Sets "run" on the event's fields, overwriting any "run" already there; e.g. runMessage(3,
// {"event":"end"}) gives {"event":"end","run":3}.
json runMessage(std::int64_t number, json fields) {
    fields["run"] = number;
    return fields;
}

}  // namespace

std::shared_ptr<SkillEngine> Runs::cloudEngine(const std::shared_ptr<SkillEngine>& device) {
    // The cloud engine reads the device engine's tools, model and translator;
    // any other engine (a stand-in) runs on its own.
    auto onDevice = std::dynamic_pointer_cast<FoundationModelsEngine>(device);
    // A failed cast yields null, so the engine given is returned unwrapped and no cloud gateway is
    // consulted.
    if (!onDevice) return device;
    // The gateway and settings are read at this call, so a later Cloud::configure reaches runs
    // only through a new call, which reconfigure() makes via make_.
    return std::make_shared<CloudEngine>(std::move(onDevice), Cloud::gateway(), Cloud::settings(), true);
}

Runs::Runs(std::shared_ptr<SkillEngine> device, Say say, MakeEngine make)
    : device_(std::move(device)), say_(std::move(say)), make_(std::move(make)) {
    // Without a Say, messages go to the pipe's queue, which any thread may call, as the run bodies
    // on their tasks need.
    if (!say_) {
        say_ = [](std::string_view type, json fields) { Pipe::say(type, std::move(fields)); };
    }
    // Without a MakeEngine, every run goes through the device engine itself.
    if (!make_) make_ = [](const std::shared_ptr<SkillEngine>& device) { return device; };
}

std::optional<Skill> Runs::skill(const json& command) {
    // A def that fails to decode is not an error; it only lets "skill" decide instead.
    if (const json* def = Commands::object(command, "def")) {
        try {
            return def->get<Skill>();
        } catch (const std::exception&) {
            // A definition that does not decode falls through to "skill".
        }
    }
    if (const auto id = Commands::text(command, "skill")) {
        // Ids are compared exactly and the first built-in with that id wins; an unknown id gives
        // nullopt.
        for (const auto& builtIn : BuiltInSkills::all()) {
            if (builtIn.id == *id) return builtIn;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Runs::reason(const EngineAvailability& availability) {
    switch (availability.kind()) {
    case EngineAvailability::Case::available:
        return std::nullopt;
    case EngineAvailability::Case::deviceNotEligible:
        return "device";
    case EngineAvailability::Case::appleIntelligenceOff:
        return "intelligence_off";
    case EngineAvailability::Case::modelNotReady:
        return "model_not_ready";
    case EngineAvailability::Case::unavailable:
        return "unavailable";
    }
    // Reached only for a kind outside the listed cases, which is reported like "unavailable".
    return "unavailable";
}

Runs::Availability Runs::availability() {
    // The composed engine (made here on first use) is asked first; only when it cannot run is the
    // device engine asked, and its reason is the one reported.
    if (engine()->availability().isAvailable()) return {true, std::nullopt};
    // With no device engine at all, the result counts as not available.
    const auto onDevice = device_ ? device_->availability() : EngineAvailability::unavailable("");
    if (onDevice.isAvailable()) return {true, std::nullopt};
    return {false, reason(onDevice)};
}

std::shared_ptr<SkillEngine> Runs::engine() {
    // Made once and kept until reconfigure(); each run captures the shared_ptr it started with, so
    // replacing engine_ never pulls an engine out from under a running body.
    if (!engine_) engine_ = make_(device_);
    return engine_;
}

void Runs::reconfigure() { engine_ = make_(device_); }

std::optional<json> Runs::message(const RunEvent& event) {
    // Only step, partial, result and the two "needs" cases produce messages; a step's missing
    // detail is sent as "", and the "needs" cases go out as "error" events carrying their code and
    // the word or app.
    if (const auto* step = event.as<RunEvent::Step>()) {
        return json{{"event", "step"},
                    {"id", step->step.id},
                    {"title", step->step.title},
                    {"state", std::string(rawValue(step->step.state))},
                    {"detail", step->step.detail.value_or("")}};
    }
    if (const auto* partial = event.as<RunEvent::Partial>()) {
        return json{{"event", "partial"}, {"text", partial->text}};
    }
    if (const auto* result = event.as<RunEvent::Result>()) {
        return json{{"event", "result"}, {"text", result->text}};
    }
    if (const auto* place = event.as<RunEvent::NeedsPlace>()) {
        return json{{"event", "error"}, {"code", "needs_place"}, {"place", place->word}};
    }
    if (const auto* access = event.as<RunEvent::NeedsAccess>()) {
        return json{{"event", "error"}, {"code", "needs_access"}, {"app", access->app}};
    }
    return std::nullopt;  // thinking, found, choose, propose
}

std::optional<std::string> Runs::errorCode(std::exception_ptr error) {
    // An empty exception_ptr means the stream ended normally and no error message is sent.
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const platform::Cancelled&) {
        return std::nullopt;
    } catch (const EngineError& engineError) {
        switch (engineError.kind()) {
        case EngineError::Case::unavailable:
            // reason() gives nothing for an available state, which then reports as "unavailable"
            // so an unavailable error always carries a code.
            return reason(engineError.availability()).value_or("unavailable");
        case EngineError::Case::refused:
            return "refused";  // the model's words stay here
        case EngineError::Case::failed:
            return "failed";
        case EngineError::Case::nothingToWorkOn:
            return "no_text";
        }
        return "failed";
    } catch (...) {
        return "failed";
    }
}

void Runs::refuse(std::string_view code) const {
    // Refusals carry no "run" number: no run is started, id_ is not advanced and the current run
    // is left going.
    say_("run", json{{"event", "error"}, {"code", std::string(code)}});
}

void Runs::runCommand(const json& command, const std::optional<Field>& field,
                      const std::vector<std::string>& languages) {
    const auto named = skill(command);
    // Checked in this order, so a command naming no skill is refused "no_skill" even when no field
    // is held.
    if (!named) return refuse("no_skill");
    if (!field) return refuse("no_field");
    const std::string held = field->heldText();
    // Text made only of whitespace and newlines counts as no text.
    if (platform::trimWhitespaceAndNewlines(held).empty()) return refuse("no_text");
    // The run works on the text the field held at hold-down, with the field's kind and no
    // refinement.
    run(*named, held, languages, field->kind, std::nullopt);
}

void Runs::refineCommand(const json& command, const std::optional<Field>& field,
                         const std::vector<std::string>& languages) {
    const auto named = skill(command);
    // Unlike runCommand, a refine missing its skill, kind or text is dropped without any message.
    if (!named) return;
    const auto kind = Commands::text(command, "kind");
    const auto text = Commands::text(command, "text");
    if (!kind || !text) return;
    // The command's "text" is what gets refined; the held field's text becomes the draft (empty
    // without a field), and "earlier" defaults to an empty list.
    Refine refine{*kind, field ? field->heldText() : std::string(),
                  Commands::texts(command, "earlier").value_or(std::vector<std::string>{})};
    // Without a held field the run is given the kind "text".
    run(*named, *text, languages, field ? std::string_view(field->kind) : std::string_view("text"),
        std::move(refine));
}

void Runs::cancel() {
    VELMORAN_MAIN_THREAD_ONLY();
    // The stop is requested first, so any speak() that takes the lock afterwards sees it and sends
    // nothing.
    task_.cancel();
    // Waits out a message of the run that is being written right now.
    if (speaking_) {
        // Taking and releasing the run's mutex waits for a speak() already inside its lock to
        // finish that one message.
        std::lock_guard lock(*speaking_);
    }
    // The handle and mutex are dropped here, but the body keeps its own shared_ptr, so the mutex
    // lives as long as the body needs it.
    task_ = platform::Task();
    speaking_.reset();
}

void Runs::run(const Skill& skill, const std::string& text, const std::vector<std::string>& languages,
               std::string_view kind, std::optional<Refine> refine) {
    VELMORAN_MAIN_THREAD_ONLY();
    // The old run is silenced before the new number exists, so none of its messages can follow
    // this run's "start".
    cancel();
    // Numbers start at 1 and grow even for runs refused as unavailable; e.g. after two runs the
    // third, refused or not, is numbered 3.
    const std::int64_t number = ++id_;

    const auto available = availability();
    // An unavailable engine gets a numbered error but neither "start" nor "end", and no task is
    // started.
    if (!available.ok) {
        say_("run", runMessage(number, json{{"event", "error"},
                                            {"code", available.why.value_or("unavailable")}}));
        return;
    }

    RunRequest request;
    request.skill = skill;
    request.text = RunText::prepare(text);
    // A kind that does not parse leaves request.field unset instead of failing the run.
    if (const auto fieldKind = fromFieldKindRaw(kind)) {
        request.field = FieldContext{*fieldKind, "", ""};
    }
    if (refine) {
        // A refinement kind that does not parse drops the refinement, so the run goes ahead as a
        // plain run on the text.
        if (const auto refineKind = fromRefinementKindRaw(refine->kind)) {
            request.refine = RefineAsk{*refineKind, std::move(refine->draft), std::nullopt,
                                       std::move(refine->earlier)};
        }
    }
    // No languages means English.
    request.languages = languages.empty() ? std::vector<std::string>{"en"} : languages;
    request.now = platform::Date::now();
    request.mode = RunRequest::Mode::decide;
    request.calendar = RunRequest::newCalendar();

    // Sent on the main thread before the task is started, so it comes before every message from
    // the body.
    say_("run", runMessage(number, json{{"event", "start"}, {"skill", skill.id}, {"name", skill.name}}));

    auto speaking = std::make_shared<std::mutex>();
    speaking_ = speaking;
    // The body captures the engine, the Say, the number and the mutex by value and never touches
    // *this, so it keeps working while Runs changes its members.
    task_ = tasks_.start([engine = engine(), request = std::move(request), number, say = say_,
                                   speaking](std::stop_token stop) {
        // Once the run is cancelled it sends nothing more: neither the event
        // that was on its way nor "end". The check and the sending happen
        // under `speaking`, which cancel() passes through, so nothing of this
        // run can follow whatever is sent after the cancellation.
        const auto speak = [&](json fields) {
            std::lock_guard lock(*speaking);
            if (stop.stop_requested()) return false;
            say("run", runMessage(number, std::move(fields)));
            return true;
        };
        try {
            auto stream = engine->run(request);
            // Stopping the stream stops the engine's work for it.
            std::stop_callback stopStream(stop, [&stream] { stream.cancel(); });
            while (auto event = stream.next()) {
                // A stop seen between events ends the body with no further message, "end"
                // included.
                if (stop.stop_requested()) return;
                if (auto fields = message(*event)) {
                    if (!speak(std::move(*fields))) return;
                }
            }
        } catch (...) {
            // Rule: every failure of a run reaches the desktop app as its
            // error message; a cancellation sends nothing.
            if (const auto code = errorCode(std::current_exception())) {
                // A stop seen here also skips "end".
                if (!speak(json{{"event", "error"}, {"code", *code}})) return;
            }
        }
        // "end" follows both a finished stream and a reported error; after a cancel speak() drops
        // it.
        speak(json{{"event", "end"}});
    });
}

}  // namespace velmoran::helper
