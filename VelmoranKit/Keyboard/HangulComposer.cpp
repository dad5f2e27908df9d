/*
 * Assembles keyed jamo into precomposed syllables and reports each keystroke as an Edit of
 * characters to delete and text to insert. The composer keeps a short stack of Syllable states in
 * steps_, with count_ of them live, and the top of the stack is the syllable being built. input
 * expands a character into keyed jamo with Hangul::keys and feeds each to addVowel or
 * addConsonant. These either grow the top with append or flush it into the output and begin again
 * with start, while backspace simply pops one state. marked then diffs the previous composition
 * against the flushed text plus the new composition with Edit::replacing.
 */
#include "VelmoranKit/Keyboard/HangulComposer.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {
namespace {

// Encodes one scalar as UTF-8. For example, U+AC04 (간) becomes 0xEA 0xB0 0x84.
void appendScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Scalars that are always a character of their own, whatever stands beside
// them: printable ASCII, compatibility jamo and precomposed syllables (which
// join only conjoining jamo, never each other or compatibility jamo).
bool standsAlone(char32_t c) {
    // The jamo range U+3131..U+318E is wider than the U+3131..U+3163 that Hangul keys produce.
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x3131 && c <= 0x318E) ||
           (c >= 0xAC00 && c <= 0xD7A3);
}

// Byte offsets where the scalars of a text start (plus its end) when every
// scalar stands alone, so that scalars and characters agree; false otherwise.
// Composition texts are a few syllables long, so a small fixed buffer serves
// the key path; anything longer takes the general road.
struct Scalars {
    // Holds 24 slots. Because one slot is kept for the end offset, at most 23 scalars take the
    // fast path.
    std::array<std::size_t, 24> starts{};
    std::size_t count = 0;  // scalars; starts[count] is the end
};

bool simpleScalars(std::string_view text, Scalars& out) {
    std::size_t i = 0;
    out.count = 0;
    while (i < text.size()) {
        // Fails once the 23rd scalar has been stored and more text remains, leaving room for
        // starts[count] as the end.
        if (out.count + 1 >= out.starts.size()) return false;
        out.starts[out.count] = i;
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c;
        std::size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xF0) == 0xE0) {
            if (i + 3 > text.size()) return false;
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
            c = (char32_t(b & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F);
            n = 3;
        } else {
            return false;  // no simple scalar takes two or four bytes
        }
        // Any other scalar, such as a control byte or one that may join its neighbour, sends both
        // texts to the general path.
        if (!standsAlone(c)) return false;
        i += n;
        ++out.count;
    }
    out.starts[out.count] = i;
    return true;
}

}  // namespace

// --- Syllable ----------------------------------------------------------------

std::string HangulComposer::Syllable::text() const {
    std::string out;
    // For example, {ㄱ, ㅏ, ㄴ} gives 간. {none, ㅏ, none} cannot compose, so it falls through and
    // gives "ㅏ".
    if (initial && medial)
        if (auto s = Hangul::syllable(*initial, *medial, final)) {
            appendScalar(out, *s);
            return out;
        }
    if (initial) appendScalar(out, *initial);
    if (medial) appendScalar(out, *medial);
    if (final) appendScalar(out, *final);
    return out;
}

// --- Edit --------------------------------------------------------------------

HangulComposer::Edit HangulComposer::Edit::replacing(std::string_view oldText,
                                                     std::string_view newText) {
    Scalars a;
    Scalars b;
    // On the fast path each scalar is one character. A shared scalar prefix is therefore a shared
    // character prefix, and no segmentation is needed.
    if (simpleScalars(oldText, a) && simpleScalars(newText, b)) {
        std::size_t i = 0;
        const std::size_t limit = std::min(a.count, b.count);
        while (i < limit) {
            const auto ao = oldText.substr(a.starts[i], a.starts[i + 1] - a.starts[i]);
            const auto bo = newText.substr(b.starts[i], b.starts[i + 1] - b.starts[i]);
            if (ao != bo) break;
            ++i;
        }
        // Deletes the old scalars past the shared prefix and inserts the rest of the new text. For
        // example, old "간" and new "가나" share nothing, giving delete 1 and insert "가나".
        // b.starts[i] is valid because i ≤ b.count.
        return Edit(a.count - i, std::string(newText.substr(b.starts[i])));
    }
    // This path compares the characters of the platform's segmentation and sums the bytes of the
    // shared prefix in newText.
    const auto oldChars = platform::characters(oldText);
    const auto newChars = platform::characters(newText);
    std::size_t i = 0;
    std::size_t bytes = 0;
    while (i < oldChars.size() && i < newChars.size() && oldChars[i] == newChars[i]) {
        bytes += newChars[i].size();
        ++i;
    }
    return Edit(oldChars.size() - i, std::string(newText.substr(bytes)));
}

std::optional<std::string> HangulComposer::Edit::replacing() const {
    // composing is set only by marked, so an Edit built directly does not know its composition.
    if (!composing) return std::nullopt;
    const std::size_t had = platform::characterCount(was);
    if (had < deleteCount) return std::nullopt;
    // For example, was "간", deleteCount 1 and insert "가나" give "가나". An edit that would delete
    // more characters than was holds gives nothing.
    std::string out(platform::prefixCharacters(was, had - deleteCount));
    out += insert;
    return out;
}

void HangulComposer::Edit::apply(TextTarget& target) const { target.compose(*this); }

void HangulComposer::Edit::write(TextTarget& target) const {
    // deleteCount counts characters, so the edit issues one deleteBackward per character and then
    // a single insert.
    for (std::size_t i = 0; i < deleteCount; ++i) target.deleteBackward();
    if (!insert.empty()) target.insertText(insert);
}

// --- composer ----------------------------------------------------------------

bool operator==(const HangulComposer& a, const HangulComposer& b) {
    // Only the live steps are compared, so stale slots past count_ never affect equality.
    return std::ranges::equal(a.steps(), b.steps());
}

std::string HangulComposer::composing() const {
    return count_ == 0 ? std::string() : current().text();
}

bool HangulComposer::wantsVowel() const {
    return count_ > 0 && current().initial && !current().medial;
}

HangulComposer::Shape HangulComposer::shape() const {
    // The final is checked first. The composer adds a final only when an initial and a medial are
    // present, so a closed syllable always has both.
    if (count_ == 0) return ShapeEmpty{};
    const Syllable& s = current();
    if (s.final) return ShapeClosed{*s.final};
    if (s.initial && s.medial) return ShapeOpen{*s.medial};
    if (s.medial) return ShapeVowel{*s.medial};
    if (s.initial) return ShapeInitial{*s.initial};
    return ShapeEmpty{};
}

void HangulComposer::start(const Syllable& s) {
    // Overwrites the stack. The states of the previous syllable are dropped, and backspace cannot
    // reach text that has already been flushed.
    steps_[0] = s;
    count_ = 1;
}

void HangulComposer::append(const Syllable& s) {
    // Five states are the most one syllable passes through; should a future
    // table ever exceed that, the oldest state is what backspace needs least.
    if (count_ == maxSteps) {
        // Shifts every state down by one, dropping the oldest, so that count_ never exceeds
        // maxSteps.
        std::move(steps_.begin() + 1, steps_.end(), steps_.begin());
        --count_;
    }
    steps_[count_++] = s;
}

void HangulComposer::addVowel(char32_t v, std::string& out) {
    // A vowel typed with nothing composing stands as a syllable with a medial only.
    if (count_ == 0) {
        start({std::nullopt, v, std::nullopt});
        return;
    }
    const Syllable cur = current();
    if (cur.final) {
        // The final moves on to start the next syllable; of a double final
        // only its second part moves.
        const char32_t f = *cur.final;
        // For example, 각 + ㅏ keeps 가 and moves ㄱ, giving 가가. 갃 + ㅏ keeps 각 and moves ㅅ, giving 각사.
        char32_t moved = f;
        Syllable kept{cur.initial, cur.medial, std::nullopt};
        for (const auto& p : Hangul::finalParts)
            if (p.whole == f) {
                kept.final = p.first;
                moved = p.second;
                break;
            }
        out += kept.text();
        // Pushes the moved consonant alone before the syllable with its vowel, so one backspace
        // returns to that consonant.
        start({moved, std::nullopt, std::nullopt});
        append({moved, v, std::nullopt});
        return;
    }
    if (cur.medial) {
        // This also joins onto a lone vowel, so ㅗ then ㅏ gives ㅘ. Otherwise the syllable is
        // flushed: 가 + ㅓ writes 가 and starts ㅓ.
        if (auto w = Hangul::compoundVowel(*cur.medial, v)) {
            append({cur.initial, *w, std::nullopt});
        } else {
            out += cur.text();
            start({std::nullopt, v, std::nullopt});
        }
        return;
    }
    // Only an initial: the vowel completes an open syllable.
    append({cur.initial, v, std::nullopt});
}

void HangulComposer::addConsonant(char32_t c, std::string& out) {
    if (count_ == 0) {
        start({c, std::nullopt, std::nullopt});
        return;
    }
    const Syllable cur = current();
    if (cur.final) {
        // For example, 갈 + ㄱ gives 갉. A pair with no double final falls through and flushes the
        // syllable.
        if (auto d = Hangul::doubleFinal(*cur.final, c)) {
            append({cur.initial, cur.medial, *d});
            return;
        }
    } else if (cur.initial && cur.medial && Hangul::finalIndex(c)) {
        append({cur.initial, cur.medial, c});
        return;
    }
    // Reached for a lone initial or lone vowel, for a closed syllable with no double, and for a
    // consonant that cannot be a final. For example, ㄱ + ㄴ writes ㄱ and starts ㄴ.
    out += cur.text();
    start({c, std::nullopt, std::nullopt});
}

HangulComposer::Edit HangulComposer::marked(std::string_view was, std::string_view text) {
    Edit e = Edit::replacing(was, text);
    e.was = std::string(was);
    // Called after the state change, so this records the composition that follows the edit.
    e.composing = composing();
    return e;
}

HangulComposer::Edit HangulComposer::input(std::string_view character) {
    // Captured before any state changes. The resulting Edit replaces exactly this text.
    const std::string was = composing();
    std::string out;
    const auto pieces = Hangul::keys(character);
    if (!pieces) {
        // A character that no key types ends the composition. The character passes through after
        // the old composition, which stays as written.
        out = was;
        out += character;
        count_ = 0;
    } else {
        // A compound given in one piece yields two jamo, for example ㅘ as ㅗ then ㅏ, and they are
        // fed in order.
        for (char32_t piece : *pieces) {
            if (Hangul::isVowel(piece))
                addVowel(piece, out);
            else
                addConsonant(piece, out);
        }
    }
    // The output is the text flushed by the steps followed by whatever is still composing.
    out += composing();
    return marked(was, out);
}

HangulComposer::Edit HangulComposer::input(char32_t jamo) {
    std::string text;
    // Encoded to UTF-8 so that a scalar takes the same path as typed text.
    appendScalar(text, jamo);
    return input(std::string_view(text));
}

std::optional<HangulComposer::Edit> HangulComposer::backspace() {
    if (count_ == 0) return std::nullopt;
    const std::string was = composing();
    // Pops one state. For example, the steps ㄱ, 가, 간 go back to 가.
    --count_;
    return marked(was, composing());
}

}  // namespace velmoran
