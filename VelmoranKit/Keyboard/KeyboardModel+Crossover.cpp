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

// Uses ICU's white-space property of the first scalar of the given character.
bool isWhite(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return !scalars.empty() && u_isUWhiteSpace(static_cast<UChar32>(scalars.front()));
}

// Drops the last n characters, and clamps at empty: "abc" with 5 gives "".
std::string withoutLast(std::string_view text, std::size_t n) {
    const auto count = platform::characterCount(text);
    return std::string(platform::prefixCharacters(text, count > n ? count - n : 0));
}

// Steps read on the Korean keys typed into a composer: each key's Latin
// letter gives its jamo; a mark carried as typed ends the syllable. What the
// composer writes is kept in `written`.
void composeSteps(const std::vector<CrossoverReading::Step>& steps, const CrossoverTongue& korean,
                  HangulComposer& composer, std::string& written) {
    // A negative place ends the syllable. The composer restarts, and a carried mark is written as
    // it was typed.
    for (const auto& step : steps) {
        if (step.place < 0) {
            composer = HangulComposer();
            if (step.alternate) written += *step.alternate;
            continue;
        }
        // Steps with a place out of range, an empty key id or a non-ASCII first byte are skipped.
        if (static_cast<std::size_t>(step.place) >= korean.places.size()) continue;
        const std::string& key = korean.places[static_cast<std::size_t>(step.place)].id;
        if (key.empty() || static_cast<unsigned char>(key.front()) >= 0x80) continue;
        const auto jamo = Hangul::jamo(std::string(platform::prefixCharacters(key, 1)), step.shifted);
        if (!jamo) continue;
        const auto edit = composer.input(*jamo);
        // Each composer edit removes `deleteCount` characters from `written` and appends its
        // insert, so `written` follows what the composer would show.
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

bool KeyboardModel::followsLanguages() const {
    return cross_.crossover->isOn(static_cast<int>(lang_.languages.size()));
}

bool KeyboardModel::followsAny() const {
    // Needs at least two languages and a mode other than off; unlike `followsLanguages`, it does
    // not ask the engine.
    return lang_.languages.size() >= 2 && cross_.crossover->mode != LanguageSwitching::off;
}

LanguageSwitching KeyboardModel::languageSwitching() const { return cross_.crossover->mode; }

// Turning switching off ends the run, clears the crossing and the assist language, and drops the
// engine's data. Any other mode is only stored.
void KeyboardModel::setLanguageSwitching(LanguageSwitching mode) {
    cross_.crossover->mode = mode;
    if (mode != LanguageSwitching::off) return;
    cross_.crossover->end();
    setCrossing(std::nullopt);
    setAssistLanguage(std::nullopt);
    cross_.crossover->drop();
}

const CrossoverEngine::Knows& KeyboardModel::knowsWord() const { return cross_.crossover->knows(); }
void KeyboardModel::setKnowsWord(CrossoverEngine::Knows knows) { cross_.crossover->setKnows(std::move(knows)); }
const std::set<std::string>& KeyboardModel::names() const { return cross_.crossover->names; }
void KeyboardModel::setNames(std::set<std::string> names) { cross_.crossover->names = std::move(names); }
const std::function<void()>& KeyboardModel::onLanguagesLearnt() const { return cross_.crossover->onLearnt; }
void KeyboardModel::setOnLanguagesLearnt(std::function<void()> hook) { cross_.crossover->onLearnt = std::move(hook); }

void KeyboardModel::prepareLanguages(double width) {
    setKeysWidth(width);
    // The engine is prepared only while it follows languages, with the width stored just before.
    if (followsLanguages()) cross_.crossover->prepare(width, keys_.compact, keys_.needsGlobe);
}

void KeyboardModel::crossoverLanguages() {
    // A crossing from or to a language no longer in the list is dropped, together with the run.
    if (cross_.crossing) {
        const auto on = [&](const KeyboardLanguage& l) {
            return std::find(lang_.languages.begin(), lang_.languages.end(), l) != lang_.languages.end();
        };
        if (!on(cross_.crossing->from) || !on(cross_.crossing->to)) {
            setCrossing(std::nullopt);
            cross_.crossover->end();
        }
    }
    std::vector<CrossoverEngine::Keys> keys;
    // With fewer than two languages the engine gets an empty key list.
    if (lang_.languages.size() >= 2)
        for (const auto& language : lang_.languages) {
            // An unknown language code falls back to the English info.
            const LanguageInfo info = LanguageCatalog::info(language.code).value_or(*LanguageCatalog::info("en"));
            const auto choice = lang_.layoutChoices.find(language.code);
            keys.push_back({language,
                            info.layout(choice == lang_.layoutChoices.end() ? std::nullopt
                                                                       : std::optional<std::string>(choice->second)),
                            lang_.currency});
        }
    cross_.crossover->setKeys(std::move(keys));
}

// ---- presses ----------------------------------------------------------------------

platform::Point KeyboardModel::point(const Key& key) const {
    // The live touch point comes first. Without one, the centre of the key's frame at the current
    // width is used, and the origin if the key has no frame.
    if (keys_.touch) return *keys_.touch;
    for (const auto& frame : frames(keys_.keysWidth))
        if (frame.key == key) return {frame.rect.midX(), frame.rect.midY()};
    return {};
}

CrossoverPress::Shift KeyboardModel::pressedShift() const {
    // A held shift comes before the shift state. A one-time shift is split into by hand and
    // automatic.
    if (shift_.shiftHeld) return CrossoverPress::Shift::held;
    switch (shift_.shift) {
        case Shift::off: return CrossoverPress::Shift::off;
        case Shift::once:
            return shift_.shiftIsManual ? CrossoverPress::Shift::byHand : CrossoverPress::Shift::automatic;
        case Shift::locked: return CrossoverPress::Shift::locked;
    }
    return CrossoverPress::Shift::off;
}

std::optional<KeyboardModel::PressFeed> KeyboardModel::crossoverPress(CrossoverPress::Kind kind, const Key& key,
                                                                      std::optional<std::string> alternate) {
    // Presses go to the engine only while following, on the letters page (marks on any page) and
    // with a pen. The feed pairs the press with the text before it for `crossoverPressed`.
    if (!followsLanguages() || !(keys_.page == KeyPage::letters || kind == PressKind::mark) || !field_.pen)
        return std::nullopt;
    cross_.crossover->prepare(keys_.keysWidth, keys_.compact, keys_.needsGlobe);
    warmSoon();
    const auto& presses = cross_.crossover->run.presses;
    // The word starts with this press when the run holds no letter press yet.
    const bool startsWord = std::none_of(presses.begin(), presses.end(),
                                         [](const CrossoverPress& p) { return p.kind == PressKind::letter; });
    if (kind == PressKind::letter && startsWord && cross_.crossing) {
        // Typing straight on after a change and its full stop, as in an address.
        const bool address =
            cross_.crossing->done && cross_.crossing->after == "." && field_.pen->known().before.ends_with(".");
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
    // A mark carries its alternate as its text, and no alternate of its own.
    if (kind == PressKind::mark) {
        if (press.alternate) press.text = *press.alternate;
        press.alternate.reset();
    }
    return PressFeed{std::move(press), field_.pen->known().before};
}

void KeyboardModel::warmSoon() {
    // At most one warmer runs, and none when the engine loads at once or is no longer cold.
    if (cross_.warming || cross_.crossover->atOnce || !cross_.crossover->isCold()) return;
    setWarming(warmer());
}

platform::MainTask KeyboardModel::warmer() {
    // The host's dictionary is loaded a little at a time, while the keys rest.
    for (int pass = 0; pass < 60; ++pass) {
        co_await platform::MainTask::sleep(700ms);
        if (isQuiet() && !cross_.crossover->warmNext()) break;
    }
    cross_.warming.reset();
}

void KeyboardModel::crossoverPressed(std::optional<PressFeed> feed) {
    if (!feed || !field_.pen) return;
    const CrossoverPress& press = feed->press;
    const std::string& was = feed->was;
    bool capital = false;
    // Whether this press would be capitalised is judged from the text before it. The sentence rule
    // is always English's, and the result reaches the engine only with auto-capitalise on.
    switch (typing_.capitals) {
        case Capitals::none: capital = false; break;
        case Capitals::words: capital = was.empty() || isWhite(platform::suffixCharacters(was, 1)); break;
        case Capitals::sentences: capital = LanguageCatalog::info("en")->startsSentence(was); break;
        case Capitals::all: capital = true; break;
    }
    // The first press after a fresh crossing makes it no longer fresh, so `takeBackCrossing` stops
    // applying.
    if (cross_.crossing && cross_.crossing->fresh) {
        auto c = *cross_.crossing;
        c.fresh = false;
        setCrossing(c);
    }
    CrossoverEngine& engine = *cross_.crossover;
    // A delete is matched against the crossing before the engine sees it.
    if (press.kind == PressKind::deleteKey) deletedAfterCrossing();
    const bool wasCrossed = engine.run.crossed.has_value();
    engine.pressed(press, was, field_.pen->known().before, field_.pen->known().after,
                   capital && typing_.autoCapitalize);
    // A delete that empties a run that had been crossed tells the engine the finished change is
    // gone, and the crossing ends.
    if (press.kind == PressKind::deleteKey && wasCrossed && engine.run.text.empty() && cross_.crossing &&
        cross_.crossing->done) {
        engine.goneAgain(*cross_.crossing);
        setCrossing(std::nullopt);
    }
    // A run left empty is not weighed.
    if (engine.run.presses.empty()) return;
    if (cross_.crossing) {
        if (cross_.crossing->done && engine.run.crossed) {
            // Typing on inside a word changed while it was typed.
            follow(*cross_.crossing);
            // After following, the last typed part is weighed again. If the reading is in doubt,
            // the change goes back and a split may be offered.
            if (cross_.crossing && cross_.crossing->done && press.kind != PressKind::deleteKey)
                if (const auto again = engine.weighAgain(cross_.crossing->lastTyped, lang_.language)) {
                    const auto& c = *cross_.crossing;
                    const bool doubt = again->word ? !again->meant
                                                   : !again->meant || engine.splitBack(c.lastTyped, c.from, c.to);
                    if (doubt && putBack(*cross_.crossing, PutBack::doubted)) offerSplit("");
                }
            return;
        }
        // After a change closed by ".", letters misplaced on the current keys may undo it as an
        // address. Seven or more characters typed since settle it.
        if (cross_.crossing->done && cross_.crossing->after == ".") {
            const auto* tongue = engine.tongue(lang_.language);
            if (tongue && CrossoverScorer::misplacedCost(engine.run.text, *tongue, true) > 0 && takeBackAddress())
                return;
            if (platform::characterCount(engine.run.text) >= 7) settleCrossing(true);
        } else if (!cross_.crossing->done) {
            setCrossing(std::nullopt);
        }
    }
    // Shift presses change no reading, so they are not weighed.
    if (press.kind == PressKind::shift) return;
    engine.weigh(lang_.language, [this](const CrossoverVerdict& verdict) { weighed(verdict); });
    if (engine.run.doubted && !cross_.crossing) offerSplit("");
}

// Deleting right after a finished change trims its `after` one character at a time while the field
// still matches. For example, meant "X" with after ", " and a field ending "X," leaves after ",".
// In any other case the crossing ends, and a finished one is reported gone.
void KeyboardModel::deletedAfterCrossing() {
    CrossoverEngine& engine = *cross_.crossover;
    if (!cross_.crossing || !engine.run.presses.empty() || !field_.pen) return;
    const auto& c = *cross_.crossing;
    if (c.done && !c.after.empty() && field_.pen->known().before.ends_with(c.meant + withoutLast(c.after, 1))) {
        auto shorter = c;
        shorter.after = withoutLast(c.after, 1);
        setCrossing(shorter);
    } else {
        if (c.done) engine.goneAgain(c);
        setCrossing(std::nullopt);
    }
}

void KeyboardModel::weighed(const CrossoverVerdict& verdict) {
    // Verdicts are ignored while a swap runs, off the letters page, during a hold, with the
    // language menu open, or while the rail is busy.
    if (cross_.swap || keys_.page != KeyPage::letters || holds_.hold || lang_.languageMenu ||
        space_.rail->phase() != RailModel::Phase::idle)
        return;
    assist(verdict);
    const auto decision = cross_.crossover->decide(verdict, lang_.language);
    using Kind = CrossoverPolicy::Decision::Kind;
    // A leave, or a change into a non-word, tries a split first; if a split is offered, nothing
    // else happens.
    const bool splitFirst = decision.kind == Kind::leave ||
                            (decision.kind == Kind::change && !cross_.crossover->isWord(*decision.meant, false));
    if (splitFirst && offerSplit("")) return;
    switch (decision.kind) {
        case Kind::offer: offer(*decision.meant, ""); break;
        case Kind::change:
            // A change that cannot be written is shown as an offer instead.
            if (!put(*decision.meant, false, "")) offer(*decision.meant, "");
            break;
        case Kind::leave:
            if (cross_.crossing && !cross_.crossing->done) setCrossing(std::nullopt);
            break;
    }
}

void KeyboardModel::assist(const CrossoverVerdict& verdict) {
    // A language is usable for assisting when the helpers give an autocorrector of its base
    // language, or when a word list for it is loaded.
    const auto usable = [this](const KeyboardLanguage& language) {
        if (lang_.helpers) {
            const auto fix = lang_.helpers(language).second;
            if (fix && fix->language() == language.base()) return true;
        }
        return words_.wordLists.contains(language.code);
    };
    auto a = cross_.crossover->assists(usable);
    // An assist language equal to the keyboard language means no assist.
    if (a && *a == lang_.language) a.reset();
    setAssistLanguage(a);
    // For a whole-word verdict whose best language has the same keys, the keyboard turns to it
    // directly instead of assisting.
    if (!verdict.whole) return;
    const auto b = cross_.crossover->best(9);
    const auto* there = b ? cross_.crossover->tongue(*b) : nullptr;
    const auto* here = cross_.crossover->tongue(lang_.language);
    if (there && here && here->sameKeys(*there)) {
        // The keys type the same letters: only the language's word tools change.
        setAssistLanguage(std::nullopt);
        turn(*b);
    }
}

void KeyboardModel::offer(const CrossoverVerdict::Meant& meant, const std::string& after, bool slip) {
    // A finished change that is still fresh is never replaced by an offer.
    if (cross_.crossing && cross_.crossing->done && cross_.crossing->fresh) return;
    Crossing c;
    c.typed = cross_.crossover->run.text;
    c.meant = meant.text;
    c.from = lang_.language;
    c.to = meant.language;
    c.after = after;
    // A new offer's last parts start as the whole run and its reading.
    c.lastTyped = cross_.crossover->run.text;
    c.lastMeant = meant.text;
    c.steps = meant.reading.steps;
    c.slip = slip;
    setCrossing(std::move(c));
}

bool KeyboardModel::put(const CrossoverVerdict::Meant& meant, bool whole, const std::string& after) {
    // Tries the change built with the last argument true, then once with it false. The retry is
    // skipped when the first change's typed text equals its last typed part.
    const auto change = cross_.crossover->change(meant, lang_.language, whole, true);
    if (cross(change, after)) return true;
    if (change.typed == change.lastTyped) return false;
    return cross(cross_.crossover->change(meant, lang_.language, whole, false), after);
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

// Never replaces a finished change. The engine is asked to split the whole word only when an
// ending follows.
bool KeyboardModel::offerSplit(const std::string& after) {
    if (cross_.crossing && cross_.crossing->done) return false;
    const auto found = cross_.crossover->split(lang_.language, !after.empty());
    if (!found) return false;
    setCrossing(splitOffer(*found, after));
    return true;
}

// Answers false even when it offers: callers look at the crossing's `split`.
bool KeyboardModel::split(const std::string& after) {
    if (cross_.crossing && cross_.crossing->done) return false;
    if (const auto found = cross_.crossover->split(lang_.language, true)) setCrossing(splitOffer(*found, after));
    return false;
}

// ---- word ends and marks ------------------------------------------------------------

bool KeyboardModel::crossoverWordEnds(const std::string& with) {
    // Handles a word ending typed as `with`. It answers true only when `put` or `cross` changed
    // the field, and every branch reports `stood` to the engine except when nothing is left in the
    // run.
    if (!followsLanguages()) return false;
    CrossoverEngine& engine = *cross_.crossover;
    // With no presses, a finished change whose ending is not white space and which still stands
    // grows by `with`: after "." followed by " " becomes ". ". Otherwise the crossing settles.
    if (engine.run.presses.empty()) {
        if (cross_.crossing && cross_.crossing->done && !cross_.crossing->after.empty() &&
            !isWhite(platform::suffixCharacters(cross_.crossing->after, 1)) &&
            stands(cross_.crossing->meant + cross_.crossing->after)) {
            auto c = *cross_.crossing;
            c.after += with;
            setCrossing(std::move(c));
            return false;
        }
        settleCrossing(false);
        return false;
    }
    if (engine.run.crossed) {
        if (cross_.crossing && cross_.crossing->done) {
            const Crossing& changed = *cross_.crossing;
            const auto evidence = engine.evidence(changed.lastTyped, lang_.language);
            // A word changed while it was typed that ends as no word of the
            // other language (그댓ㄷ) while what was typed is a slip of a word
            // of its own (rmeote: remote) goes back, to be corrected as that.
            const auto slipped = [&] {
                const CrossoverTongue* there = engine.tongue(changed.to);
                return there && !engine.word(engine.run.text, *there, true) &&
                       engine.slipOf(changed.lastTyped, changed.from);
            };
            // Evidence at or below -1, or a slip of a word of its own language, puts the change
            // back and offers a split.
            if (((evidence && *evidence <= -1.0f) || slipped()) && putBack(changed, PutBack::doubted)) {
                split(with);
                engine.stood(std::nullopt, with, lang_.language, false);
                return false;
            }
            if (cross_.crossing) {
                auto c = *cross_.crossing;
                // The change counts as sure only with evidence above 8.
                c.sure = evidence && *evidence > 8.0f;
                setCrossing(std::move(c));
            }
        }
        if (cross_.crossing) {
            auto c = *cross_.crossing;
            c.after = with;
            setCrossing(std::move(c));
        }
        engine.stood(std::nullopt, with, lang_.language, false);
        return false;
    }
    if (takeBackAddress()) {
        engine.stood(std::nullopt, with, lang_.language, false);
        return false;
    }
    // Any earlier crossing settles before this word's verdict is acted on.
    settleCrossing(false);
    const auto verdict = engine.wholeWord(lang_.language);
    if (!verdict) {
        // Without a whole-word verdict, only a split can answer, and only when the run is in
        // doubt.
        const bool answer = engine.run.doubted ? split(with) : false;
        if (!engine.run.presses.empty()) engine.stood(std::nullopt, with, lang_.language, true);
        return answer;
    }
    assist(*verdict);
    const auto decision = engine.decide(*verdict, lang_.language);
    bool answer = false;
    using Kind = CrossoverPolicy::Decision::Kind;
    switch (decision.kind) {
        case Kind::offer:
            // A reading that is not a word tries a split first. The offer is made only when no
            // split crossing took its place.
            if (!engine.isWord(*decision.meant, true)) split(with);
            if (!(cross_.crossing && cross_.crossing->split)) offer(*decision.meant, with, decision.slip);
            break;
        case Kind::change: {
            const auto seam = engine.isWord(*decision.meant, true) ? std::nullopt : engine.split(lang_.language, true);
            // A strong split is offered instead of changing the whole word.
            answer = seam && seam->strong ? split(with) : put(*decision.meant, true, with);
            break;
        }
        case Kind::leave: {
            // For a leave, a glued end is changed at once in automatic mode when nothing asks to
            // keep the text as typed. Otherwise it is offered; with no glued end a split is tried.
            const auto glued = engine.gluedEnd(lang_.language);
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
    if (!engine.run.presses.empty()) engine.stood(verdict, with, lang_.language, true);
    return answer;
}

void KeyboardModel::crossoverWordEnded(const std::string& text) {
    // Marks the finished change fresh again only when the ending just written equals its `after`
    // exactly.
    if (!followsLanguages() || !cross_.crossing || !cross_.crossing->done || cross_.crossing->after != text) return;
    auto c = *cross_.crossing;
    c.fresh = true;
    setCrossing(std::move(c));
}

// Handles text that leaves the word. A finished change either grows its `after`, is put back, or
// is undone as an address; in all other cases the crossing settles and the engine leaves the run
// or forgets back.
void KeyboardModel::crossoverLeaves(const std::string& text) {
    if (!followsLanguages()) return;
    CrossoverEngine& engine = *cross_.crossover;
    if (cross_.crossing && cross_.crossing->done) {
        if (engine.run.crossed) {
            // Joining text typed straight after a word crossed while typed puts the change back as
            // no word.
            if (CrossoverPolicy::joinsOn(text) && putBack(*cross_.crossing, PutBack::noWord)) return;
            if (!text.empty() && cross_.crossing) {
                auto c = *cross_.crossing;
                c.after = text;
                setCrossing(std::move(c));
                engine.stood(std::nullopt, text, lang_.language, false);
                return;
            }
        } else if (engine.run.presses.empty()) {
            const auto& c = *cross_.crossing;
            // Text after a finished change that still stands: after "." joining text puts the
            // change back. If that is refused, the crossing is gone and the engine forgets back;
            // otherwise the text joins `after`.
            if (!c.after.empty() && !text.empty() && stands(c.meant + c.after)) {
                if (c.after == "." && CrossoverPolicy::joinsOn(text)) {
                    if (putBack(c, PutBack::noWord)) return;
                    if (!cross_.crossing) {
                        settleCrossing(true);
                        engine.forgetBack();
                        return;
                    }
                }
                auto longer = *cross_.crossing;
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

// A finished change is reported as standing, and a pending offer is let go only when asked. In
// every case the crossing clears.
void KeyboardModel::settleCrossing(bool letGo) {
    if (!cross_.crossing) return;
    if (cross_.crossing->done) cross_.crossover->stands(*cross_.crossing);
    else if (letGo) cross_.crossover->letGo(*cross_.crossing);
    setCrossing(std::nullopt);
}

void KeyboardModel::crossoverCorrected(const std::string& typed, const std::string& correction) {
    if (!cross_.crossing || cross_.crossing->done) return;
    const Crossing& offer = *cross_.crossing;
    // A reading the engine would have made but offered because the word is
    // also a slip of a word of its own language (dyrma: 요금, or derma) stays
    // on the bar against the correction: the correction is only the likelier
    // word, and a tap puts the reading in its place. What was typed stays the
    // offer's `lastTyped`, so a tap is learnt for that word.
    if (!offer.slip || offer.after.empty() || offer.typed != typed) {
        // Every other offer is dropped by the correction.
        setCrossing(std::nullopt);
        return;
    }
    auto kept = offer;
    kept.typed = correction;
    setCrossing(std::move(kept));
}

void KeyboardModel::crossoverReverted(const std::string& typed) {
    if (!cross_.crossing || cross_.crossing->done) return;
    // The offer kept against the correction named the correction and its
    // ending, which are gone: it now stands for the typed word as it did at
    // its last letter, so a tap writes the reading in place of what was typed.
    if (!cross_.crossing->slip || cross_.crossing->lastTyped != typed) {
        setCrossing(std::nullopt);
        return;
    }
    auto back = *cross_.crossing;
    back.typed = typed;
    back.after.clear();
    setCrossing(std::move(back));
}

void KeyboardModel::crossoverKept() {
    if (!followsLanguages()) return;
    // A pending offer is reported refused. The run is then left, and a space is reported as the
    // ending.
    if (cross_.crossing && !cross_.crossing->done) cross_.crossover->refused(*cross_.crossing);
    setCrossing(std::nullopt);
    cross_.crossover->leave();
    cross_.crossover->stood(std::nullopt, " ", lang_.language, false);
}

// ---- the field --------------------------------------------------------------------------

bool KeyboardModel::stands(const std::string& text) const {
    // False when `before` is shorter in bytes. Otherwise it matches by characters, then by bytes
    // for a first character merged with the one before it.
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
    // With no pen, or a field that is not remote, every text swaps at once; remote fields swap at
    // once only simple text.
    if (!field_.pen || !field_.pen->isRemote()) return true;
    return FieldWork::simple(text);
}

// Writes a change into the field. It needs a field with no selection, typed text still standing
// and a non-empty meaning. `turned` updates the engine and keys and `shown` records the finished
// crossing; both run after the text is changed.
bool KeyboardModel::cross(const CrossoverChange& change, const std::string& after) {
    const auto field = target();
    if (!field || field->hasSelection() || !stands(change.typed) || change.meant.empty()) return false;
    setComposer(HangulComposer());
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto turned = [this, change] {
        setLastCorrection(std::nullopt);
        setSoftSpace(false);
        cross_.crossover->crossed(change);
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
        // For a partial change into Korean, all but the last syllable is inserted, and the last is
        // built through the composer so it stays open.
        if (change.whole || change.to.code != "ko") {
            field->insertText(change.meant);
        } else {
            // The last syllable goes through the composer and stays open.
            field->insertText(withoutLast(change.meant, platform::characterCount(change.lastMeant)));
            compose(change.steps);
        }
        shown();
        // A change made with an ending already after it starts out not fresh.
        if (!after.empty()) {
            auto c = *cross_.crossing;
            c.fresh = false;
            setCrossing(std::move(c));
        }
        return true;
    }
    // Changes that must wait for the field are made only for whole words.
    if (!change.whole) return false;
    // The deferred write runs through a weak reference and does nothing when the model is gone; it
    // inserts the meaning and the ending, because both the typed text and the ending were taken
    // back.
    swapLater(change.typed + after, [weak, turned, shown, change, after] {
        auto self = weak.lock();
        if (!self) return;
        self->cross_.crossover->unkeep();
        turned();
        if (const auto field = self->target()) field->insertText(change.meant + after);
        shown();
    });
    return true;
}

void KeyboardModel::compose(const std::vector<CrossoverReading::Step>& steps) {
    const auto field = target();
    const auto* korean = cross_.crossover->tongue(KeyboardLanguage::korean());
    if (!field || !korean) return;
    std::string written;
    composeSteps(steps, *korean, typing_.composer, written);
    field->insertText(written);
}

void KeyboardModel::swapLater(const std::string& text, std::function<void()> then) {
    // Needs a base field and no swap already running, so only one swap runs at a time.
    if (!field_.pen || !field_.pen->base() || cross_.swap) return;
    auto taking = std::make_shared<FieldWork::Taking>();
    setSwap(taking);
    swapping(taking, text, std::move(then));
}

platform::MainTask KeyboardModel::swapping(std::shared_ptr<FieldWork::Taking> taking, std::string text,
                                           std::function<void()> then) {
    // Yields to the queue once before touching the field.
    co_await platform::MainTask::sleep(0s);
    const auto field = field_.pen ? field_.pen->base() : nullptr;
    // A swap that was replaced, a vanished field or text that no longer stands ends the swap at
    // once.
    if (cross_.swap != taking || !field || !stands(text)) {
        swapped(taking);
        co_return;
    }
    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    std::string keep = before;
    const auto scalars = platform::toUtf32(text).size();
    auto all = platform::toUtf32(keep);
    // `keep` is `before` less the text's scalar count: before "hi teh" with text "teh" leaves "hi
    // ".
    all.resize(all.size() > scalars ? all.size() - scalars : 0);
    keep = platform::fromUtf32(all);
    const FieldWork worker{field, 10ms, 25};
    const bool took = co_await worker.takeBackWatching(text, keep, false, taking);
    // A replaced swap returns without calling `swapped`, which would otherwise clear the newer
    // swap.
    if (cross_.swap != taking) co_return;
    absorbEdits();
    // A take-back that gives up has already written back what the field
    // shows gone; writing `gone` again would leave the text there twice.
    if (took && then) then();
    swapped(taking);
}

void KeyboardModel::stopSwap() {
    if (cross_.swap)
        if (const auto field = field_.pen ? field_.pen->base() : nullptr) cross_.swap->stop(*field);
    setSwap(nullptr);
    setKeysWaiting({});
}

// Answers only for the current swap. Waiting actions are moved out before they run, in order, so
// anything they queue lands in a fresh list.
void KeyboardModel::swapped(const std::shared_ptr<FieldWork::Taking>& taking) {
    if (!taking || taking != cross_.swap) return;
    setSwap(nullptr);
    auto waiting = std::exchange(cross_.keysWaiting, {});
    for (auto& action : waiting) action();
}

// Every refusal clears the crossing and answers false. A true answer means the put-back was done
// or scheduled.
bool KeyboardModel::putBack(const Crossing& crossing, PutBack how) {
    const auto refuse = [this] {
        setCrossing(std::nullopt);
        return false;
    };
    const auto field = target();
    if (!field || field->hasSelection() || !stands(crossing.meant + crossing.after)) return refuse();
    // Put-backs the user did not ask for are made only when they can happen at once.
    if (how != PutBack::byHand && !swapsAtOnce(crossing.meant)) return refuse();
    bool whole = false;
    // With an ending, the whole word goes back after checking the field still shows the change.
    // Without one, it is whole only when the run was not crossed.
    if (!crossing.after.empty()) {
        if (field_.pen && field_.pen->saysOtherwise(crossing.typed + crossing.after)) {
            // The change never reached the field.
            syncField();
            return refuse();
        }
        whole = true;
    } else {
        whole = !cross_.crossover->run.crossed;
    }
    setComposer(HangulComposer());
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto finish = [weak, crossing, how, whole] {
        auto self = weak.lock();
        if (!self) return;
        const auto field = self->target();
        if (!field) return;
        std::optional<std::u32string> strokes;
        // A partial put-back from Korean reopens the last typed syllable. Its keystrokes are fed
        // to a fresh composer, which becomes the model's composer with its time stamp.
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
            self->setComposedAt(self->typing_.syllableClock ? self->typing_.syllableClock() : platform::Uptime::now());
            field->insertText(crossing.after);
        } else {
            field->insertText(crossing.typed + crossing.after);
        }
        // Put-backs as no word are reported apart from others; by-hand ones also keep the typed
        // word from autocorrection.
        if (how == PutBack::noWord) self->cross_.crossover->wasNoWord(crossing);
        else self->cross_.crossover->tookBack(crossing, whole, how == PutBack::byHand);
        self->turn(crossing.from);
        if (how == PutBack::byHand && self->lang_.autocorrector)
            self->lang_.autocorrector->keep.insert(platform::lowercased(crossing.lastTyped));
        // A partial put-back restarts the word from the typed text.
        self->startWord(whole ? std::string() : crossing.typed);
        self->setLastCorrection(std::nullopt);
        self->setCrossing(std::nullopt);
        self->setWentBack(crossing);
        self->autoShift(true);
    };
    const std::string gone = crossing.meant + crossing.after;
    // At once, the meaning and the ending are taken back and `finish` writes the typed text.
    // Otherwise both steps go through `swapLater`.
    if (swapsAtOnce(gone)) {
        field->takeBack(gone);
        finish();
    } else {
        swapLater(gone, finish);
    }
    return true;
}

bool KeyboardModel::takeBackCrossing() {
    // Only a finished change that is still fresh, with no word crossed while typing, can be taken
    // back this way.
    if (!cross_.crossing || !cross_.crossing->done || !cross_.crossing->fresh || cross_.crossover->run.crossed)
        return false;
    return putBack(*cross_.crossing, PutBack::byHand);
}

void KeyboardModel::undoCrossing() {
    if (const auto touches = keys_.touches.lock()) touches->settle(*this);
    syncField();
    if (cross_.crossing && cross_.crossing->done) {
        putBack(*cross_.crossing, PutBack::byHand);
        autoShift(true);
    }
}

// Carries out a tapped offer. A finished crossing, a selection or typed text that no longer stands
// drops the offer without editing.
void KeyboardModel::takeCrossing() {
    if (const auto touches = keys_.touches.lock()) touches->settle(*this);
    syncField();
    if (!cross_.crossing) return;
    const Crossing offered = *cross_.crossing;
    const auto field = target();
    if (offered.done || !field || field->hasSelection() || !stands(offered.typed + offered.after)) {
        setCrossing(std::nullopt);
        return;
    }
    setComposer(HangulComposer());
    // With no presses behind it (a word brought back by a delete) the offer
    // covers a finished word, which a delete right after the tap puts back.
    const bool whole = offered.split || !offered.after.empty() || cross_.crossover->run.presses.empty();
    std::weak_ptr<KeyboardModel> weak = weak_from_this();
    const auto finish = [weak, offered, whole] {
        auto self = weak.lock();
        if (!self) return;
        const auto field = self->target();
        if (!field) return;
        self->cross_.crossover->taken(offered);
        self->setCrossedKeys({});
        CrossoverChange change;
        change.typed = offered.typed;
        change.meant = offered.meant;
        change.lastTyped = offered.lastTyped;
        change.lastMeant = offered.meant;
        change.from = offered.from;
        change.to = offered.to;
        change.steps = offered.steps;
        change.whole = whole;
        self->cross_.crossover->crossed(change);
        self->turn(offered.to);
        // A partial change into Korean with steps composes the last syllable instead of inserting
        // the meaning.
        if (whole || offered.to.code != "ko" || offered.steps.empty()) {
            field->insertText(offered.meant + offered.after);
            self->startWord(whole ? std::string() : offered.meant);
        } else {
            self->compose(offered.steps);
            self->startWord(offered.meant);
        }
        // The taken offer becomes a finished, fresh, sure change. Its longest reading, steps and
        // split and slip flags are cleared.
        Crossing c = offered;
        c.done = true;
        c.fresh = true;
        c.lastMeant = offered.meant;
        c.crossedAt = whole ? std::string() : offered.typed;
        c.most.clear();
        c.sure = true;
        c.steps.clear();
        c.split = false;
        c.slip = false;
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
    // Undoes a change followed by "." and letters that read, on the original keys, as a known
    // ending. The meaning, "." and the run are replaced by the typed word, "." and that ending.
    if (!cross_.crossing || !cross_.crossing->done || cross_.crossing->after != ".") return false;
    const Crossing crossing = *cross_.crossing;
    const auto* from = cross_.crossover->tongue(crossing.from);
    const auto& run = cross_.crossover->run;
    const auto field = target();
    if (!from || run.presses.empty() || !field || field->hasSelection()) return false;
    const std::string tail = CrossoverDecoder::type(CrossoverDecoder::plainSteps(run.presses, *from), *from);
    // The ending is looked up lowercased.
    if (!CrossoverAround::tails().contains(platform::lowercased(tail))) return false;
    const std::string standing = crossing.meant + "." + run.text;
    if (!stands(standing) || !swapsAtOnce(standing)) return false;
    setComposer(HangulComposer());
    field->takeBack(standing);
    field->insertText(crossing.typed + "." + tail);
    cross_.crossover->wasNoWord(crossing);
    turn(crossing.from);
    setLastCorrection(std::nullopt);
    setCrossing(std::nullopt);
    setWentBack(crossing);
    autoShift(true);
    return true;
}

void KeyboardModel::turn(const KeyboardLanguage& to) {
    // Turning to the current language does nothing.
    if (to == lang_.language) return;
    setTurning(true);
    setLanguage(to);
    setTurning(false);
    if (const auto touches = keys_.touches.lock()) {
        // Fingers still down now mean the keys of the new layout.
        touches->keysChanged(*this);
        if (haptics() && touches->feedback) touches->feedback(TouchEngine::Feedback::turned);
    }
    setLanguageTurned(true);
    // Each turn cancels the previous timer, so the turned flag stays set for 1200 ms after the
    // last turn.
    if (cross_.turnedEnds) cross_.turnedEnds->cancel();
    setTurnedEnds(turnEnds());
}

platform::MainTask KeyboardModel::turnEnds() {
    co_await platform::MainTask::sleep(1200ms);
    setLanguageTurned(false);
}

// ---- a word changed while typed ------------------------------------------------------

void KeyboardModel::follow(const Crossing& crossing) {
    // Keeps a change made mid-word in step as letters follow. It re-reads the presses on the
    // original keys and replaces the crossing's last parts with the new reading.
    const auto& run = cross_.crossover->run;
    const auto* from = cross_.crossover->tongue(crossing.from);
    if (!run.crossed || !from || run.text.empty()) {
        setCrossing(std::nullopt);
        return;
    }
    const std::size_t n = run.presses.size();
    // `at` is the number of presses before the change, clamped at zero.
    const auto at = static_cast<std::size_t>(std::max(run.crossed->presses, 0));
    // The newest letter press after the change gets its meant key once, if the touch model can
    // tell it.
    if (at < n && !cross_.crossedKeys.contains(static_cast<int>(n - 1)) &&
        run.presses[n - 1].kind == PressKind::letter)
        if (const auto meant = keyMeant(run.presses[n - 1], static_cast<int>(n - 1), *from, crossing)) {
            auto keys = cross_.crossedKeys;
            keys[static_cast<int>(n - 1)] = *meant;
            setCrossedKeys(std::move(keys));
        }
    const std::vector<CrossoverPress> head(run.presses.begin(),
                                           run.presses.begin() + static_cast<std::ptrdiff_t>(std::min(at, n)));
    // `t0` reads the presses before the change and `t1` all presses, with the chosen meant keys,
    // on the original keys.
    const std::string t0 = CrossoverDecoder::type(CrossoverDecoder::retypedSteps(head, at, *from, {}), *from);
    const std::string t1 = CrossoverDecoder::type(
        CrossoverDecoder::retypedSteps(run.presses, at, *from, meantKeys(cross_.crossedKeys)), *from);
    std::string now;
    // If the early presses still read as they did, `t1` is the new typing. Otherwise `t1`'s
    // characters beyond the shorter reading's count follow the old typed text: `t0` of 3 and `t1`
    // of 5 append `t1`'s last 2.
    if (run.crossed->typed == t0) {
        now = t1;
    } else {
        // The first presses no longer read as they did: the new ones go after what was typed.
        const auto drop = std::min(platform::characterCount(t1), platform::characterCount(t0));
        now = run.crossed->typed + std::string(platform::suffixCharacters(t1, platform::characterCount(t1) - drop));
    }
    Crossing c = *cross_.crossing;
    // The crossing's typed text and meaning drop their previous last parts and take the new ones.
    c.typed = withoutLast(c.typed, platform::characterCount(c.lastTyped)) + now;
    c.meant = withoutLast(c.meant, platform::characterCount(c.lastMeant)) + run.text;
    c.lastTyped = now;
    // `most` holds the longest typed reading seen.
    if (platform::characterCount(now) > platform::characterCount(c.most)) c.most = now;
    c.lastMeant = run.text;
    setCrossing(std::move(c));
}

// Asks the touch model which key of the original layout the press meant, weighted by that
// language's predictions of the text as it would read there.
std::optional<int> KeyboardModel::keyMeant(const CrossoverPress& press, int index, const CrossoverTongue& on,
                                           const Crossing& crossing) const {
    const auto touches = keys_.touches.lock();
    const auto& run = cross_.crossover->run;
    if (!touches || !field_.pen || !run.crossed || !on.layout || index < 0) return std::nullopt;
    // The text before as it would stand on the original keys: the run's text removed, the last
    // typed part in its place.
    const std::string before =
        withoutLast(field_.pen->known().before, platform::characterCount(run.text)) + crossing.lastTyped;
    // Without a predictor, the weight has no opinion on any key.
    TouchModel::Weight weight = [](const std::string&) -> std::optional<double> { return std::nullopt; };
    if (const auto predictor = lang_.helpers ? lang_.helpers(crossing.from).first : nullptr) {
        if (crossing.from.code == "ko") {
            // The syllable being typed, as the presses before this one compose it on the Korean keys.
            const auto at = static_cast<std::size_t>(std::max(run.crossed->presses, 0));
            const auto upTo = std::min(static_cast<std::size_t>(index), run.presses.size());
            const std::vector<CrossoverPress> earlier(run.presses.begin(),
                                                      run.presses.begin() + static_cast<std::ptrdiff_t>(upTo));
            HangulComposer composer;
            std::string written;
            composeSteps(CrossoverDecoder::retypedSteps(earlier, at, on, meantKeys(cross_.crossedKeys)), on, composer,
                         written);
            weight = TypingPredictor::korean(before, composer.shape(), false);
        } else if (crossing.from.code == "en") {
            weight = predictor->english(before);
        } else {
            weight = predictor->letters(before, on.layout, on.info, on.composing, false);
        }
    }
    // The pace comes from the previous press, and only when both times are positive.
    std::optional<double> pace;
    if (index > 0 && static_cast<std::size_t>(index) < run.presses.size()) {
        const double now = press.time, then = run.presses[static_cast<std::size_t>(index) - 1].time;
        if (now > 0 && then > 0) pace = now - then;
    }
    const auto key = touches->key(press.point, *on.layout, weight, pace, *this);
    if (!key) return std::nullopt;
    // A letter key matches a letter place by its text; any other key matches a place by its id.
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

KeyboardLanguage KeyboardModel::wordLanguage() const { return cross_.assistLanguage.value_or(lang_.language); }

// Without an assist language, the keyboard's own autocorrector is used. An assist language's
// autocorrector is used only when its language is the assist language's base; otherwise there is
// none.
std::shared_ptr<Autocorrector> KeyboardModel::fixer() const {
    if (!cross_.assistLanguage) return lang_.autocorrector;
    if (!lang_.helpers) return nullptr;
    auto fix = lang_.helpers(*cross_.assistLanguage).second;
    return fix && fix->language() == cross_.assistLanguage->base() ? fix : nullptr;
}

// Tries the helper autocorrector first, then the Korean words for Korean. It then uses the word
// list, except for languages the engine trusts.
std::optional<std::string> KeyboardModel::fixSlip(const std::string& word, const KeyboardLanguage& in) {
    if (lang_.helpers) {
        const auto fix = lang_.helpers(in).second;
        if (fix && fix->language() == in.base())
            if (auto spelt = fix->correction(word, false)) return spelt;
    }
    if (in.code == "ko") {
        const auto words = koreanWordsNow();
        return words ? words->correction(word) : std::nullopt;
    }
    if (cross_.crossover->trusts(in)) return std::nullopt;
    const auto list = words_.wordLists.find(in.code);
    if (list == words_.wordLists.end() || !list->second) return std::nullopt;
    return list->second->correction(word);
}

void KeyboardModel::dropLanguageReadings() {
    cross_.crossover->drop();
    // The Korean load in progress is cancelled before the words are released.
    if (words_.koreanLoading) words_.koreanLoading->cancel();
    setKoreanLoading(std::nullopt);
    setKoreanWords(nullptr);
    KoreanWords::release();
    dropWordLists();
}

void KeyboardModel::loadLearntLanguages(const CrossoverStore& store, std::optional<platform::Date> resetAfter) {
    // The learning settings are copied every time, even when nothing is loaded.
    cross_.crossover->learns = typing_.touchLearning;
    cross_.crossover->touches =
        typing_.touchLearning ? std::optional<TouchCalibration>(typing_.touchCalibration) : std::nullopt;
    std::error_code ignored;
    // Nothing is read when not following any language and no store folder exists.
    if (!followsAny() && !std::filesystem::exists(store.folder, ignored)) return;
    if (resetAfter != cross_.crossover->forgotten) cross_.crossover->forget(resetAfter);
    // The store is loaded whenever this point is reached, but its memory is taken only while
    // following, then trimmed to the current languages.
    auto loaded = store.load(resetAfter);
    if (!followsAny()) return;
    cross_.crossover->memory = std::move(loaded.memory);
    cross_.crossover->secret = loaded.secret;
    cross_.crossover->memory.trim(lang_.languages);
}

void KeyboardModel::saveLearntLanguages(const CrossoverStore& store) {
    const CrossoverEngine& engine = *cross_.crossover;
    if (!engine.learns || !followsAny()) return;
    // Saving is skipped while the memory holds no counts and no kept words.
    if (engine.memory.counted() <= 0 && engine.memory.kept.all.empty()) return;
    store.save(engine.memory, engine.secret);
}

}  // namespace velmoran
