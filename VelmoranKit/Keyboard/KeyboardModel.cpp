/*
 * Sets the model up and connects it to its host. `make` builds the model on the main thread, then
 * `setUp` wires the crossover engine's hooks through a weak pointer. `load` turns the user's
 * skills into rail stops and letter-key skills. `settings`, `apply` and `changeSettings` carry the
 * host's settings through the private setters inside one observer batch. `Pressing` scopes one key
 * press, and the destructor cancels the tasks the model still has waiting on the main queue.
 */
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

// The Made tag keeps construction to make, so that each model is owned by a shared_ptr before
// setUp runs.
KeyboardModel::KeyboardModel(Made) {
    look_.light = std::make_unique<KeyboardLight>();
    space_.rail = std::make_unique<RailModel>();
    space_.pad = std::make_unique<CursorPad>();
}

KeyboardModel::~KeyboardModel() {
    // A task waiting on the queue's clock would otherwise stay suspended until
    // its wait runs out, which under a clock nobody advances is never.
    for (auto* task :
         {&words_.koreanLoading, &cross_.turnedEnds, &cross_.warming, &typing_.preparing, &bar_.noticeGoes})
        if (*task) (*task)->cancel();
    // Word-list loads are cancelled too, so none finishes into a model that is gone.
    for (auto& [code, load] : words_.wordListLoading) load.cancel();
}

std::shared_ptr<KeyboardModel> KeyboardModel::make(std::shared_ptr<TextTarget> target) {
    VELMORAN_MAIN_THREAD_ONLY();
    auto model = std::make_shared<KeyboardModel>(Made{});
    // setUp runs after make_shared rather than in the constructor, because weak_from_this is empty
    // until a shared_ptr owns the object.
    model->setUp(target);
    return model;
}

void KeyboardModel::setUp(const std::shared_ptr<TextTarget>& field) {
    setTarget(field);
    chooseLetters();
    crossoverLanguages();
    // The engine's hooks hold the model weakly: once it is gone they answer nothing.
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    cross_.crossover->fixes = [weak](const std::string& word,
                                     const KeyboardLanguage& language) -> std::optional<std::string> {
        auto self = weak.lock();
        return self ? self->fixSlip(word, language) : std::nullopt;
    };
    cross_.crossover->listed = [weak](const std::string& word, const KeyboardLanguage& language, bool whole) {
        auto self = weak.lock();
        // The engine's list check answers only for Korean; every other language hears false.
        if (!self || language.code != "ko") return false;
        auto words = self->koreanWordsNow();
        return words && words->has(word, whole);
    };
    cross_.crossover->fixesAtOnce = [weak] {
        auto self = weak.lock();
        // Fixing at once needs both the user's autocorrect setting and a field that allows
        // correction.
        return self && self->autocorrect() && self->fieldAllowsCorrection();
    };
    autoShift(false);
}

std::string KeyboardModel::openVelmoranNotice() { return Words::shown("Open Velmoran to allow it"); }

void KeyboardModel::load(const std::vector<Skill>& skills) {
    RailSkills stops{};
    KeyNames names;
    KeySkills byLetter;
    std::set<std::string> letters;
    for (const Skill& skill : skills) {
        if (skill.deleted) continue;
        // Only stops from 0 up to RailModel::stops less one are taken; any other index is ignored.
        if (auto stop = skill.runsFrom.railStop; stop && *stop >= 0 && *stop < RailModel::stops) {
            // The middle stop always runs the built-in automatic skill; the
            // menu must not name another skill there.
            const bool fits = *stop != RailModel::autoStop || (skill.builtIn && skill.id == Skill::autoID);
            // The first fitting skill claims a stop, and later skills for the same stop are
            // skipped.
            if (fits && !stops[static_cast<std::size_t>(*stop)]) stops[static_cast<std::size_t>(*stop)] = skill;
        }
        if (const auto& key = skill.runsFrom.key) {
            const std::string letter = platform::lowercased(*key);
            // After lowercasing, a key must be one ASCII letter: "Q" becomes "q", while "ab" or
            // "1" is skipped.
            if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z') continue;
            // A letter already claimed keeps its first skill.
            if (!letters.insert(letter).second) continue;
            names[letter] = skill.shownName();
            byLetter[letter] = skill;
        }
    }
    std::vector<std::string> shown;
    // One caption per stop, empty for a free one, so the captions line up with the stops.
    for (const auto& stop : stops) shown.push_back(stop ? stop->shownName() : std::string());
    setRailSkills(std::move(stops));
    setRailStops(std::move(shown));
    setKeySkillNames(std::move(names));
    setKeySkills(std::move(byLetter));
    setSkillKeys(std::move(letters));
}

std::shared_ptr<TextTarget> KeyboardModel::target() const { return field_.pen; }

void KeyboardModel::setTarget(const std::shared_ptr<TextTarget>& field) {
    // A null field leaves no pen; any other field gets a new pen, so the old pen's state is not
    // carried over.
    field_.pen = field ? std::make_shared<FieldPen>(field) : nullptr;
}

std::optional<double> KeyboardModel::lastTouchAt() const {
    // A last touch of 0 means no touch has been seen yet.
    if (keys_.lastTouch > 0) return keys_.lastTouch;
    return std::nullopt;
}

bool KeyboardModel::spaceTrackpad() const { return space_.rail->slides(); }

void KeyboardModel::setSpaceTrackpad(bool on) { space_.rail->setSlides(on); }

// ---- what the host gives ------------------------------------------------------

KeyboardModel::Settings KeyboardModel::settings() const {
    Settings now;
    now.keyHints = keys_.keyHints;
    now.keyAlternates = keys_.keyAlternates;
    now.haptics = keys_.haptics;
    now.doubleTapWindow = shift_.doubleTapWindow;
    now.autoCapitalize = typing_.autoCapitalize;
    now.autocorrect = correcting_.autocorrect;
    now.periodShortcut = typing_.periodShortcut;
    now.deleteRestoresTyped = correcting_.deleteRestoresTyped;
    now.touchLearning = typing_.touchLearning;
    now.spaceTrackpad = spaceTrackpad();
    now.languageSwitching = languageSwitching();
    now.theme = look_.theme;
    now.tintFill = look_.tintFill;
    now.lightPalette = look_.lightPalette;
    now.spaceBarHint = look_.spaceBarHint;
    now.skillKeyHint = look_.skillKeyHint;
    return now;
}

void KeyboardModel::apply(const Settings& settings) {
    // The batch lives to the end of apply, so the observers hear all these changes once.
    const auto batch = observers_.batch();
    setKeyHints(settings.keyHints);
    setKeyAlternates(settings.keyAlternates);
    setHaptics(settings.haptics);
    setDoubleTapWindow(settings.doubleTapWindow);
    setAutoCapitalize(settings.autoCapitalize);
    setAutocorrect(settings.autocorrect);
    setPeriodShortcut(settings.periodShortcut);
    setDeleteRestoresTyped(settings.deleteRestoresTyped);
    setTouchLearning(settings.touchLearning);
    setSpaceTrackpad(settings.spaceTrackpad);
    // Set only when it differs, so an unchanged mode sets off none of its reactions.
    if (settings.languageSwitching != languageSwitching()) setLanguageSwitching(settings.languageSwitching);
    setTheme(settings.theme);
    setTintFill(settings.tintFill);
    setLightPalette(settings.lightPalette);
    setSpaceBarHint(settings.spaceBarHint);
    setSkillKeyHint(settings.skillKeyHint);
}

void KeyboardModel::changeSettings(const std::function<void(Settings&)>& change) {
    // Starts from the settings in force, so a change that edits one field keeps all the others.
    Settings changed = settings();
    change(changed);
    apply(changed);
}

void KeyboardModel::connect(Hooks hooks) {
    if (hooks.onLanguageChange) setOnLanguageChange(std::move(*hooks.onLanguageChange));
    if (hooks.onRun) setOnRun(std::move(*hooks.onRun));
    if (hooks.onRunKey) setOnRunKey(std::move(*hooks.onRunKey));
    if (hooks.onNextKeyboard) setOnNextKeyboard(std::move(*hooks.onNextKeyboard));
    if (hooks.onDismiss) setOnDismiss(std::move(*hooks.onDismiss));
    if (hooks.onTouch) setOnTouch(std::move(*hooks.onTouch));
    if (hooks.onTouchCalibrationChange) setOnTouchCalibrationChange(std::move(*hooks.onTouchCalibrationChange));
    if (hooks.helpers) setHelpers(std::move(*hooks.helpers));
    // copyReader is already an optional in both places, so it is moved as it is, without
    // unwrapping.
    if (hooks.copyReader) setCopyReader(std::move(hooks.copyReader));
    if (hooks.knowsWord) setKnowsWord(std::move(*hooks.knowsWord));
    if (hooks.names) setNames(std::move(*hooks.names));
    if (hooks.onLanguagesLearnt) setOnLanguagesLearnt(std::move(*hooks.onLanguagesLearnt));
}

KeyboardModel::Pressing::Pressing(KeyboardModel& model, std::optional<platform::Point> touch)
    : model_(model), batch_(model.observers_.batch()), outer_(std::exchange(model.keys_.touch, touch)) {}

// The outer touch is put back in the body, before batch_ is destroyed, so observers told at the
// batch's end see it.
KeyboardModel::Pressing::~Pressing() { model_.keys_.touch = outer_; }

void KeyboardModel::recalibrate(TouchCalibration calibration, bool learned) {
    setTouchCalibration(std::move(calibration));
    if (learned) touchLearned();
}

void KeyboardModel::touchLearned() {
    // The host hears every fifth word: the count runs 1 to 5, the hook runs at 5 and the count
    // goes back to 0.
    typing_.wordsLearned += 1;
    if (typing_.wordsLearned < 5) return;
    typing_.wordsLearned = 0;
    if (typing_.onTouchCalibrationChange) typing_.onTouchCalibrationChange(typing_.touchCalibration);
}

// ---- derived ------------------------------------------------------------

std::optional<std::string> KeyboardModel::heldKey() const {
    if (holds_.hold) return holds_.hold->key;
    return std::nullopt;
}

BottomRow KeyboardModel::bottomRow() const {
    // The language key is shown only when more than one language is enabled.
    return BottomRow{lang_.languages.size() > 1, keys_.needsGlobe, keys_.fieldKeys, keys_.tablet};
}

}  // namespace velmoran
