// Voice typing following the user's settings: the dictation rules, the
// translation through the run controller, and the voice history.
#include <memory>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Records/HistoryLog.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Voice/VoiceExtras.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

using platform::Date;
using platform::MainJob;

namespace {

// The controller is locked only when the translation runs, so a call made after it is gone gives
// nullopt instead of keeping it alive. Otherwise it awaits VoiceExtras::translated from the heard
// language to the target.
MainJob<std::optional<std::string>> translatedBy(std::weak_ptr<RunController> run, std::string text, std::string from,
                                                 std::string to) {
    auto controller = run.lock();
    if (!controller) co_return std::nullopt;
    auto job = VoiceExtras::translated(*controller, std::move(text), std::move(from), std::move(to));
    co_return co_await job;
}

}  // namespace

void VoiceTyping::follow(const KeyboardSettings& settings, const std::shared_ptr<RunController>& run,
                         std::shared_ptr<HistoryLog<VoiceRecord>> history, std::function<bool()> recordable) {
    auto dictation = settings.dictationRules();
    // An empty rule set leaves `rules` null so callers can skip the step. Otherwise the lambda
    // holds a copy of the rules and reads the date and the current calendar's locale at each call,
    // not once at setup.
    if (dictation.isEmpty()) {
        rules = nullptr;
    } else {
        rules = [dictation](const std::string& text, const VoiceLanguage& language) {
            return dictation.apply(text, language.rawValue, Date::now(),
                                   platform::Locale{platform::Calendar::current().locale});
        };
    }

    const auto translation = VoiceExtras::voiceTranslation(settings);
    if (translation.on) {
        setTranslateTo(translation.to);
        // The controller is captured weakly so this closure never owns it. The target is fixed
        // here, while the source is whichever language was heard at the call.
        translate = [weak = std::weak_ptr<RunController>(run), to = translation.to](std::string text,
                                                                                    VoiceLanguage language) {
            return translatedBy(weak, std::move(text), language.rawValue, to);
        };
    } else {
        setTranslateTo(std::nullopt);
        translate = nullptr;
    }

    const auto retention = settings.voiceHistory();
    // With history off or no log, `onSaid` is cleared and nothing is pruned. Otherwise pruning
    // runs once as a task, and only when standard defaults exist.
    if (retention == ClipRetention::off || !history) {
        onSaid = nullptr;
        return;
    }
    tasks_.start([history, retention](std::stop_token) {
        if (auto standard = platform::Defaults::standard()) history->pruneIfDue(retention, *standard, Date::now());
    });
    onSaid = [weak = weak_from_this(), settings, history, recordable = std::move(recordable)](
                 const std::string& heard, const std::string& inserted, const VoiceLanguage& language,
                 const std::optional<std::string>& translatedTo) {
        // The retention is asked again of the captured settings at each call, so a record is
        // dropped when that says off. The value it returns is what `add` receives.
        const auto now = settings.voiceHistory();
        if (now == ClipRetention::off) return;
        if (recordable && !recordable()) return;
        // `self` is held weakly so a stored `onSaid` doesn't keep the controller alive, and the
        // add runs as one of that controller's tasks.
        auto self = weak.lock();
        if (!self) return;
        VoiceRecord record(platform::uuidString(true), Date::now(), heard, inserted, language.rawValue, translatedTo);
        self->tasks_.start([history, record = std::move(record), now](std::stop_token) { history->add(record, now); });
    };
}

VoiceLanguage VoiceTyping::listening(const VoiceLanguage& in, const KeyboardSettings& settings) {
    const auto translation = VoiceExtras::voiceTranslation(settings);
    // With translation on and a fixed source language, that source replaces the language passed
    // in. With no source set, the passed language stands.
    if (translation.on && translation.from) return VoiceLanguage(*translation.from);
    return in;
}

}  // namespace velmoran
