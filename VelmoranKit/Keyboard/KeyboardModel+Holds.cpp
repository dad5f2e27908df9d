// The keyboard model's long-press holds: which keys open a popup, opening it
// over a key, following the finger, and what a release, a roll-over or a
// cancel does; and the key that runs a skill with its caption.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

// A key opens a popup only as a character key while the field keys are not a pad: always when it
// carries a skill, otherwise only with alternates on and the layout offering some for this page
// and shift state.
bool KeyboardModel::holds(const Key& key) const {
    if (!key.is(Key::Kind::charKey) || keys_.fieldKeys.isPad()) return false;
    if (hasSkill(key.text())) return true;
    return keys_.keyAlternates && lang_.layout->offers(key.text(), keys_.page, shift_.shift != Shift::off);
}

// Builds the popup from the layout's alternate rows: options is one flat list, each row lists
// indices into it, and home is the index of the key's own typed text. Returns false, changing
// nothing, when holds says no.
bool KeyboardModel::showHold(const Key& key, std::optional<platform::Rect> keyRect, std::optional<platform::Point> at) {
    if (!holds(key)) return false;
    const std::string& text = key.text();
    const bool skilled = hasSkill(text);
    std::string skillName;
    if (skilled) {
        if (auto letter = skillLetter(text)) {
            if (auto name = holds_.keySkillNames.find(*letter); name != holds_.keySkillNames.end())
                skillName = name->second;
        }
    }
    const std::string t = typed(text);
    std::vector<std::vector<std::string>> alternates;
    if (keys_.keyAlternates) alternates = lang_.layout->alternates(text, keys_.page, shift_.shift != Shift::off);
    // With no alternates the popup still gets one row holding the key's own text, so home always
    // names a real option.
    if (alternates.empty()) alternates = {{t}};

    std::vector<KeyHold::Option> options;
    std::vector<std::vector<int>> rows;
    int home = 0;
    for (const auto& texts : alternates) {
        std::vector<int> row;
        for (const auto& each : texts) {
            // Each row entry is the option's index taken before the push. Example: alternates
            // {{"é","e","è"}} with t "e" give options é, base e, è, row [0,1,2] and home 1; a
            // skill key with a top-row digit gives é, skill, number, è and row [0,1,2,3].
            row.push_back(static_cast<int>(options.size()));
            if (each != t) {
                options.push_back(KeyHold::Option::text(each));
                continue;
            }
            home = static_cast<int>(options.size());
            if (!skilled) {
                options.push_back(KeyHold::Option::base(t));
                continue;
            }
            options.push_back(KeyHold::Option::skill(skillName));
            if (auto digit = topRowNumber(text)) {
                row.push_back(static_cast<int>(options.size()));
                options.push_back(KeyHold::Option::number(*digit));
            }
        }
        rows.push_back(std::move(row));
    }

    // Without a rect the key's frame is looked up by text in the current frames; if none matches,
    // the popup anchors at a zero rect.
    platform::Rect rect = platform::Rect::zero();
    if (keyRect) {
        rect = *keyRect;
    } else {
        for (const auto& frame : frames(keys_.keysWidth)) {
            if (frame.key.is(Key::Kind::charKey) && frame.key.text() == text) {
                rect = frame.rect;
                break;
            }
        }
    }
    KeyHold made(text, rect, std::move(options), std::move(rows), home, keys_.keysWidth, -keys_.keysHeadroom);
    made.start = at;
    setHold(std::move(made));
    setHoldCalledOff(false);
    return true;
}

// Opens the popup only while this key is the last one down and a roll-over has not typed it
// already.
void KeyboardModel::holdElapsed(const Key& key) {
    if (keys_.down.empty() || !(keys_.down.back().key == key) || keys_.down.back().committed) return;
    showHold(key, std::nullopt, std::nullopt);
}

// Leaving every option cancels the whole hold and returns false; a new state is published only
// when the lit option changes or a called-off hold is revived.
bool KeyboardModel::holdMoved(platform::Point to) {
    if (!holds_.hold) return false;
    const auto option = holds_.hold->option(to);
    if (!option) {
        cancelHold();
        return false;
    }
    if (*option != holds_.hold->lit || holds_.holdCalledOff) {
        KeyHold moved = *holds_.hold;
        moved.lit = *option;
        setHold(std::move(moved));
        setHoldCalledOff(false);
    }
    return true;
}

void KeyboardModel::holdMoved(const Key& key, double dx, double dy) {
    if (!holds_.hold || !key.is(Key::Kind::charKey) || key.text() != holds_.hold->key) return;
    // A vertical drag past 70 or a leftward one past 50 calls the hold off without closing it, so
    // moving back revives it; otherwise home is lit, or the number option when dx passes 28.
    // Example: dx 30, dy 10 lights the digit.
    if (std::abs(dy) > 70 || dx < -50) {
        setHoldCalledOff(true);
        return;
    }
    int lit = holds_.hold->home;
    if (dx > 28) {
        const auto& options = holds_.hold->options;
        auto digit = std::find_if(options.begin(), options.end(),
                                  [](const KeyHold::Option& o) { return o.kind == KeyHold::Option::Kind::number; });
        if (digit != options.end()) lit = static_cast<int>(digit - options.begin());
    }
    KeyHold moved = *holds_.hold;
    moved.lit = lit;
    setHold(std::move(moved));
    setHoldCalledOff(false);
}

KeyboardModel::HoldOutcome KeyboardModel::releaseHold(const Key& key) {
    if (!holds_.hold || !key.is(Key::Kind::charKey) || key.text() != holds_.hold->key) return HoldOutcome::nothing();
    std::optional<KeyHold::Option> chosen;
    // The choice is read before cancelHold clears the popup; a called-off hold or a lit index
    // outside the options chooses nothing.
    if (!holds_.holdCalledOff && holds_.hold->lit >= 0 &&
        static_cast<std::size_t>(holds_.hold->lit) < holds_.hold->options.size())
        chosen = holds_.hold->options[static_cast<std::size_t>(holds_.hold->lit)];
    cancelHold();
    // The key leaves the down list here so the following key-up and roll-over will not type it
    // again.
    std::erase_if(keys_.down, [&](const Down& d) { return d.key == key; });
    setLastCorrection(std::nullopt);
    if (!chosen) {
        endSyllable();
        return HoldOutcome::nothing();
    }
    switch (chosen->kind) {
    case KeyHold::Option::Kind::base: {
        // t is taken before commit, whose typedTail can turn a one-time shift off.
        const std::string t = typed(key.text());
        commit(key);
        return HoldOutcome::typed(t);
    }
    case KeyHold::Option::Kind::text:
        insert(chosen->value, key);
        return HoldOutcome::typed(chosen->value);
    case KeyHold::Option::Kind::skill: {
        endSyllable();
        // The callback gets the layout's skill letter, or the key text when none maps; nothing is
        // typed.
        const std::string letter = skillLetter(key.text()).value_or(key.text());
        if (holds_.onRunKey) holds_.onRunKey(letter);
        return HoldOutcome::ranSkill();
    }
    case KeyHold::Option::Kind::number:
        break;
    }
    // A digit is written straight to the pen, bypassing commit's Hangul and letter-edit routes,
    // and edits counts the change.
    const std::string& digit = chosen->value;
    syncField();
    endSyllable();
    crossoverLeaves(digit);
    if (field_.pen) field_.pen->insertText(digit);
    track(digit, false);
    setEdits(typing_.edits + 1);
    return HoldOutcome::typed(digit);
}

KeyboardModel::HoldOutcome KeyboardModel::rollHold(const Key& key) {
    // When the next key goes down while a skill option is lit, the held key types its plain text
    // instead of running the skill; any other state is a normal release.
    if (holds_.hold && !holds_.holdCalledOff && key.is(Key::Kind::charKey) && key.text() == holds_.hold->key &&
        holds_.hold->lit >= 0 && static_cast<std::size_t>(holds_.hold->lit) < holds_.hold->options.size() &&
        holds_.hold->options[static_cast<std::size_t>(holds_.hold->lit)].kind == KeyHold::Option::Kind::skill) {
        cancelHold();
        setLastCorrection(std::nullopt);
        // The key is typed here; the next key's roll-over and this key's
        // release must not type it again.
        for (auto& entry : keys_.down)
            if (entry.key == key) entry.committed = true;
        const std::string t = typed(key.text());
        commit(key);
        return HoldOutcome::typed(t);
    }
    return releaseHold(key);
}

KeyboardModel::HoldOutcome KeyboardModel::releaseHold(const KeyPress& press) {
    const Pressing pressing(*this, press.touch);
    return releaseHold(press.key);
}

KeyboardModel::HoldOutcome KeyboardModel::rollHold(const KeyPress& press) {
    const Pressing pressing(*this, press.touch);
    return rollHold(press.key);
}

void KeyboardModel::cancelHold() {
    setHold(std::nullopt);
    if (holds_.holdCalledOff) setHoldCalledOff(false);
}

KeyboardModel::HeldChoice KeyboardModel::heldChoice() const {
    // With no popup open the answer is skill; an out-of-range lit and the base and text options
    // count as alternate.
    if (!holds_.hold) return HeldChoice::skill;
    if (holds_.holdCalledOff) return HeldChoice::cancel;
    if (holds_.hold->lit < 0 || static_cast<std::size_t>(holds_.hold->lit) >= holds_.hold->options.size())
        return HeldChoice::alternate;
    switch (holds_.hold->options[static_cast<std::size_t>(holds_.hold->lit)].kind) {
    case KeyHold::Option::Kind::skill:
        return HeldChoice::skill;
    case KeyHold::Option::Kind::number:
        return HeldChoice::number;
    case KeyHold::Option::Kind::base:
    case KeyHold::Option::Kind::text:
        break;
    }
    return HeldChoice::alternate;
}

// The fixed row gives one digit per letter in either case: "q" is "1", "o" is "9" and "p" wraps to
// "0". Text longer than one byte or outside the row gives nothing.
std::optional<std::string> KeyboardModel::number(const std::string& text) {
    static constexpr std::string_view row = "qwertyuiop";
    const std::string lower = platform::lowercased(text);
    if (lower.size() != 1) return std::nullopt;
    const auto at = row.find(lower[0]);
    if (at == std::string_view::npos) return std::nullopt;
    return std::to_string((at + 1) % 10);
}

// Returns the first character key on the letters page whose skill letter equals running.
std::optional<Key> KeyboardModel::key(const std::string& running) const {
    const auto& letters = lang_.layout->skillLetters();
    for (const auto& row : lang_.layout->letters().rows) {
        for (const Key& each : row.keys) {
            if (!each.is(Key::Kind::charKey)) continue;
            if (auto found = letters.find(each.text()); found != letters.end() && found->second == running) return each;
        }
    }
    return std::nullopt;
}

std::optional<std::string> KeyboardModel::keycap(const std::string& running) const {
    const auto found = key(running);
    if (!found || !found->is(Key::Kind::charKey)) return std::nullopt;
    const KeyCap* cap = lang_.layout->letters().cap(found->text());
    // The cap's plain label, or the key text when the letters page has no cap for it, is
    // uppercased; only its first scalar is tested for a mark category.
    std::string text = platform::uppercased(cap ? cap->plainLabel : found->text());
    const std::u32string scalars = platform::toUtf32(text);
    if (!scalars.empty()) {
        const auto category = u_charType(static_cast<UChar32>(scalars.front()));
        // A leading mark needs a base to sit on.
        if (category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK)
            text = "\u25CC" + text;
    }
    return text;
}

}  // namespace velmoran
