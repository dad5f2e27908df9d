/*
 * Keeps the voice translation setting as JSON data in the keyboard defaults, and translates a
 * dictated text from a main-queue job. The reader and writer go through to_json and from_json, so
 * a stored value that lacks "on" or "to", or is not JSON at all, reads back as the default.
 * Translation first asks the device translator on a thread of the task group's own, then falls
 * back to one engine run with a single-use translate skill, whose event stream is also read off
 * the main queue. Both waits share one Alive flag, so a job whose frame is gone is never resumed.
 */
#include "VelmoranKit/Voice/VoiceExtras.hpp"

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Engine/AppleTranslator.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

using platform::Date;
using platform::MainJob;

// ---- the setting --------------------------------------------------------------------

const std::vector<std::string>& VoiceTranslation::languages() {
    // The two Chinese entries keep their script subtags here; englishName reads only their first
    // two letters.
    static const std::vector<std::string> codes{"ar", "de", "en", "es", "fr", "hi", "id", "it", "ja", "ko",
                                                "nl", "pl", "pt", "ru", "th", "tr", "uk", "vi", "zh-Hans", "zh-Hant"};
    return codes;
}

std::string VoiceTranslation::name(std::string_view code) {
    // Unlike englishName, the whole tag is passed, not just its first two letters.
    if (auto shown = platform::Locale{Words::locale()}.tagName(code)) return *shown;
    return std::string(code);
}

std::string VoiceTranslation::englishName(std::string_view code) {
    if (auto shown = platform::Locale{"en"}.languageName(code.substr(0, 2))) return *shown;
    return std::string(code);
}

void to_json(nlohmann::json& json, const VoiceTranslation& translation) {
    // Assigning a fresh object drops any key that `json` held before.
    json = nlohmann::json{{"on", translation.on}, {"to", translation.to}};
    // An absent source is written as no key at all, never as null.
    if (translation.from) json["from"] = *translation.from;
}

// Reads into a local value and assigns only at the end, so a missing or mistyped "on" or "to"
// throws from at() or get() and leaves `translation` as it was. A null "from" counts as absent,
// like a missing key.
void from_json(const nlohmann::json& json, VoiceTranslation& translation) {
    VoiceTranslation read;
    read.on = json.at("on").get<bool>();
    read.to = json.at("to").get<std::string>();
    if (auto from = json.find("from"); from != json.end() && !from->is_null()) read.from = from->get<std::string>();
    translation = std::move(read);
}

namespace VoiceExtras {

VoiceTranslation voiceTranslation(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    auto value = defaults ? defaults->object("voiceTranslation") : std::nullopt;
    // No defaults store, no value under the key, or a value that is not data all read as the
    // default: off, into "es".
    if (!value || !value->data()) return {};
    // With exceptions off, bytes that do not parse give a discarded value instead of a throw.
    auto json = nlohmann::json::parse(value->data()->bytes, nullptr, false);
    if (json.is_discarded()) return {};
    try {
        return json.get<VoiceTranslation>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

void setVoiceTranslation(const KeyboardSettings& settings, const VoiceTranslation& value) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    try {
        // dump() throws on a string that is not valid UTF-8. Then the key is removed rather than
        // left holding the previous value.
        defaults->replace("voiceTranslation", platform::DefaultsValue::Data{nlohmann::json(value).dump()});
    } catch (const nlohmann::json::exception&) {
        defaults->replace("voiceTranslation", std::nullopt);
    }
}

}  // namespace VoiceExtras

// ---- translating a dictation ------------------------------------------------------------

namespace {

// Blocking work run on a thread of the job's own, its answer handed back on
// the main queue. A job that goes meanwhile (its task was cancelled) is never
// resumed: its group stops and waits for the thread.
template <class R>
struct OffMain {
    // Shared by the awaiter and the worker, so the result outlives whichever of them goes first.
    // value is set on success, and error when the work throws.
    struct Slot {
        std::optional<R> value;
        std::exception_ptr error;
    };
    platform::TaskGroup& group;
    std::function<R(std::stop_token)> work;
    std::shared_ptr<std::atomic<bool>> alive;
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();

    // Never ready at once: the work only starts in await_suspend.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> job) {
        // The thread captures its own copies of the work, slot and flag, so they stay valid even
        // after the awaiting frame is destroyed.
        group.start([work = work, slot = slot, alive = alive, job](std::stop_token token) {
            try {
                slot->value.emplace(work(token));
            } catch (...) {
                slot->error = std::current_exception();
            }
            // Resumption always happens on the main queue. A false flag means the frame is gone,
            // so the handle is left untouched.
            platform::MainQueue::shared().async([alive, job] {
                if (alive->load()) job.resume();
            });
        });
    }
    R await_resume() {
        // The work's exception comes back out of co_await, in the awaiting job.
        if (slot->error) std::rethrow_exception(slot->error);
        return std::move(*slot->value);
    }
};

// Marks the job's frame gone before its group waits for its threads.
struct Alive {
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(true);
    ~Alive() { flag->store(false); }
};

// Built afresh on each call. Its instructions name the target by its English name, so "pt" gives
// "Translate into " followed by that name.
Skill translationSkill(const std::string& to) {
    Skill skill;
    skill.id = "voice-translate";
    skill.name = "Translate";
    skill.color = SkillColor::blue;
    skill.icon = "translate";
    skill.instructions = "Translate into " + VoiceTranslation::englishName(to) + ".";
    skill.updatedAt = Skill::now();
    return skill;
}

}  // namespace

MainJob<std::optional<std::string>> VoiceExtras::translated(RunController& run, std::string text, std::string from,
                                                            std::string to) {
    // Chinese keeps its full tag, so "zh-Hant" stays "zh-Hant". Other codes lose everything from
    // the first dash, so "en-US" becomes "en". A code with no dash stays whole, because find gives
    // npos and substr then takes everything.
    const std::string source = from.starts_with("zh") ? from : from.substr(0, from.find('-'));
    if (Lang::base(source) == Lang::base(to)) co_return text;

    platform::TaskGroup group;
    // Locals are destroyed in reverse order, so the flag drops before the group stops and waits. A
    // worker that finishes in between therefore cannot resume the dying frame.
    Alive alive;  // after the group: goes first
    std::optional<std::string> translated;
    // Awaiters are named: g++ 12 destroys temporaries of a co_await twice.
    OffMain<std::optional<std::string>> device{
        group, [text, source, to](std::stop_token token) { return AppleTranslator().translate(text, source, to, token); },
        alive.flag};
    try {
        translated = co_await device;
    } catch (...) {
        translated.reset();  // the engine is asked instead
    }
    // An empty translation counts as none, so the engine is tried next.
    if (translated && !translated->empty()) co_return translated;

    RunRequest request;
    request.skill = translationSkill(to);
    request.text = text;
    request.languages = run.languages();
    request.now = Date::now();
    request.mode = RunRequest::Mode::decide;
    request.calendar = RunRequest::newCalendar();
    auto engine = run.engine();
    // Without an engine there is no fallback, and the text stays untranslated.
    if (!engine) co_return std::nullopt;
    std::optional<std::string> answer;
    try {
        // The stream is shared with the reading thread, which keeps it alive for as long as it
        // reads.
        auto events = std::make_shared<platform::Stream<RunEvent>>(engine->run(request));
        // The first result is the answer; reading stops there, which ends the run.
        OffMain<std::optional<std::string>> reading{
            group,
            [events](std::stop_token token) -> std::optional<std::string> {
                // When the group's stop token fires, the stream is cancelled, so the reading
                // thread stops reading.
                std::stop_callback stop(token, [events] { events->cancel(); });
                while (auto event = events->next()) {
                    if (auto result = event->as<RunEvent::Result>()) {
                        events->cancel();
                        return result->text;
                    }
                }
                // A stream that ends without any Result event gives nothing.
                return std::nullopt;
            },
            alive.flag};
        answer = co_await reading;
    } catch (...) {
        answer.reset();  // a run that fails gives nothing
    }
    co_return answer;
}

}  // namespace velmoran
