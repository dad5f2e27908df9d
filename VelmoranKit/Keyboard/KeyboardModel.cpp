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

KeyboardModel::KeyboardModel(Made)
    : crossover_(std::make_unique<CrossoverEngine>()),
      light_(std::make_unique<KeyboardLight>()),
      rail_(std::make_unique<RailModel>()),
      pad_(std::make_unique<CursorPad>()) {}

KeyboardModel::~KeyboardModel() {
    // A task waiting on the queue's clock would otherwise stay suspended until
    // its wait runs out, which under a clock nobody advances is never.
    for (auto* task : {&koreanLoading_, &turnedEnds_, &warming_, &preparing_, &noticeGoes_})
        if (*task) (*task)->cancel();
    for (auto& [code, load] : wordListLoading_) load.cancel();
}

std::shared_ptr<KeyboardModel> KeyboardModel::make(std::shared_ptr<TextTarget> target) {
    VELMORAN_MAIN_THREAD_ONLY();
    auto model = std::make_shared<KeyboardModel>(Made{});
    model->setUp(target);
    return model;
}

void KeyboardModel::setUp(const std::shared_ptr<TextTarget>& field) {
    setTarget(field);
    chooseLetters();
    crossoverLanguages();
    // The engine's hooks hold the model weakly: once it is gone they answer nothing.
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    crossover_->fixes = [weak](const std::string& word, const KeyboardLanguage& language) -> std::optional<std::string> {
        auto self = weak.lock();
        return self ? self->fixSlip(word, language) : std::nullopt;
    };
    crossover_->listed = [weak](const std::string& word, const KeyboardLanguage& language, bool whole) {
        auto self = weak.lock();
        if (!self || language.code != "ko") return false;
        auto words = self->koreanWordsNow();
        return words && words->has(word, whole);
    };
    crossover_->fixesAtOnce = [weak] {
        auto self = weak.lock();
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
        if (auto stop = skill.runsFrom.railStop; stop && *stop >= 0 && *stop < RailModel::stops) {
            // The middle stop always runs the built-in automatic skill; the
            // menu must not name another skill there.
            const bool fits = *stop != RailModel::autoStop || (skill.builtIn && skill.id == Skill::autoID);
            if (fits && !stops[static_cast<std::size_t>(*stop)]) stops[static_cast<std::size_t>(*stop)] = skill;
        }
        if (const auto& key = skill.runsFrom.key) {
            const std::string letter = platform::lowercased(*key);
            if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z') continue;
            if (!letters.insert(letter).second) continue;
            names[letter] = skill.shownName();
            byLetter[letter] = skill;
        }
    }
    std::vector<std::string> shown;
    for (const auto& stop : stops) shown.push_back(stop ? stop->shownName() : std::string());
    setRailSkills(std::move(stops));
    setRailStops(std::move(shown));
    setKeySkillNames(std::move(names));
    setKeySkills(std::move(byLetter));
    setSkillKeys(std::move(letters));
}

std::shared_ptr<TextTarget> KeyboardModel::target() const { return pen_; }

void KeyboardModel::setTarget(const std::shared_ptr<TextTarget>& field) {
    pen_ = field ? std::make_shared<FieldPen>(field) : nullptr;
}

std::optional<double> KeyboardModel::lastTouchAt() const {
    if (lastTouch_ > 0) return lastTouch_;
    return std::nullopt;
}

bool KeyboardModel::spaceTrackpad() const { return rail_->slides(); }

void KeyboardModel::setSpaceTrackpad(bool on) { rail_->setSlides(on); }

KeyboardModel::Pressing::Pressing(KeyboardModel& model, std::optional<platform::Point> touch)
    : model_(model), batch_(model.observers_.batch()), outer_(std::exchange(model.touch_, touch)) {}

KeyboardModel::Pressing::~Pressing() { model_.touch_ = outer_; }

void KeyboardModel::touchedDown(double at, double width, const std::shared_ptr<TouchEngine>& by) {
    setKeysWidth(width);
    if (by) touches_ = by;
    setLastTouch(at);
    if (onTouch_) onTouch_();
    if (notice_) setNotice(std::nullopt);
}

void KeyboardModel::recalibrate(TouchCalibration calibration, bool learned) {
    setTouchCalibration(std::move(calibration));
    if (learned) touchLearned();
}

void KeyboardModel::touchLearned() {
    wordsLearned_ += 1;
    if (wordsLearned_ < 5) return;
    wordsLearned_ = 0;
    if (onTouchCalibrationChange_) onTouchCalibrationChange_(touchCalibration_);
}

// ---- fields with reactions ----------------------------------------------

void KeyboardModel::setLanguage(KeyboardLanguage language) {
    if (language == language_) return;
    KeyboardLanguage old = std::exchange(language_, std::move(language));
    observers_.tell("language");
    languageChanged(old);
    if (onLanguageChange_) onLanguageChange_(language_);
    if (shift_ == Shift::locked) setShift(Shift::off);
    autoShift(false);
}

void KeyboardModel::setLanguages(std::vector<KeyboardLanguage> languages) {
    if (languages == languages_) return;
    languages_ = std::move(languages);
    observers_.tell("languages");
    crossoverLanguages();
}

void KeyboardModel::setLayoutChoices(LayoutChoices choices) {
    put(layoutChoices_, std::move(choices), "layoutChoices");
    layoutChanged();
    crossoverLanguages();
}

void KeyboardModel::setCurrency(CurrencyKeys currency) {
    put(currency_, std::move(currency), "currency");
    layoutChanged();
    crossoverLanguages();
}

void KeyboardModel::setTheme(KeyboardTheme theme) {
    if (theme == theme_) return;
    theme_ = std::move(theme);
    observers_.tell("theme");
    setColors(KeyboardColors(theme_));
}

void KeyboardModel::setTouchLearning(bool on) {
    touchLearning_ = on;
    crossover_->learns = on;
}

void KeyboardModel::setEdits(int edits) {
    put(edits_, edits, "edits");
    prepareTyping();
    readForBar();
}

void KeyboardModel::setNotice(std::optional<std::string> notice) {
    put(notice_, std::move(notice), "notice");
    if (noticeGoes_) noticeGoes_->cancel();
    noticeGoes_.reset();
    if (notice_) noticeGoes_ = noticeTimer();
}

// The wait is on the queue's clock; a cancelled or ownerless task ends at it.
platform::MainTask KeyboardModel::noticeTimer() {
    co_await platform::MainTask::sleep(noticeLasts_);
    noticeGoes_.reset();
    setNotice(std::nullopt);
}

// ---- derived ------------------------------------------------------------

std::optional<std::string> KeyboardModel::heldKey() const {
    if (hold_) return hold_->key;
    return std::nullopt;
}

BottomRow KeyboardModel::bottomRow() const {
    return BottomRow{languages_.size() > 1, needsGlobe_, fieldKeys_, tablet_};
}

}  // namespace velmoran
