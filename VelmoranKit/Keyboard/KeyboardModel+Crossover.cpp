// The keyboard model's crossover side: it feeds the engine every press and
// word end, carries out its answers in the host field (an offer in the bar,
// a change with the keyboard turned for a moment, a change put back), keeps
// the pending crossing in step with what is typed next, and tells the engine
// what became of each crossing.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {

namespace {

using namespace std::chrono_literals;
using PressKind = CrossoverPress::Kind;

bool isWhite(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return !scalars.empty() && u_isUWhiteSpace(static_cast<UChar32>(scalars.front()));
}

std::string withoutLast(std::string_view text, std::size_t n) {
    const auto count = platform::characterCount(text);
    return std::string(platform::prefixCharacters(text, count > n ? count - n : 0));
}

// Steps read on the Korean keys typed into a composer: each key's Latin
// letter gives its jamo; a mark carried as typed ends the syllable. What the
// composer writes is kept in `written`.
void composeSteps(const std::vector<CrossoverReading::Step>& steps, const CrossoverTongue& korean,
                  HangulComposer& composer, std::string& written) {
    for (const auto& step : steps) {
        if (step.place < 0) {
            composer = HangulComposer();
            if (step.alternate) written += *step.alternate;
            continue;
        }
        if (static_cast<std::size_t>(step.place) >= korean.places.size()) continue;
        const std::string& key = korean.places[static_cast<std::size_t>(step.place)].id;
        if (key.empty() || static_cast<unsigned char>(key.front()) >= 0x80) continue;
        const auto jamo = Hangul::jamo(std::string(platform::prefixCharacters(key, 1)), step.shifted);
        if (!jamo) continue;
        const auto edit = composer.input(*jamo);
        written = withoutLast(written, edit.deleteCount);
        written += edit.insert;
    }
}

// The presses' meant keys as the decoder takes them.
std::map<std::size_t, int> meantKeys(const std::map<int, int>& crossed) {
    std::map<std::size_t, int> keys;
    for (const auto& [index, place] : crossed)
        if (index >= 0) keys[static_cast<std::size_t>(index)] = place;
    return keys;
}

}  // namespace

// ---- settings the host sets -------------------------------------------------------

bool KeyboardModel::followsLanguages() const { return crossover_->isOn(static_cast<int>(languages_.size())); }

bool KeyboardModel::followsAny() const {
    return languages_.size() >= 2 && crossover_->mode != LanguageSwitching::off;
}

LanguageSwitching KeyboardModel::languageSwitching() const { return crossover_->mode; }

void KeyboardModel::setLanguageSwitching(LanguageSwitching mode) {
    crossover_->mode = mode;
    if (mode != LanguageSwitching::off) return;
    crossover_->end();
    setCrossing(std::nullopt);
    setAssistLanguage(std::nullopt);
    crossover_->drop();
}

const CrossoverEngine::Knows& KeyboardModel::knowsWord() const { return crossover_->knows(); }
void KeyboardModel::setKnowsWord(CrossoverEngine::Knows knows) { crossover_->setKnows(std::move(knows)); }
const std::set<std::string>& KeyboardModel::names() const { return crossover_->names; }
void KeyboardModel::setNames(std::set<std::string> names) { crossover_->names = std::move(names); }
const std::function<void()>& KeyboardModel::onLanguagesLearnt() const { return crossover_->onLearnt; }
void KeyboardModel::setOnLanguagesLearnt(std::function<void()> hook) { crossover_->onLearnt = std::move(hook); }

void KeyboardModel::prepareLanguages(double width) {
    setKeysWidth(width);
    if (followsLanguages()) crossover_->prepare(width, compact_, needsGlobe_);
}

void KeyboardModel::crossoverLanguages() {
    if (crossing_) {
        const auto on = [&](const KeyboardLanguage& l) {
            return std::find(languages_.begin(), languages_.end(), l) != languages_.end();
        };
        if (!on(crossing_->from) || !on(crossing_->to)) {
            setCrossing(std::nullopt);
            crossover_->end();
        }
    }
    std::vector<CrossoverEngine::Keys> keys;
    if (languages_.size() >= 2)
        for (const auto& language : languages_) {
            const LanguageInfo info = LanguageCatalog::info(language.code).value_or(*LanguageCatalog::info("en"));
            const auto choice = layoutChoices_.find(language.code);
            keys.push_back({language,
                            info.layout(choice == layoutChoices_.end() ? std::nullopt
                                                                       : std::optional<std::string>(choice->second)),
                            currency_});
        }
    crossover_->setKeys(std::move(keys));
}

// ---- presses ----------------------------------------------------------------------

platform::Point KeyboardModel::point(const Key& key) const {
    if (touch_) return *touch_;
    for (const auto& frame : frames(keysWidth_))
        if (frame.key == key) return {frame.rect.midX(), frame.rect.midY()};
    return {};
}

CrossoverPress::Shift KeyboardModel::pressedShift() const {
    if (shiftHeld_) return CrossoverPress::Shift::held;
    switch (shift_) {
        case Shift::off: return CrossoverPress::Shift::off;
        case Shift::once: return shiftIsManual_ ? CrossoverPress::Shift::byHand : CrossoverPress::Shift::automatic;
        case Shift::locked: return CrossoverPress::Shift::locked;
    }
    return CrossoverPress::Shift::off;
}

std::optional<KeyboardModel::PressFeed> KeyboardModel::crossoverPress(CrossoverPress::Kind kind, const Key& key,
                                                                      std::optional<std::string> alternate) {
    if (!followsLanguages() || !(page_ == KeyPage::letters || kind == PressKind::mark) || !pen_) return std::nullopt;
    crossover_->prepare(keysWidth_, compact_, needsGlobe_);
    warmSoon();
    const auto& presses = crossover_->run.presses;
    const bool startsWord = std::none_of(presses.begin(), presses.end(),
                                         [](const CrossoverPress& p) { return p.kind == PressKind::letter; });
    if (kind == PressKind::letter && startsWord && crossing_) {
        // Typing straight on after a change and its full stop, as in an address.
        const bool address = crossing_->done && crossing_->after == "." && pen_->known().before.ends_with(".");
        if (!address) settleCrossing(true);
    }
    CrossoverPress press;
    press.kind = kind;
    press.point = point(key);
    if (key.is(Key::Kind::charKey)) {
        press.key = key.text();
        press.text = typed(key.text());
    }
    press.shift = pressedShift();
    press.alternate = std::move(alternate);
    if (kind == PressKind::mark) {
        if (press.alternate) press.text = *press.alternate;
        press.alternate.reset();
    }
    return PressFeed{std::move(press), pen_->known().before};
}

void KeyboardModel::warmSoon() {
    if (warming_ || crossover_->atOnce || !crossover_->isCold()) return;
    setWarming(warmer());
}

platform::MainTask KeyboardModel::warmer() {
    // The host's dictionary is loaded a little at a time, while the keys rest.
    for (int pass = 0; pass < 60; ++pass) {
        co_await platform::MainTask::sleep(700ms);
        if (isQuiet() && !crossover_->warmNext()) break;
    }
    warming_.reset();
}

void KeyboardModel::crossoverPressed(std::optional<PressFeed> feed) {
    if (!feed || !pen_) return;
    const CrossoverPress& press = feed->press;
    const std::string& was = feed->was;
    bool capital = false;
    switch (capitals_) {
        case Capitals::none: capital = false; break;
        case Capitals::words: capital = was.empty() || isWhite(platform::suffixCharacters(was, 1)); break;
        case Capitals::sentences: capital = LanguageCatalog::info("en")->startsSentence(was); break;
        case Capitals::all: capital = true; break;
    }
    if (crossing_ && crossing_->fresh) {
        auto c = *crossing_;
        c.fresh = false;
        setCrossing(c);
    }
    CrossoverEngine& engine = *crossover_;
    if (press.kind == PressKind::deleteKey && engine.run.presses.empty() && crossing_) {
        const auto& c = *crossing_;
        if (c.done && !c.after.empty() &&
            pen_->known().before.ends_with(c.meant + withoutLast(c.after, 1))) {
            auto shorter = c;
            shorter.after = withoutLast(c.after, 1);
            setCrossing(shorter);
        } else {
            if (c.done) engine.goneAgain(c);
            setCrossing(std::nullopt);
        }
    }
    const bool wasCrossed = engine.run.crossed.has_value();
    engine.pressed(press, was, pen_->known().before, pen_->known().after, capital && autoCapitalize_);
    if (press.kind == PressKind::deleteKey && wasCrossed && engine.run.text.empty() && crossing_ && crossing_->done) {
        engine.goneAgain(*crossing_);
        setCrossing(std::nullopt);
    }
    if (engine.run.presses.empty()) return;
    if (crossing_) {
        if (crossing_->done && engine.run.crossed) {
            // Typing on inside a word changed while it was typed.
            follow(*crossing_);
            if (crossing_ && crossing_->done && press.kind != PressKind::deleteKey)
                if (const auto again = engine.weighAgain(crossing_->lastTyped, language_)) {
                    const auto& c = *crossing_;
                    const bool doubt = again->word ? !again->meant
                                                   : !again->meant || engine.splitBack(c.lastTyped, c.from, c.to);
                    if (doubt && putBack(*crossing_, PutBack::doubted)) offerSplit("");
                }
            return;
        }
        if (crossing_->done && crossing_->after == ".") {
            const auto* tongue = engine.tongue(language_);
            if (tongue && CrossoverScorer::misplacedCost(engine.run.text, *tongue, true) > 0 && takeBackAddress())
                return;
            if (platform::characterCount(engine.run.text) >= 7) settleCrossing(true);
        } else if (!crossing_->done) {
            setCrossing(std::nullopt);
        }
    }
    if (press.kind == PressKind::shift) return;
    engine.weigh(language_, [this](const CrossoverVerdict& verdict) { weighed(verdict); });
    if (engine.run.doubted && !crossing_) offerSplit("");
}

void KeyboardModel::weighed(const CrossoverVerdict& verdict) {
    if (swap_ || page_ != KeyPage::letters || hold_ || languageMenu_ || rail_->phase() != RailModel::Phase::idle)
        return;
    assist(verdict);
    const auto decision = crossover_->decide(verdict, language_);
    using Kind = CrossoverPolicy::Decision::Kind;
    const bool splitFirst = decision.kind == Kind::leave ||
                            (decision.kind == Kind::change && !crossover_->isWord(*decision.meant, false));
    if (splitFirst && offerSplit("")) return;
    switch (decision.kind) {
        case Kind::offer: offer(*decision.meant, ""); break;
        case Kind::change:
            if (!put(*decision.meant, false, "")) offer(*decision.meant, "");
            break;
        case Kind::leave:
            if (crossing_ && !crossing_->done) setCrossing(std::nullopt);
            break;
    }
}

void KeyboardModel::assist(const CrossoverVerdict& verdict) {
    const auto usable = [this](const KeyboardLanguage& language) {
        if (helpers_) {
            const auto fix = helpers_(language).second;
            if (fix && fix->language() == language.base()) return true;
        }
        return wordLists_.contains(language.code);
    };
    auto a = crossover_->assists(usable);
    if (a && *a == language_) a.reset();
    setAssistLanguage(a);
    if (!verdict.whole) return;
    const auto b = crossover_->best(9);
    const auto* there = b ? crossover_->tongue(*b) : nullptr;
    const auto* here = crossover_->tongue(language_);
    if (there && here && here->sameKeys(*there)) {
        // The keys type the same letters: only the language's word tools change.
        setAssistLanguage(std::nullopt);
        turn(*b);
    }
}

void KeyboardModel::offer(const CrossoverVerdict::Meant& meant, const std::string& after) {
    if (crossing_ && crossing_->done && crossing_->fresh) return;
    Crossing c;
    c.typed = crossover_->run.text;
    c.meant = meant.text;
    c.from = language_;
    c.to = meant.language;
    c.after = after;
    c.lastTyped = crossover_->run.text;
    c.lastMeant = meant.text;
    c.steps = meant.reading.steps;
    setCrossing(std::move(c));
}

bool KeyboardModel::put(const CrossoverVerdict::Meant& meant, bool whole, const std::string& after) {
    const auto change = crossover_->change(meant, language_, whole, true);
    if (cross(change, after)) return true;
    if (change.typed == change.lastTyped) return false;
    return cross(crossover_->change(meant, language_, whole, false), after);
}

namespace {

Crossing splitOffer(const CrossoverSplit& split, const std::string& after) {
    Crossing c;
    c.typed = split.typed;
    c.meant = split.meant;
    c.from = split.from;
    c.to = split.to;
    c.after = after;
    c.lastTyped = split.typed;
    c.lastMeant = split.meant;
    c.split = true;
    return c;
}

}  // namespace

bool KeyboardModel::offerSplit(const std::string& after) {
    if (crossing_ && crossing_->done) return false;
    const auto found = crossover_->split(language_, !after.empty());
    if (!found) return false;
    setCrossing(splitOffer(*found, after));
    return true;
}

// Answers false even when it offers: callers look at the crossing's `split`.
bool KeyboardModel::split(const std::string& after) {
    if (crossing_ && crossing_->done) return false;
    if (const auto found = crossover_->split(language_, true)) setCrossing(splitOffer(*found, after));
    return false;
}

// ---- word ends and marks ------------------------------------------------------------

bool KeyboardModel::crossoverWordEnds(const std::string& with) {
    if (!followsLanguages()) return false;
    CrossoverEngine& engine = *crossover_;
    if (engine.run.presses.empty()) {
        if (crossing_ && crossing_->done && !crossing_->after.empty() &&
            !isWhite(platform::suffixCharacters(crossing_->after, 1)) && stands(crossing_->meant + crossing_->after)) {
            auto c = *crossing_;
            c.after += with;
            setCrossing(std::move(c));
            return false;
        }
        settleCrossing(false);
        return false;
    }
    if (engine.run.crossed) {
        if (crossing_ && crossing_->done) {
            const auto evidence = engine.evidence(crossing_->lastTyped, language_);
            if (evidence && *evidence <= -1.0f && putBack(*crossing_, PutBack::doubted)) {
                split(with);
                engine.stood(std::nullopt, with, language_, false);
                return false;
            }
            if (crossing_) {
                auto c = *crossing_;
                c.sure = evidence && *evidence > 8.0f;
                setCrossing(std::move(c));
            }
        }
        if (crossing_) {
            auto c = *crossing_;
            c.after = with;
            setCrossing(std::move(c));
        }
        engine.stood(std::nullopt, with, language_, false);
        return false;
    }
    if (takeBackAddress()) {
        engine.stood(std::nullopt, with, language_, false);
        return false;
    }
    settleCrossing(false);
    const auto verdict = engine.wholeWord(language_);
    if (!verdict) {
        const bool answer = engine.run.doubted ? split(with) : false;
        if (!engine.run.presses.empty()) engine.stood(std::nullopt, with, language_, true);
        return answer;
    }
    assist(*verdict);
    const auto decision = engine.decide(*verdict, language_);
    bool answer = false;
    using Kind = CrossoverPolicy::Decision::Kind;
    switch (decision.kind) {
        case Kind::offer:
            if (!engine.isWord(*decision.meant, true)) split(with);
            if (!(crossing_ && crossing_->split)) offer(*decision.meant, with);
            break;
        case Kind::change: {
            const auto seam = engine.isWord(*decision.meant, true) ? std::nullopt : engine.split(language_, true);
            // A strong split is offered instead of changing the whole word.
            answer = seam && seam->strong ? split(with) : put(*decision.meant, true, with);
            break;
        }
        case Kind::leave: {
            const auto glued = engine.gluedEnd(language_);
            if (!glued) {
                answer = split(with);
                break;
            }
            if (engine.mode == LanguageSwitching::automatic && !engine.keepsAsTyped && !engine.run.asTyped &&
                cross(*glued, with)) {
                answer = true;
                break;
            }
            Crossing c;
            c.typed = glued->typed;
            c.meant = glued->meant;
            c.from = glued->from;
            c.to = glued->to;
            c.after = with;
            c.lastTyped = glued->typed;
            c.lastMeant = glued->meant;
            setCrossing(std::move(c));
            break;
        }
    }
    if (!engine.run.presses.empty()) engine.stood(verdict, with, language_, true);
    return answer;
}

void KeyboardModel::crossoverWordEnded(const std::string& text) {
    if (!followsLanguages() || !crossing_ || !crossing_->done || crossing_->after != text) return;
    auto c = *crossing_;
    c.fresh = true;
    setCrossing(std::move(c));
}

void KeyboardModel::crossoverLeaves(const std::string& text) {
    if (!followsLanguages()) return;
    CrossoverEngine& engine = *crossover_;
    if (crossing_ && crossing_->done) {
        if (engine.run.crossed) {
            if (CrossoverPolicy::joinsOn(text) && putBack(*crossing_, PutBack::noWord)) return;
            if (!text.empty() && crossing_) {
                auto c = *crossing_;
                c.after = text;
                setCrossing(std::move(c));
                engine.stood(std::nullopt, text, language_, false);
                return;
            }
        } else if (engine.run.presses.empty()) {
            const auto& c = *crossing_;
            if (!c.after.empty() && !text.empty() && stands(c.meant + c.after)) {
                if (c.after == "." && CrossoverPolicy::joinsOn(text)) {
                    if (putBack(c, PutBack::noWord)) return;
                    if (!crossing_) {
                        settleCrossing(true);
                        engine.forgetBack();
                        return;
                    }
                }
                auto longer = *crossing_;
                longer.after += text;
                setCrossing(std::move(longer));
                return;
            }
            if (takeBackAddress()) return;
        } else if (takeBackAddress()) {
            return;
        }
    }
    settleCrossing(true);
    if (!engine.run.presses.empty()) engine.leave();
    else engine.forgetBack();
}

void KeyboardModel::settleCrossing(bool letGo) {
    if (!crossing_) return;
    if (crossing_->done) crossover_->stands(*crossing_);
    else if (letGo) crossover_->letGo(*crossing_);
    setCrossing(std::nullopt);
}

void KeyboardModel::crossoverKept() {
    if (!followsLanguages()) return;
    if (crossing_ && !crossing_->done) crossover_->refused(*crossing_);
    setCrossing(std::nullopt);
    crossover_->leave();
    crossover_->stood(std::nullopt, " ", language_, false);
}

// ---- the field --------------------------------------------------------------------------

bool KeyboardModel::stands(const std::string& text) const {
    const auto field = target();
    const std::string before = field ? field->documentContextBeforeInput().value_or("") : std::string();
    if (before.size() < text.size()) return false;
    if (platform::characterCount(text) <= platform::characterCount(before) &&
        platform::suffixCharacters(before, platform::characterCount(text)) == text)
        return true;
    // A word whose first character combined with the one before it still counts.
    return before.ends_with(text);
}

bool KeyboardModel::swapsAtOnce(const std::string& text) const {
    if (!pen_ || !pen_->isRemote()) return true;
    return FieldWork::simple(text);
}

bool KeyboardModel::cross(const CrossoverChange& change, const std::string& after) {
    const auto field = target();
    if (!field || field->hasSelection() || !stands(change.typed) || change.meant.empty()) return false;
    setComposer(HangulComposer());
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto turned = [this, change] {
        setLastCorrection(std::nullopt);
        setSoftSpace(false);
        crossover_->crossed(change);
        setCrossedKeys({});
        turn(change.to);
    };
    const auto shown = [this, change, after] {
        startWord(change.whole ? std::string() : change.lastMeant);
        Crossing c;
        c.typed = change.typed;
        c.meant = change.meant;
        c.from = change.from;
        c.to = change.to;
        c.done = true;
        c.after = after;
        c.fresh = true;
        c.lastTyped = change.lastTyped;
        c.lastMeant = change.lastMeant;
        c.crossedAt = change.whole ? std::string() : change.lastTyped;
        c.sure = change.evidence > 8.0f;
        setCrossing(std::move(c));
        autoShift(true);
    };
    if (swapsAtOnce(change.typed)) {
        field->takeBack(change.typed);
        turned();
        if (change.whole || change.to.code != "ko") {
            field->insertText(change.meant);
        } else {
            // The last syllable goes through the composer and stays open.
            field->insertText(withoutLast(change.meant, platform::characterCount(change.lastMeant)));
            compose(change.steps);
        }
        shown();
        if (!after.empty()) {
            auto c = *crossing_;
            c.fresh = false;
            setCrossing(std::move(c));
        }
        return true;
    }
    if (!change.whole) return false;
    swapLater(change.typed + after, [weak, turned, shown, change, after] {
        auto self = weak.lock();
        if (!self) return;
        self->crossover_->unkeep();
        turned();
        if (const auto field = self->target()) field->insertText(change.meant + after);
        shown();
    });
    return true;
}

void KeyboardModel::compose(const std::vector<CrossoverReading::Step>& steps) {
    const auto field = target();
    const auto* korean = crossover_->tongue(KeyboardLanguage::korean());
    if (!field || !korean) return;
    std::string written;
    composeSteps(steps, *korean, composer_, written);
    field->insertText(written);
}

void KeyboardModel::swapLater(const std::string& text, std::function<void()> then) {
    if (!pen_ || !pen_->base() || swap_) return;
    auto taking = std::make_shared<FieldWork::Taking>();
    setSwap(taking);
    swapping(taking, text, std::move(then));
}

platform::MainTask KeyboardModel::swapping(std::shared_ptr<FieldWork::Taking> taking, std::string text,
                                           std::function<void()> then) {
    co_await platform::MainTask::sleep(0s);
    const auto field = pen_ ? pen_->base() : nullptr;
    if (swap_ != taking || !field || !stands(text)) {
        swapped(taking);
        co_return;
    }
    const std::string before = pen_->documentContextBeforeInput().value_or("");
    std::string keep = before;
    const auto scalars = platform::toUtf32(text).size();
    auto all = platform::toUtf32(keep);
    all.resize(all.size() > scalars ? all.size() - scalars : 0);
    keep = platform::fromUtf32(all);
    const FieldWork worker{field, 10ms, 25};
    const bool took = co_await worker.takeBackWatching(text, keep, false, taking);
    if (swap_ != taking) co_return;
    absorbEdits();
    // A take-back that gives up has already written back what the field
    // shows gone; writing `gone` again would leave the text there twice.
    if (took && then) then();
    swapped(taking);
}

void KeyboardModel::stopSwap() {
    if (swap_)
        if (const auto field = pen_ ? pen_->base() : nullptr) swap_->stop(*field);
    setSwap(nullptr);
    setKeysWaiting({});
}

void KeyboardModel::swapped(const std::shared_ptr<FieldWork::Taking>& taking) {
    if (!taking || taking != swap_) return;
    setSwap(nullptr);
    auto waiting = std::exchange(keysWaiting_, {});
    for (auto& action : waiting) action();
}

bool KeyboardModel::putBack(const Crossing& crossing, PutBack how) {
    const auto refuse = [this] {
        setCrossing(std::nullopt);
        return false;
    };
    const auto field = target();
    if (!field || field->hasSelection() || !stands(crossing.meant + crossing.after)) return refuse();
    if (how != PutBack::byHand && !swapsAtOnce(crossing.meant)) return refuse();
    bool whole = false;
    if (!crossing.after.empty()) {
        if (pen_ && pen_->saysOtherwise(crossing.typed + crossing.after)) {
            // The change never reached the field.
            syncField();
            return refuse();
        }
        whole = true;
    } else {
        whole = !crossover_->run.crossed;
    }
    setComposer(HangulComposer());
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto finish = [weak, crossing, how, whole] {
        auto self = weak.lock();
        if (!self) return;
        const auto field = self->target();
        if (!field) return;
        std::optional<std::u32string> strokes;
        if (crossing.from.code == "ko" && !whole && !crossing.typed.empty())
            strokes = Hangul::keystrokes(platform::suffixCharacters(crossing.typed, 1));
        if (strokes) {
            // The last syllable is opened again for composition.
            field->insertText(withoutLast(crossing.typed, 1));
            std::string buffer;
            HangulComposer composer;
            for (const char32_t jamo : *strokes) {
                const auto edit = composer.input(jamo);
                buffer = withoutLast(buffer, edit.deleteCount);
                buffer += edit.insert;
            }
            field->insertText(buffer);
            self->setComposer(composer);
            self->setComposedAt(self->syllableClock_ ? self->syllableClock_() : platform::Uptime::now());
            field->insertText(crossing.after);
        } else {
            field->insertText(crossing.typed + crossing.after);
        }
        if (how == PutBack::noWord) self->crossover_->wasNoWord(crossing);
        else self->crossover_->tookBack(crossing, whole, how == PutBack::byHand);
        self->turn(crossing.from);
        if (how == PutBack::byHand && self->autocorrector_)
            self->autocorrector_->keep.insert(platform::lowercased(crossing.lastTyped));
        self->startWord(whole ? std::string() : crossing.typed);
        self->setLastCorrection(std::nullopt);
        self->setCrossing(std::nullopt);
        self->setWentBack(crossing);
        self->autoShift(true);
    };
    const std::string gone = crossing.meant + crossing.after;
    if (swapsAtOnce(gone)) {
        field->takeBack(gone);
        finish();
    } else {
        swapLater(gone, finish);
    }
    return true;
}

bool KeyboardModel::takeBackCrossing() {
    if (!crossing_ || !crossing_->done || !crossing_->fresh || crossover_->run.crossed) return false;
    return putBack(*crossing_, PutBack::byHand);
}

void KeyboardModel::undoCrossing() {
    if (const auto touches = touches_.lock()) touches->settle(*this);
    syncField();
    if (crossing_ && crossing_->done) {
        putBack(*crossing_, PutBack::byHand);
        autoShift(true);
    }
}

void KeyboardModel::takeCrossing() {
    if (const auto touches = touches_.lock()) touches->settle(*this);
    syncField();
    if (!crossing_) return;
    const Crossing offered = *crossing_;
    const auto field = target();
    if (offered.done || !field || field->hasSelection() || !stands(offered.typed + offered.after)) {
        setCrossing(std::nullopt);
        return;
    }
    setComposer(HangulComposer());
    const bool whole = offered.split || !offered.after.empty();
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto finish = [weak, offered, whole] {
        auto self = weak.lock();
        if (!self) return;
        const auto field = self->target();
        if (!field) return;
        self->crossover_->taken(offered);
        self->setCrossedKeys({});
        CrossoverChange change;
        change.typed = offered.typed;
        change.meant = offered.meant;
        change.lastTyped = offered.typed;
        change.lastMeant = offered.meant;
        change.from = offered.from;
        change.to = offered.to;
        change.steps = offered.steps;
        change.whole = whole;
        self->crossover_->crossed(change);
        self->turn(offered.to);
        if (whole || offered.to.code != "ko" || offered.steps.empty()) {
            field->insertText(offered.meant + offered.after);
            self->startWord(whole ? std::string() : offered.meant);
        } else {
            self->compose(offered.steps);
            self->startWord(offered.meant);
        }
        Crossing c = offered;
        c.done = true;
        c.fresh = true;
        c.lastTyped = offered.typed;
        c.lastMeant = offered.meant;
        c.crossedAt = whole ? std::string() : offered.typed;
        c.most.clear();
        c.sure = true;
        c.steps.clear();
        c.split = false;
        self->setCrossing(std::move(c));
        self->setLastCorrection(std::nullopt);
        self->setSoftSpace(false);
        self->autoShift(true);
    };
    if (swapsAtOnce(offered.typed)) {
        field->takeBack(offered.typed + offered.after);
        finish();
    } else {
        swapLater(offered.typed + offered.after, finish);
    }
}

bool KeyboardModel::takeBackAddress() {
    if (!crossing_ || !crossing_->done || crossing_->after != ".") return false;
    const Crossing crossing = *crossing_;
    const auto* from = crossover_->tongue(crossing.from);
    const auto& run = crossover_->run;
    const auto field = target();
    if (!from || run.presses.empty() || !field || field->hasSelection()) return false;
    const std::string tail = CrossoverDecoder::type(CrossoverDecoder::plainSteps(run.presses, *from), *from);
    if (!CrossoverAround::tails().contains(platform::lowercased(tail))) return false;
    const std::string standing = crossing.meant + "." + run.text;
    if (!stands(standing) || !swapsAtOnce(standing)) return false;
    setComposer(HangulComposer());
    field->takeBack(standing);
    field->insertText(crossing.typed + "." + tail);
    crossover_->wasNoWord(crossing);
    turn(crossing.from);
    setLastCorrection(std::nullopt);
    setCrossing(std::nullopt);
    setWentBack(crossing);
    autoShift(true);
    return true;
}

void KeyboardModel::turn(const KeyboardLanguage& to) {
    if (to == language_) return;
    setTurning(true);
    setLanguage(to);
    setTurning(false);
    if (const auto touches = touches_.lock()) {
        // Fingers still down now mean the keys of the new layout.
        touches->keysChanged(*this);
        if (haptics() && touches->feedback) touches->feedback(TouchEngine::Feedback::turned);
    }
    setLanguageTurned(true);
    if (turnedEnds_) turnedEnds_->cancel();
    setTurnedEnds(turnEnds());
}

platform::MainTask KeyboardModel::turnEnds() {
    co_await platform::MainTask::sleep(1200ms);
    setLanguageTurned(false);
}

// ---- a word changed while typed ------------------------------------------------------

void KeyboardModel::follow(const Crossing& crossing) {
    const auto& run = crossover_->run;
    const auto* from = crossover_->tongue(crossing.from);
    if (!run.crossed || !from || run.text.empty()) {
        setCrossing(std::nullopt);
        return;
    }
    const std::size_t n = run.presses.size();
    const auto at = static_cast<std::size_t>(std::max(run.crossed->presses, 0));
    if (at < n && !crossedKeys_.contains(static_cast<int>(n - 1)) &&
        run.presses[n - 1].kind == PressKind::letter)
        if (const auto meant = keyMeant(run.presses[n - 1], static_cast<int>(n - 1), *from, crossing)) {
            auto keys = crossedKeys_;
            keys[static_cast<int>(n - 1)] = *meant;
            setCrossedKeys(std::move(keys));
        }
    const std::vector<CrossoverPress> head(run.presses.begin(),
                                           run.presses.begin() + static_cast<std::ptrdiff_t>(std::min(at, n)));
    const std::string t0 = CrossoverDecoder::type(CrossoverDecoder::retypedSteps(head, at, *from, {}), *from);
    const std::string t1 =
        CrossoverDecoder::type(CrossoverDecoder::retypedSteps(run.presses, at, *from, meantKeys(crossedKeys_)), *from);
    std::string now;
    if (run.crossed->typed == t0) {
        now = t1;
    } else {
        // The first presses no longer read as they did: the new ones go after what was typed.
        const auto drop = std::min(platform::characterCount(t1), platform::characterCount(t0));
        now = run.crossed->typed + std::string(platform::suffixCharacters(t1, platform::characterCount(t1) - drop));
    }
    Crossing c = *crossing_;
    c.typed = withoutLast(c.typed, platform::characterCount(c.lastTyped)) + now;
    c.meant = withoutLast(c.meant, platform::characterCount(c.lastMeant)) + run.text;
    c.lastTyped = now;
    if (platform::characterCount(now) > platform::characterCount(c.most)) c.most = now;
    c.lastMeant = run.text;
    setCrossing(std::move(c));
}

std::optional<int> KeyboardModel::keyMeant(const CrossoverPress& press, int index, const CrossoverTongue& on,
                                           const Crossing& crossing) const {
    const auto touches = touches_.lock();
    const auto& run = crossover_->run;
    if (!touches || !pen_ || !run.crossed || !on.layout || index < 0) return std::nullopt;
    const std::string before =
        withoutLast(pen_->known().before, platform::characterCount(run.text)) + crossing.lastTyped;
    TouchModel::Weight weight = [](const std::string&) -> std::optional<double> { return std::nullopt; };
    if (const auto predictor = helpers_ ? helpers_(crossing.from).first : nullptr) {
        if (crossing.from.code == "ko") {
            // The syllable being typed, as the presses before this one compose it on the Korean keys.
            const auto at = static_cast<std::size_t>(std::max(run.crossed->presses, 0));
            const auto upTo = std::min(static_cast<std::size_t>(index), run.presses.size());
            const std::vector<CrossoverPress> earlier(run.presses.begin(),
                                                      run.presses.begin() + static_cast<std::ptrdiff_t>(upTo));
            HangulComposer composer;
            std::string written;
            composeSteps(CrossoverDecoder::retypedSteps(earlier, at, on, meantKeys(crossedKeys_)), on, composer, written);
            weight = TypingPredictor::korean(before, composer.shape(), false);
        } else if (crossing.from.code == "en") {
            weight = predictor->english(before);
        } else {
            weight = predictor->letters(before, on.layout, on.info, on.composing, false);
        }
    }
    std::optional<double> pace;
    if (index > 0 && static_cast<std::size_t>(index) < run.presses.size()) {
        const double now = press.time, then = run.presses[static_cast<std::size_t>(index) - 1].time;
        if (now > 0 && then > 0) pace = now - then;
    }
    const auto key = touches->key(press.point, *on.layout, weight, pace, *this);
    if (!key) return std::nullopt;
    for (std::size_t i = 0; i < on.places.size(); ++i) {
        const auto& place = on.places[i];
        const bool same = key->is(Key::Kind::charKey)
                              ? place.kind == CrossoverTongue::Place::Kind::letter && place.id == key->text()
                              : place.id == key->id();
        if (same) return static_cast<int>(i);
    }
    return std::nullopt;
}

// ---- word language and learnt memory ---------------------------------------------------

KeyboardLanguage KeyboardModel::wordLanguage() const { return assistLanguage_.value_or(language_); }

std::shared_ptr<Autocorrector> KeyboardModel::fixer() const {
    if (!assistLanguage_) return autocorrector_;
    if (!helpers_) return nullptr;
    auto fix = helpers_(*assistLanguage_).second;
    return fix && fix->language() == assistLanguage_->base() ? fix : nullptr;
}

std::optional<std::string> KeyboardModel::fixSlip(const std::string& word, const KeyboardLanguage& in) {
    if (helpers_) {
        const auto fix = helpers_(in).second;
        if (fix && fix->language() == in.base())
            if (auto spelt = fix->correction(word, false)) return spelt;
    }
    if (in.code == "ko") {
        const auto words = koreanWordsNow();
        return words ? words->correction(word) : std::nullopt;
    }
    if (crossover_->trusts(in)) return std::nullopt;
    const auto list = wordLists_.find(in.code);
    if (list == wordLists_.end() || !list->second) return std::nullopt;
    return list->second->correction(word);
}

void KeyboardModel::dropLanguageReadings() {
    crossover_->drop();
    if (koreanLoading_) koreanLoading_->cancel();
    setKoreanLoading(std::nullopt);
    setKoreanWords(nullptr);
    KoreanWords::release();
    dropWordLists();
}

void KeyboardModel::loadLearntLanguages(const CrossoverStore& store, std::optional<platform::Date> resetAfter) {
    crossover_->learns = touchLearning_;
    crossover_->touches = touchLearning_ ? std::optional<TouchCalibration>(touchCalibration_) : std::nullopt;
    std::error_code ignored;
    if (!followsAny() && !std::filesystem::exists(store.folder, ignored)) return;
    if (resetAfter != crossover_->forgotten) crossover_->forget(resetAfter);
    auto loaded = store.load(resetAfter);
    if (!followsAny()) return;
    crossover_->memory = std::move(loaded.memory);
    crossover_->secret = loaded.secret;
    crossover_->memory.trim(languages_);
}

void KeyboardModel::saveLearntLanguages(const CrossoverStore& store) {
    const CrossoverEngine& engine = *crossover_;
    if (!engine.learns || !followsAny()) return;
    if (engine.memory.counted() <= 0 && engine.memory.kept.all.empty()) return;
    store.save(engine.memory, engine.secret);
}

}  // namespace velmoran
