/*
 * Collects the taps of the word being typed and, once the word ends, turns them into calibration
 * samples if the text before the caret still ends with the characters they typed. tapped and held
 * build Tap records, and append pushes them into word. deleted pops the last tap into retracted,
 * so the next plain tap on a nearby different key can carry that tap's offset as extra credit.
 * wordEnded compares the typed characters with strokes of the text, feeds offsets and credits to
 * TouchCalibration, then discards all state.
 */
#include "VelmoranKit/Keyboard/TouchLearner.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran {

namespace {

bool inside(const platform::Rect& r, platform::Point p) { return r.contains(p); }

}  // namespace

void TouchLearner::append(Tap tap) {
    // Any new tap ends the delete chain, so retracted is offered only to the tap that directly
    // follows a delete.
    retracted.reset();
    lastWasDelete = false;
    // A word longer than mostTaps is thrown away whole, including the new tap: with 40 taps
    // already held, the 41st empties word.
    if (word.size() >= mostTaps) {
        discard();
        return;
    }
    word.push_back(std::move(tap));
}

void TouchLearner::tapped(std::string key, std::string typed, platform::Point point, const platform::Rect& rect,
                          bool plain) {
    Tap tap;
    tap.typed = std::string(platform::prefixCharacters(typed, 1));
    tap.point = point;
    tap.middle = {rect.midX(), rect.midY()};
    tap.plain = plain;
    // Only plain taps within 3 points sideways and 5.5 up or down of the key become samples;
    // negative insets grow the rectangle.
    tap.counts = plain && inside(rect.insetBy(-3, -5.5), point);
    // Credit needs the deleted tap to be plain, on another key, and within 16 by 22 points of this
    // key; its offset from this key's middle is learnt for this key.
    if (plain && retracted && retracted->plain && retracted->key != key &&
        inside(rect.insetBy(-16, -22), retracted->point)) {
        tap.credit = platform::Size{retracted->point.x - tap.middle.x, retracted->point.y - tap.middle.y};
    }
    tap.key = std::move(key);
    append(std::move(tap));
}

void TouchLearner::held(std::string key, std::string typed) {
    Tap tap;
    tap.key = std::move(key);
    tap.typed = std::string(platform::prefixCharacters(typed, 1));
    append(std::move(tap));
}

void TouchLearner::deleted() {
    std::optional<Tap> last;
    if (!word.empty()) {
        last = std::move(word.back());
        word.pop_back();
    }
    // A second delete in a row clears retracted, so only the first deletion after typing can lend
    // credit.
    retracted = lastWasDelete ? std::nullopt : std::move(last);
    lastWasDelete = true;
}

void TouchLearner::discard() {
    word.clear();
    retracted.reset();
    lastWasDelete = false;
}

int TouchLearner::wordEnded(std::string_view textBefore, TouchCalibration& calibration) {
    if (word.empty()) {
        discard();
        return 0;
    }
    // strokes returns the last word.size() letter keystrokes; any mismatch in count or character
    // skips learning for the whole word.
    const auto expected = strokes(textBefore, word.size());
    bool same = expected.size() == word.size();
    for (std::size_t i = 0; same && i < word.size(); ++i) same = expected[i] == word[i].typed;
    int added = 0;
    if (same) {
        for (const Tap& tap : word) {
            if (tap.counts) {
                calibration.add(tap.key, {tap.point.x - tap.middle.x, tap.point.y - tap.middle.y});
                ++added;
            }
            if (tap.credit) {
                calibration.add(tap.key, *tap.credit);
                ++added;
            }
        }
    }
    discard();
    return added;
}

std::vector<std::string> TouchLearner::strokes(std::string_view endOf, std::size_t count) {
    std::vector<std::string> collected;
    if (count == 0) return collected;
    // One character at a time from the end, never more of the text than the
    // characters asked for and the punctuation after them.
    std::string_view rest = endOf;
    while (!rest.empty() && collected.size() < count) {
        const std::string_view character = platform::suffixCharacters(rest, 1);
        rest.remove_suffix(character.size());
        std::vector<std::string> group;
        if (auto keys = Hangul::keystrokes(character)) {
            for (char32_t k : *keys) group.push_back(platform::fromScalar(k));
        } else {
            const auto scalars = platform::toUtf32(character.substr(0, std::min<std::size_t>(character.size(), 64)));
            // Only text whose first scalar is alphabetic counts as a letter; punctuation yields an
            // empty group.
            if (!scalars.empty() && u_isalpha(static_cast<UChar32>(scalars[0]))) group.emplace_back(character);
        }
        if (group.empty()) {
            // Non-letters at the very end are skipped, but one met after letters stops the walk.
            if (!collected.empty()) break;
            continue;
        }
        collected.insert(collected.begin(), group.begin(), group.end());
    }
    // A jamo group can overshoot: two syllables of three keystrokes each, asked for 4, keep the
    // last 4 strokes.
    if (collected.size() > count) collected.erase(collected.begin(), collected.end() - static_cast<std::ptrdiff_t>(count));
    return collected;
}

}  // namespace velmoran
