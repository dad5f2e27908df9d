/*
 * Turns raw touches into keyboard actions. Each touch-down is resolved to a key through `resolve`,
 * using the learnt calibration and the time since the previous touch-down, and is then kept as a
 * Press in `presses_`, keyed by id, while `order_` holds the ids in touch-down order. Every event
 * entry point first calls `advance`, so holds and delete repeats that fell due before the event
 * act before it. A new finger first commits the earlier unfinished presses through `rollOver`.
 * `store` and `remove` keep `keysDown_` in step with the presses, and finished words go through
 * `wordEnded` to the learner and back into the model's calibration.
 */
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"

namespace velmoran {

using platform::Point;
using Kind = Key::Kind;

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Thresholds elsewhere are compared against this squared value: 144 is 12 points and 400 is 20
// points.
double squared(Point a, Point b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Widens a key by 3 points on each side and 5.5 above and below; for example, a 30 by 40 key at
// (10, 20) becomes 36 by 51 at (7, 14.5).
platform::Rect grown(const platform::Rect& r) {
    return platform::Rect{r.origin.x - 3, r.origin.y - 5.5, r.size.width + 6, r.size.height + 11};
}

// Edges count as inside.
bool contains(const platform::Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

// Page and more-page keys behave alike: roll-over skips them so they stay held for chords.
bool isPageKey(const Key& key) { return key.is(Kind::page) || key.is(Kind::morePage); }

// A time nobody can wait for is no time.
std::optional<double> finiteTime(std::optional<double> t) {
    // An absent time passes through unchanged; only an infinite or NaN time is dropped.
    if (t && !std::isfinite(*t)) return std::nullopt;
    return t;
}

}  // namespace

TouchEngine::TouchEngine()
    : resolve([](Point point, const std::vector<KeyFrame>& frames, const TouchModel::Weight& weight,
                 const TouchCalibration* learned, std::optional<double> pace) {
          return TouchModel::resolve(point, frames, weight, learned, pace, TouchModel::Sigmas{5.0, 7.5});
      }) {}

// ---- frames and bookkeeping ------------------------------------------------------

const std::vector<KeyFrame>& TouchEngine::frames(const KeyboardModel& model) {
    // The frames are rebuilt only when the page, width, layout pointer, bottom row or compact flag
    // changed. The returned reference stays valid until the next rebuild.
    const BottomRow bottom = model.bottomRow();
    if (cache_ && cache_->page == model.page() && cache_->width == width_ && cache_->layout == model.layout() &&
        cache_->bottom == bottom && cache_->compact == model.compact()) {
        return cache_->frames;
    }
    std::vector<KeyFrame> made;
    // With no layout, an empty list is cached and resolved against.
    if (model.layout()) made = KeyboardGeometry::frames(model.page(), width_, *model.layout(), bottom, model.compact());
    cache_ = Cache{model.page(), width_, model.layout(), bottom, model.compact(), std::move(made)};
    return cache_->frames;
}

void TouchEngine::refuse(TouchID id) {
    // Keeps `ignored_` free of duplicates.
    if (std::find(ignored_.begin(), ignored_.end(), id) == ignored_.end()) ignored_.push_back(id);
}

void TouchEngine::store(TouchID id, const Press& press) {
    presses_.insert_or_assign(id, press);
    setKeysDown();
}

// An unknown id is a no-op. The callout is cleared only when no remaining press holds the same
// key.
void TouchEngine::remove(TouchID id) {
    const auto found = presses_.find(id);
    if (found == presses_.end()) return;
    const Key key = found->second.key;
    presses_.erase(found);
    std::erase(order_, id);
    setKeysDown();
    if (callout_ && callout_->key == key) {
        const bool held = std::any_of(presses_.begin(), presses_.end(), [&](const auto& p) { return p.second.key == key; });
        if (!held) setCallout(std::nullopt);
    }
}

// Lists keys in touch-down order from `order_`, then adds any press missing from it. Each key
// appears once, even under two fingers. Observers are told only if the set of keys differs; a mere
// change of order does not count.
void TouchEngine::setKeysDown() {
    std::vector<Key> now;
    for (const TouchID id : order_) {
        const auto found = presses_.find(id);
        if (found == presses_.end()) continue;
        if (std::find(now.begin(), now.end(), found->second.key) == now.end()) now.push_back(found->second.key);
    }
    for (const auto& [id, press] : presses_) {
        if (std::find(now.begin(), now.end(), press.key) == now.end()) now.push_back(press.key);
    }
    const bool same = now.size() == keysDown_.size() && std::all_of(now.begin(), now.end(), [&](const Key& k) {
                          return std::find(keysDown_.begin(), keysDown_.end(), k) != keysDown_.end();
                      });
    if (same) return;
    keysDown_ = std::move(now);
    observers_.tell("keysDown");
}

void TouchEngine::setCallout(std::optional<Callout> callout) {
    if (callout_ == callout) return;
    callout_ = std::move(callout);
    observers_.tell("callout");
}

void TouchEngine::clearCallout(const Key& of) {
    if (callout_ && callout_->key == of) setCallout(std::nullopt);
}

bool TouchEngine::isDown(const Key& key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

std::optional<Key> TouchEngine::key(Point at, KeyboardModel& model) {
    if (!finite(at)) return std::nullopt;
    // The calibration is passed only while touch learning is on.
    const TouchCalibration* learned = model.touchLearning() ? &model.touchCalibration() : nullptr;
    // No pace is given, since this is a lookup, not a touch-down.
    return resolve(at, frames(model), model.typingPrior(), learned, std::nullopt);
}

std::optional<Key> TouchEngine::key(Point at, const LanguageLayout& layout, const TouchModel::Weight& weight,
                                    std::optional<double> pace, const KeyboardModel& model) const {
    if (!finite(at)) return std::nullopt;
    // Builds the frames fresh on the letters page of the given layout rather than using the cache,
    // so this overload can stay const.
    const auto keys =
        KeyboardGeometry::frames(KeyPage::letters, model.keysWidth(), layout, model.bottomRow(), model.compact());
    const TouchCalibration* learned = model.touchLearning() ? &model.touchCalibration() : nullptr;
    return resolve(at, keys, weight, learned, pace);
}

// ---- touch-down ---------------------------------------------------------------------

void TouchEngine::began(TouchID id, Point point, double time, double width, KeyboardModel& model) {
    // The batch guard lives until return and covers every model change below.
    const auto batch = model.observers().batch();
    // A non-finite or non-positive width becomes 0; a changed width also forces the frames to be
    // rebuilt.
    width_ = std::isfinite(width) && width > 0 ? width : 0;
    model.touchedDown(time, width_, weak_from_this().lock());
    // A reused id still pressed is ended first, so the new press does not overwrite an unfinished
    // one.
    if (presses_.contains(id)) ended(id, time, model);
    std::erase(ignored_, id);
    // Hold and repeat deadlines that fell due before this touch act first.
    advance(time, model);

    const auto phase = model.rail().phase();
    // While space drives the rail or trackpad and is not done, new fingers are ignored.
    if (phase == RailModel::Phase::rail || phase == RailModel::Phase::trackpad) {
        const bool spaceHeld = std::any_of(presses_.begin(), presses_.end(), [](const auto& p) {
            return p.second.key.is(Kind::space) && !p.second.done;
        });
        if (spaceHeld) return refuse(id);
    }
    if (model.languageMenu()) return refuse(id);
    // Earlier unfinished presses are committed before this touch is resolved, so it is resolved
    // against the frames as they are after that typing.
    rollOver(time, model, std::nullopt);

    if (!finite(point)) return refuse(id);
    const auto& keys = frames(model);
    std::optional<double> pace;
    // Pace is the time since the previous touch-down, for example 0.18 s. There is none for the
    // first touch or a non-finite time. `landed_` moves on even if this touch is refused later.
    if (landed_ && std::isfinite(time)) pace = time - *landed_;
    landed_ = time;
    const TouchCalibration* learned = model.touchLearning() ? &model.touchCalibration() : nullptr;
    const auto meant = resolve(point, keys, model.typingPrior(), learned, pace);
    if (!meant) return refuse(id);
    const auto frame = std::find_if(keys.begin(), keys.end(), [&](const KeyFrame& f) { return f.key == *meant; });
    // The frame supplies the press rect, so a key missing from the frames is refused.
    if (frame == keys.end()) return refuse(id);
    // While a coach is set, only its key is accepted; a coach with no key refuses every touch and
    // calls `refused` if present.
    if (const auto& coach = model.coach(); coach && (!coach->key || !(*coach->key == *meant))) {
        refuse(id);
        if (coach->refused) coach->refused();
        return;
    }

    // In field order: key, rect, start, last, downAt, not done, no hold, 0 repeated, no prior
    // shift, not chorded, no return page, plain, no flick.
    Press press{*meant, frame->rect, point, point, time, false, std::nullopt, 0, std::nullopt, false, std::nullopt, true,
                std::nullopt};
    const platform::Rect rect = frame->rect;
    if (model.haptics() && feedback) feedback(Feedback::tap);
    switch (meant->kind()) {
    case Kind::charKey:
        setCallout(Callout{*meant, rect});
        press.flick = model.flick(meant->text());
        // The letter hold deadline is armed only for keys the model says hold, 0.38 s after
        // touch-down.
        if (model.holds(*meant)) press.holdAt = time + letterHold;
        break;
    case Kind::page:
    case Kind::morePage:
        // A page key switches on touch-down and remembers the page to go back to.
        press.returnTo = model.page();
        model.keyUp(*meant, time);
        break;
    case Kind::shift:
        press.shiftBefore = model.shift();
        model.shiftDown({*meant, time, point});
        break;
    case Kind::deleteKey:
        model.deleteDown({*meant, time, point});
        learner.deleted();
        // Delete never uses `holdAt`; its repeats follow `repeated` and the step schedule.
        press.holdAt = std::nullopt;
        break;
    case Kind::space:
        model.spaceDown(time, point);
        // The space hold follows the rail's opening time, if that time is finite.
        press.holdAt = finiteTime(model.rail().opensAt());
        break;
    case Kind::language:
        // The menu hold is armed only with more than two languages.
        if (model.languages().size() > 2) press.holdAt = time + languageHold;
        break;
    default:
        break;
    }
    // The id goes into `order_` before `store`, so `setKeysDown` sees it in order.
    order_.push_back(id);
    store(id, press);
}

// ---- roll-over and typing ---------------------------------------------------------------

void TouchEngine::rollOver(double time, KeyboardModel& model, std::optional<TouchID> except) {
    // Iterates a copy so that changes to `order_` during the calls below cannot disturb the loop.
    const auto ids = order_;
    for (const TouchID id : ids) {
        if (except && id == *except) continue;
        const auto found = presses_.find(id);
        // Done presses and page keys are skipped; page keys stay down for chords.
        if (found == presses_.end() || found->second.done || isPageKey(found->second.key)) continue;
        Press press = found->second;
        const Key key = press.key;
        switch (key.kind()) {
        case Kind::shift:
            // Shift stays down so it can chord with the new key.
            break;
        case Kind::deleteKey:
            // Another key landing stops the delete repeat.
            press.done = true;
            break;
        case Kind::space:
            // Space used as a trackpad stays down; otherwise the rail is cancelled and space is
            // typed as a tap.
            if (model.rail().phase() == RailModel::Phase::trackpad) break;
            model.rail().cancel();
            model.tapSpace(time);
            wordEnded(model);
            press.done = true;
            chord();
            break;
        case Kind::charKey:
            // A character whose hold is showing commits through the hold path rather than typing
            // its plain text.
            if (model.heldKey() == key.text()) {
                held(model.rollHold({key, time, press.start}), press, model);
            } else {
                type(id, press, model);
            }
            break;
        default:
            model.keyUp(key, time);
            wordEnded(model);
            press.done = true;
            chord();
            break;
        }
        // No hold may fire for a press that has rolled over.
        press.holdAt = std::nullopt;
        // The press is stored only if still present, since the calls above may have removed it.
        if (presses_.contains(id)) store(id, press);
        clearCallout(key);
    }
}

std::optional<std::string> TouchEngine::slotOf(const Press& press, const KeyboardModel& model) const {
    // Learning needs touch learning on, the letters page, a character key and a layout; the key's
    // text is then looked up in the layout's letter slots.
    if (!model.touchLearning() || model.page() != KeyPage::letters || !press.key.is(Kind::charKey) || !model.layout())
        return std::nullopt;
    const auto& slots = model.layout()->letters().slots;
    const auto found = slots.find(press.key.text());
    if (found == slots.end()) return std::nullopt;
    return found->second;
}

void TouchEngine::type(TouchID, Press& press, KeyboardModel& model) {
    auto slot = slotOf(press, model);
    std::string typed;
    if (slot) {
        // Reads the first character the model would type for this key before it commits. When that
        // is empty, nothing is learnt and the word ends instead.
        typed = std::string(platform::prefixCharacters(model.typed(press.key.text()), 1));
        if (typed.empty()) slot.reset();
    }
    model.commitPress({press.key, press.downAt, press.start});
    // `plain` is false after a slide, flick or shown hold, which the learner is told.
    if (slot)
        learner.tapped(*slot, typed, press.start, press.rect, press.plain);
    else
        wordEnded(model);
    press.done = true;
    press.holdAt = std::nullopt;
    // A press slid from a page key onto a letter keeps its `returnTo`, so typing that letter also
    // goes back to the page held before.
    if (press.returnTo) {
        model.returnToPage(*press.returnTo);
        press.returnTo.reset();
    }
    chord();
}

void TouchEngine::held(const KeyboardModel::HoldOutcome& outcome, Press& press, KeyboardModel& model) {
    press.done = true;
    press.holdAt = std::nullopt;
    // Holds that typed nothing leave the learner and the word untouched.
    if (outcome.kind != KeyboardModel::HoldOutcome::Kind::typed) return;
    const std::string& text = outcome.text;
    const auto slot = slotOf(press, model);
    bool learnt = false;
    // Only a single character that is alphabetic, or that Hangul keystrokes accept, is learnt;
    // anything else ends the word.
    if (slot && platform::characterCount(text) == 1) {
        const auto scalars = platform::toUtf32(text);
        const bool letter = !scalars.empty() && u_isalpha(static_cast<UChar32>(scalars.front()));
        if (letter || Hangul::keystrokes(text)) {
            learner.held(*slot, text);
            learnt = true;
        }
    }
    if (!learnt) wordEnded(model);
    chord();
}

void TouchEngine::wordEnded(KeyboardModel& model) {
    // With learning off or no word gathered, the learner's state is dropped.
    if (!model.touchLearning() || learner.word.empty()) {
        learner.discard();
        return;
    }
    std::string before;
    if (auto target = model.target()) before = target->documentContextBeforeInput().value_or("");
    // The learner updates a copy, which goes back to the model with a flag saying whether any
    // sample was learnt.
    TouchCalibration calibration = model.touchCalibration();
    const int learnt = learner.wordEnded(before, calibration);
    model.recalibrate(std::move(calibration), learnt > 0);
}

// Marks every held shift and page press as used with another key, so their release keeps shift or
// returns to the page.
void TouchEngine::chord() {
    for (auto& [id, press] : presses_) {
        if (press.key.is(Kind::shift) || isPageKey(press.key)) press.chorded = true;
    }
}

// ---- deadlines ---------------------------------------------------------------------------

namespace {

// The time of the k-th repeat step, counted in hundredths so that no sum
// drifts past a step: 0.45 … 1.44 s by 0.09, then 1.53 s on by 0.18.
double stepTime(long k) { return k < 12 ? (45 + 9 * k) / 100.0 : (153 + 18 * (k - 12)) / 100.0; }

// Whether a step falls within `elapsed` seconds of the touch-down. The
// elapsed time is a difference of two uptimes and may round just below the
// step its wake-up was asked for; without the margin that wake-up would find
// no step and ask for the same moment again, forever.
bool reached(long k, double elapsed) { return stepTime(k) <= elapsed + 1e-6; }

}  // namespace

// Returns the first step beyond `after`; for example, after 0.5 s it is 0.54, and after 0 s it is
// 0.45.
double TouchEngine::nextStep(double after) {
    long k = 0;
    while (reached(k, after)) ++k;
    return stepTime(k);
}

void TouchEngine::advance(double now, KeyboardModel& model) {
    if (!std::isfinite(now)) return;
    const auto ids = order_;
    for (const TouchID id : ids) {
        auto found = presses_.find(id);
        if (found == presses_.end() || found->second.done) continue;
        Press press = found->second;
        // Delete repeats are counted from `downAt`. A NaN or non-advancing elapsed time takes no
        // step.
        if (press.key.is(Kind::deleteKey)) {
            const double d = now - press.downAt;
            if (!(press.repeated < d)) continue;
            enum class Step { none, character, word } last = Step::none;
            // A wake-up far late takes one step, not every step it missed.
            long k = 0;
            while (reached(k, press.repeated)) ++k;
            // Only the last step reached acts. For example, with `repeated` at 0.45 and d at 0.70,
            // steps 0.54 and 0.63 are reached and one character is deleted. Steps from 1.53 s lie
            // past `wordsFrom`, so they delete words, while 1.44 s still deletes a character.
            for (; reached(k, d); ++k) last = stepTime(k) >= wordsFrom ? Step::word : Step::character;
            press.repeated = d;
            store(id, press);
            if (last == Step::character) {
                model.deleteOne(true);
                learner.deleted();
            } else if (last == Step::word) {
                model.deleteWord();
                learner.discard();
            }
            continue;
        }
        if (!press.holdAt || now < *press.holdAt) continue;
        // The deadline is cleared and stored before the model acts, so it fires only once.
        press.holdAt.reset();
        store(id, press);
        switch (press.key.kind()) {
        case Kind::charKey:
            // A shown hold makes the press non-plain. The hold haptic plays only for keys that
            // have a skill.
            if (model.showHold(press.key, press.rect, press.last)) {
                press.plain = false;
                if (model.haptics() && model.hasSkill(press.key.text()) && feedback) feedback(Feedback::hold);
            }
            break;
        case Kind::space:
            model.spaceMove(press.last, now);
            // The space hold is re-armed while the rail's opening time is still ahead.
            if (auto opens = finiteTime(model.rail().opensAt()); opens && *opens > now) press.holdAt = opens;
            break;
        case Kind::language:
            if (model.showLanguageMenu(press.rect) && model.haptics() && feedback) feedback(Feedback::hold);
            break;
        default:
            break;
        }
        if (presses_.contains(id)) store(id, press);
    }
}

// A delete press is due at its next repeat step after `repeated`; the others are due at `holdAt`.
// Non-finite times are dropped, and the earliest time is returned.
std::optional<double> TouchEngine::nextDeadline() const {
    std::optional<double> soonest;
    for (const auto& [id, press] : presses_) {
        if (press.done) continue;
        std::optional<double> due;
        if (press.key.is(Kind::deleteKey))
            due = press.downAt + nextStep(press.repeated);
        else
            due = press.holdAt;
        due = finiteTime(due);
        if (due && (!soonest || *due < *soonest)) soonest = due;
    }
    return soonest;
}

std::optional<double> TouchEngine::wake(double now) const {
    const auto due = nextDeadline();
    if (!due) return std::nullopt;
    if (!std::isfinite(now) || *due >= now) return due;
    // A deadline already past is asked for shortly after now instead; for example, due 1.00 and
    // now 1.02 gives 1.05.
    return now + postpone;
}

std::optional<double> TouchEngine::woke(double now, double due, KeyboardModel& model) {
    const auto batch = model.observers().batch();
    if (!std::isfinite(now)) return wake(now);
    // A wake more than 0.05 s late is postponed by 0.03 s up to three times in a row. For example,
    // due 1.00 and now 1.10 gives 1.13. A timely wake, or the fourth late one, resets the count
    // and acts.
    if (now - due > lateBy && lateWakes_ < postponedWakes) {
        ++lateWakes_;
        return now + postpone;
    }
    lateWakes_ = 0;
    advance(now, model);
    return wake(now);
}

void TouchEngine::settle(KeyboardModel& model) {
    const auto batch = model.observers().batch();
    rollOver(platform::Uptime::now(), model, std::nullopt);
}

// ---- moves ---------------------------------------------------------------------------------

bool TouchEngine::flickTo(Press& press, Point point) {
    if (!press.flick) return false;
    // Once flicked, the press counts as flicked, so later moves do not slide it.
    if (press.key.is(Kind::charKey) && press.key.text() == *press.flick) return true;
    const double dx = point.x - press.start.x, dy = point.y - press.start.y;
    // Only a downward move counts: at least 20 points and more than 1.5 times the sideways move.
    // For example, dx 10 and dy 20 flicks, since 20 > 15, while dx 14 and dy 20 does not.
    if (!(dy >= 20 && dy > 1.5 * std::abs(dx))) return false;
    press.key = Key::charKey(*press.flick);
    press.plain = false;
    press.holdAt.reset();
    setCallout(Callout{press.key, press.rect});
    return true;
}

void TouchEngine::slide(Press& press, Point point, KeyboardModel& model) {
    // Moves within 12 points of the start, or near the grown key by the touch model's distance,
    // keep the key.
    if (squared(point, press.start) <= 144) return;
    if (TouchModel::distance(point, grown(press.rect)) <= 64) return;
    const auto& keys = frames(model);
    const KeyFrame* nearest = TouchModel::nearest(point, keys);
    // A slide lands only on a different character key whose grown rect holds the point.
    if (!nearest || !nearest->key.is(Kind::charKey) || nearest->key == press.key || !contains(grown(nearest->rect), point))
        return;
    if (press.key.is(Kind::shift)) model.shiftSlid();
    press.key = nearest->key;
    press.rect = nearest->rect;
    press.plain = false;
    press.holdAt.reset();
    setCallout(Callout{press.key, press.rect});
}

void TouchEngine::moved(TouchID id, Point point, double time, KeyboardModel& model) {
    const auto batch = model.observers().batch();
    // Only a known press with a finite point takes the move.
    if (auto found = presses_.find(id); found != presses_.end() && finite(point))
        found->second.last = point;
    else
        return;
    advance(time, model);
    const auto found = presses_.find(id);
    // The press may have finished during `advance`.
    if (found == presses_.end() || found->second.done) return;
    Press press = found->second;
    switch (press.key.kind()) {
    case Kind::charKey:
        if (model.heldKey() == press.key.text()) {
            // When the hold rejects the move, the press ends silently; its release then only
            // removes it.
            if (!model.holdMoved(point)) {
                press.done = true;
                clearCallout(press.key);
            }
        } else if (!flickTo(press, point)) {
            slide(press, point, model);
        }
        break;
    case Kind::page:
    case Kind::morePage:
    case Kind::shift:
        slide(press, point, model);
        break;
    case Kind::space:
        model.spaceMove(point, time);
        press.holdAt.reset();
        if (auto opens = finiteTime(model.rail().opensAt()); opens && *opens > time) press.holdAt = opens;
        break;
    case Kind::language:
        model.languageMenuMoved(point, press.rect);
        break;
    default:
        break;
    }
    if (presses_.contains(id)) store(id, press);
}

// ---- release and cancel ----------------------------------------------------------------------

void TouchEngine::ended(TouchID id, double time, KeyboardModel& model) {
    const auto batch = model.observers().batch();
    std::erase(ignored_, id);
    advance(time, model);
    const auto found = presses_.find(id);
    if (found == presses_.end()) return;
    Press press = found->second;
    // A finished press is only removed; nothing more is typed.
    if (press.done) return remove(id);
    const Key key = press.key;
    switch (key.kind()) {
    case Kind::charKey:
        if (model.heldKey() == key.text()) {
            held(model.releaseHold({key, time, press.start}), press, model);
        } else {
            type(id, press, model);
        }
        break;
    case Kind::page:
    case Kind::morePage:
        rollOver(time, model, id);
        // A page release sends the other presses first. If used in a chord it returns to the
        // earlier page; a plain tap stays on the new page.
        if (auto now = presses_.find(id); now != presses_.end() && now->second.chorded && now->second.returnTo)
            model.returnToPage(*now->second.returnTo);
        break;
    case Kind::shift: {
        rollOver(time, model, id);
        const auto now = presses_.find(id);
        model.shiftUp(now != presses_.end() && now->second.chorded);
        break;
    }
    case Kind::deleteKey:
        // Releasing delete acts no further; removing the press stops its repeats.
        break;
    case Kind::space: {
        // The phase is read before `spaceUp`, so a trackpad use does not chord.
        const auto phase = model.rail().phase();
        model.spaceUp(time);
        wordEnded(model);
        if (phase != RailModel::Phase::trackpad) chord();
        break;
    }
    case Kind::language:
        if (model.languageMenu()) {
            model.languageMenuEnded();
            wordEnded(model);
        } else {
            model.keyUp(key, time);
            wordEnded(model);
            chord();
        }
        break;
    default:
        model.keyUp(key, time);
        wordEnded(model);
        chord();
        break;
    }
    remove(id);
}

void TouchEngine::cancelled(TouchID id, double time, KeyboardModel& model) {
    const auto batch = model.observers().batch();
    std::erase(ignored_, id);
    const auto found = presses_.find(id);
    if (found == presses_.end()) return;
    const Press press = found->second;
    // A finger moved more than 20 points counts as moved. A cancelled press that neither moved nor
    // finished is treated as released; otherwise it is dropped.
    const bool moved = squared(press.start, press.last) > 400;
    const auto commonEnd = [&] {
        if (moved || press.done)
            remove(id);
        else
            ended(id, time, model);
    };
    switch (press.key.kind()) {
    case Kind::page:
    case Kind::morePage:
        // A moved, unchorded page press goes back to the earlier page.
        if (moved && !press.chorded && press.returnTo) model.returnToPage(*press.returnTo);
        return commonEnd();
    case Kind::shift:
        if (moved) {
            model.shiftUp(press.chorded);
            // A moved, unchorded shift press also restores the shift state it found.
            if (!press.chorded && press.shiftBefore) model.putShift(*press.shiftBefore);
        }
        return commonEnd();
    case Kind::space: {
        const auto phase = model.rail().phase();
        // An unfinished space press is abandoned when moved, when the rail or trackpad is active,
        // or when held for 0.3 s or more.
        if (!press.done && (moved || phase == RailModel::Phase::rail || phase == RailModel::Phase::trackpad ||
                            time - press.downAt >= 0.3)) {
            model.spaceCancelled();
            return remove(id);
        }
        return commonEnd();
    }
    case Kind::deleteKey:
        return commonEnd();
    case Kind::language:
        if (model.languageMenu()) model.cancelLanguageMenu();
        return remove(id);
    case Kind::charKey:
        if (model.heldKey() == press.key.text()) {
            model.cancelHold();
            return remove(id);
        }
        return commonEnd();
    default:
        return remove(id);
    }
}

// ---- keys changed and reset --------------------------------------------------------------------

void TouchEngine::keysChanged(KeyboardModel& model) {
    const auto batch = model.observers().batch();
    if (presses_.empty()) return;
    const auto& keys = frames(model);
    for (auto& [id, press] : presses_) {
        // Finished, non-character and held presses are left alone.
        if (press.done || !press.key.is(Kind::charKey) || model.heldKey() == press.key.text()) continue;
        // Uses the frame nearest the start point, not `resolve`; the callout follows when it
        // showed the old key.
        const KeyFrame* nearest = TouchModel::nearest(press.start, keys);
        if (!nearest || !nearest->key.is(Kind::charKey)) continue;
        const Key old = press.key;
        press.key = nearest->key;
        press.rect = nearest->rect;
        press.plain = false;
        if (callout_ && callout_->key == old) setCallout(Callout{press.key, press.rect});
    }
    setKeysDown();
}

// Drops every press, deadline, callout and learner word; observers are told only if keys were down
// or a callout was shown.
void TouchEngine::reset() {
    landed_.reset();
    presses_.clear();
    order_.clear();
    ignored_.clear();
    setKeysDown();
    setCallout(std::nullopt);
    learner.discard();
}

}  // namespace velmoran
