// The scripted host as the phone keyboard sets itself up from the user's
// settings, and the typing ops a finger needs beyond taps and holds: a swipe
// from key to key, shift held while typing, a double tap, the paste offer.
#include <chrono>
#include <cmath>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/SerialQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/SystemLexicon.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::DefaultsValue;
using BadLine = KeyboardHost::Problem;

namespace {

// The stored settings the keyboard reads.
constexpr std::string_view followed[] = {"languages",      "keyboardLayouts", "languageSwitching",
                                         "switchLanguage", "autocorrect",     "autoCapitalize",
                                         "periodShortcut", "spaceTrackpad"};

// The word source of a language until the platform's checker is wired in:
// every word known, so only the fixed replacements correct.
std::shared_ptr<Lexicon> installedLexicon(const KeyboardLanguage& language) {
    auto words = Lexicons::forLanguage(language.code);
    // A phone's checker is there before the first key; waiting here keeps a
    // script's corrections and the wrong-layout reader's questions from racing
    // the dictionary's load. Korean's takes seconds on a busy machine.
    if (auto system = std::dynamic_pointer_cast<SystemLexicon>(words)) system->wait(std::chrono::seconds(60));
    return words;
}

// A script's JSON value as the settings store keeps it; nothing for null (the
// key is removed, so the setting reads as its default).
std::optional<DefaultsValue> stored(const nlohmann::json& value, int depth = 0) {
    if (depth > 16) throw BadLine("a setting nests too deep");
    switch (value.type()) {
        case nlohmann::json::value_t::null: return std::nullopt;
        case nlohmann::json::value_t::boolean: return DefaultsValue(value.get<bool>());
        case nlohmann::json::value_t::number_integer: return DefaultsValue(value.get<long long>());
        case nlohmann::json::value_t::number_unsigned: return DefaultsValue(value.get<double>());
        case nlohmann::json::value_t::number_float: {
            const double d = value.get<double>();
            if (!std::isfinite(d)) throw BadLine("a setting is not a finite number");
            return DefaultsValue(d);
        }
        case nlohmann::json::value_t::string: return DefaultsValue(value.get<std::string>());
        case nlohmann::json::value_t::array: {
            DefaultsValue::Array out;
            for (const auto& item : value) {
                auto made = stored(item, depth + 1);
                if (!made) throw BadLine("a setting's list holds a null");
                out.push_back(std::move(*made));
            }
            return DefaultsValue(std::move(out));
        }
        case nlohmann::json::value_t::object: {
            DefaultsValue::Dictionary out;
            for (const auto& [key, item] : value.items()) {
                auto made = stored(item, depth + 1);
                if (made) out.insert_or_assign(key, std::move(*made));
            }
            return DefaultsValue(std::move(out));
        }
        default: throw BadLine("a setting has a value the settings cannot keep");
    }
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------

void KeyboardHost::followSettings(std::function<std::shared_ptr<Lexicon>(const KeyboardLanguage&)> lexicon) {
    lexicon_ = lexicon ? std::move(lexicon) : installedLexicon;
    askDictionaries();
    model_->connect({.helpers = [lexicon = lexicon_](const KeyboardLanguage& language) {
        auto words = lexicon(language);
        return std::pair{std::make_shared<TypingPredictor>(words),
                         std::make_shared<Autocorrector>(words, language.code)};
    }});
    model_->useHelpers();
    if (auto defaults = KeyboardSettings::shared().defaults()) {
        // A change is heard on the thread that wrote it; the keyboard takes
        // it on the main queue, as it takes the app's word.
        std::weak_ptr<KeyboardModel> weak = model_;
        for (const auto key : followed) {
            settingsFollowed_.push_back(defaults->observe(key, [this, weak] {
                platform::MainQueue::shared().async([this, weak] {
                    if (weak.lock() && screen_) applySettings();
                });
            }));
        }
    }
    applySettings();
}

void KeyboardHost::applySettings() {
    const KeyboardSettings settings = KeyboardSettings::shared();
    model_->setLanguages(settings.typedLanguages(), settings.layoutChoices(), model_->currency());
    model_->changeSettings([&](KeyboardModel::Settings& s) {
        s.autocorrect = settings.autocorrect();
        s.autoCapitalize = settings.autoCapitalize();
        s.periodShortcut = settings.periodShortcut();
        s.spaceTrackpad = settings.spaceTrackpad();
        s.languageSwitching = settings.languageSwitching();
        // The host plays no sounds and has no motor.
        s.haptics = false;
    });
    if (model_->keysWidth() > 0) model_->prepareLanguages(model_->keysWidth());
    // The word lists load before the first key, so that the bar's words for
    // it never race their load.
    for (const auto& language : model_->languages()) model_->prepareWordList(language);
    model_->prepareKoreanWords();
    followDictionaries();
}

bool KeyboardHost::loading() const {
    return !model_->wordListLoading().empty() || model_->koreanLoading().has_value() ||
           model_->crossover().building() || dictionaryLoading();
}

std::size_t KeyboardHost::working() const {
    // Background work that sleeps on the clock waits for time, and a queue's
    // thread with nothing queued waits for work: neither has work in hand.
    const auto running = platform::TaskGroup::runningEverywhere();
    const auto waiting =
        static_cast<std::size_t>(std::max(0, clock_->sleepers())) + platform::SerialQueue::idleEverywhere();
    return running > waiting ? running - waiting : 0;
}

// ---- ops ------------------------------------------------------------------------------------

bool KeyboardHost::playTyping(const std::string& op, const nlohmann::json& line) {
    if (op == "settings") {
        auto defaults = KeyboardSettings::shared().defaults();
        if (!defaults) throw BadLine("the home keeps no settings");
        std::vector<platform::Defaults::Change> changes;
        for (const auto& [key, value] : line.items()) {
            if (key == "op") continue;
            changes.emplace_back(key, stored(value));
        }
        if (!defaults->change(changes)) throw BadLine("the settings could not be written");
        settle();
        return true;
    }
    return false;
}

}  // namespace velmoran
