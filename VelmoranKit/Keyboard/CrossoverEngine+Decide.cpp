// Deciding a weighed word: the words the engine never touches (names,
// crossings the user refused, words the user writes as typed), the mode the
// policy may use, and the words glued to a number or to the word before.
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran {

namespace {

using Decision = CrossoverPolicy::Decision;

// True only when uppercasing leaves the character unchanged and lowercasing changes it, so digits,
// punctuation and letters of scripts without case never count as upper.
bool isUpperCharacter(std::string_view character) {
    return platform::uppercased(character) == character && platform::lowercased(character) != character;
}

}  // namespace

// The engine's own put-back set is always consulted, while the memory's kept set counts only when
// learning is on.
bool CrossoverEngine::isPutBack(std::uint32_t number) const {
    return putBack_.all.contains(number) || (learns && memory.kept.all.contains(number));
}

// The number under which a refused crossing of this lowercased text between the two languages is
// stored; gluedWord and stood test it with isPutBack.
std::uint32_t CrossoverEngine::refusal(const std::string& typed, const KeyboardLanguage& from,
                                       const KeyboardLanguage& to) const {
    return secret.number(typed, CrossoverMemory::pairKey(from, to));
}

// The vetoes run in order: a run that was left or not alone, a missing tongue or verdict, a name,
// a refused crossing, and a word the user often writes as typed each leave the word before the
// policy is asked at all.
Decision CrossoverEngine::decide(const CrossoverVerdict& verdict, const KeyboardLanguage& on) const {
    if (run.left || !run.alone) return Decision::leave();
    const CrossoverTongue* current = tongue(on);
    const auto* first = verdict.first();
    if (!current || !first) return Decision::leave();
    // Glued words take their own path before the name and refusal checks below; gluedWord tests
    // its own refusal.
    if (run.afterNumber || run.glued) return gluedWord(verdict, *current, on);
    const std::string typed = platform::lowercased(run.text);
    // A whole word is left only on an exact name, but a word in progress of three or more
    // characters is left as soon as any name begins with it.
    if (verdict.whole) {
        if (names.contains(typed)) return Decision::leave();
    } else if (platform::characterCount(typed) >= 3) {
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(typed); }))
            return Decision::leave();
    }
    const auto pairKey = CrossoverMemory::pairKey(on, first->language);
    float surer = 0;
    if (learns)
        if (const auto at = memory.pairs.find(pairKey); at != memory.pairs.end()) surer = at->second.surer;
    // Hashing every prefix is skipped when nothing was ever put back.
    if (!putBack_.all.empty() || (learns && !memory.kept.all.empty())) {
        if (verdict.whole) {
            if (isPutBack(secret.number(typed, pairKey))) return Decision::leave();
        } else {
            const auto characters = platform::characters(typed);
            std::string prefix;
            for (std::size_t i = 0; i < characters.size(); ++i) {
                prefix += characters[i];
                // Every prefix of two or more characters is tested, so "abcd" checks "ab", "abc"
                // and "abcd"; for a one-character word min(2, 1) is 1 and the character itself is
                // tested.
                if (i + 1 < std::min<std::size_t>(2, characters.size())) continue;
                if (isPutBack(secret.number(prefix, pairKey))) return Decision::leave();
            }
        }
    }
    if (learns) {
        const int t = memory.times(
            secret.number(CrossoverTongue::canonical(run.text, on, current->hasSigns), on.code), on);
        // Once the typed word was written three or more times, it stays unless the meant word was
        // written at least as often in its own language; with no tongue for that language it is
        // not left on this test.
        if (t >= 3) {
            if (const CrossoverTongue* there = tongue(first->language)) {
                const int m = memory.times(
                    secret.number(CrossoverTongue::canonical(first->text, first->language, there->hasSigns),
                                  first->language.code),
                    first->language);
                if (m < t) return Decision::leave();
            }
        }
    }
    LanguageSwitching use = mode;
    if (use == LanguageSwitching::automatic) {
        // Slips only matter here: a slipped reading in the same script, or any slipped reading
        // when fixesAtOnce exists and answers false, turns an automatic change into an offer.
        bool mendedNear = false;
        if (first->slips >= 1) {
            const CrossoverTongue* there = tongue(first->language);
            mendedNear = (there && there->script() == current->script()) || (fixesAtOnce && !fixesAtOnce());
        }
        // Keeping as typed, this run having been kept as typed, or any earlier choice in belief
        // each lower automatic to offer as well.
        if (keepsAsTyped || run.asTyped || belief.chosen > 0 || mendedNear) use = LanguageSwitching::offer;
    }
    const auto decision =
        CrossoverPolicy::decide(verdict, verdict.whole, use, surer, *current, run.presses, run.text, lookup());
    // A slip of a word of the typed language (tjen for then) is likelier
    // than a rare reading on the other keys (서두) or one that is a slip
    // itself: that reading is at most offered. A common word read exactly
    // (skan: 나무) is still made.
    if (decision.kind == Decision::Kind::change) {
        const auto& meant = *decision.meant;
        const CrossoverTongue* there = tongue(meant.language);
        // Common means read with no slips and found in the meant tongue's word list.
        const bool common = meant.slips == 0 && there && inList(meant.text, *there);
        if (!common && slipOf(run.text, on)) {
            auto offered = CrossoverPolicy::decide(verdict, verdict.whole, LanguageSwitching::offer, surer, *current,
                                                   run.presses, run.text, lookup());
            // The slip flag is set only when the second decision really offers, not when it
            // leaves.
            offered.slip = offered.kind == Decision::Kind::offer;
            return offered;
        }
    }
    return decision;
}

bool CrossoverEngine::slipOf(const std::string& typed, const KeyboardLanguage& on) const {
    // Without a correction hook, or when it corrects nothing, the typed text is not a slip.
    if (!fixes) return false;
    const auto spelt = fixes(typed, on);
    if (!spelt) return false;
    // A name the correction reaches (cnfdus: Cnidus) is a far rarer word than
    // a reading that stands on the other keys.
    const auto capital = [](std::string_view text) { return isUpperCharacter(platform::prefixCharacters(text, 1)); };
    // Only a correction that gains a capital the typed text lacked is refused as a slip.
    return !capital(*spelt) || capital(typed);
}

Decision CrossoverEngine::gluedWord(const CrossoverVerdict& verdict, const CrossoverTongue& current,
                                    const KeyboardLanguage& on) const {
    // Glued words are judged only as whole words and never when switching is off.
    if (mode == LanguageSwitching::off || !verdict.whole) return Decision::leave();
    const bool offerOnly = mode == LanguageSwitching::offer || keepsAsTyped || run.asTyped || belief.chosen > 0;
    const std::string typed = platform::lowercased(run.text);
    if (run.afterNumber) {
        for (const auto& m : verdict.meant) {
            // After a number, only Korean readings with distance below 9 are tried, and never when
            // the typed text is itself a unit; a distance of NaN fails the test and is skipped.
            if (m.language.code != "ko" || CrossoverAround::units().contains(typed) || !(m.reading.distance < 9))
                continue;
            for (const auto& counter : CrossoverAround::counters()) {
                // A reading matches a counter exactly or as that counter followed by one of the
                // allowed endings; the first match decides.
                const bool matches =
                    m.text == counter || (m.text.starts_with(counter) &&
                                          CrossoverAround::afterCounters().contains(m.text.substr(counter.size())));
                if (!matches) continue;
                if (isPutBack(refusal(typed, on, m.language))) return Decision::leave();
                return offerOnly ? Decision::offer(m) : Decision::change(m);
            }
        }
    }
    const auto& first = *verdict.first();
    if (!CrossoverPolicy::gluedWord(first, typed, verdict.here, run.presses, current)) return Decision::leave();
    if (isPutBack(refusal(typed, on, first.language))) return Decision::leave();
    if (offerOnly) return Decision::offer(first);
    // The base margin of 4 grows by what the memory learnt for this pair, so a change needs
    // stronger evidence than the offer that follows otherwise.
    float margin = 4;
    if (learns)
        if (const auto at = memory.pairs.find(CrossoverMemory::pairKey(on, first.language)); at != memory.pairs.end())
            margin += at->second.surer;
    if (CrossoverAround::glued().contains(first.text) && first.slips == 0 &&
        first.odds - first.prior - first.own >= margin)
        return Decision::change(first);
    return Decision::offer(first);
}

std::optional<CrossoverChange> CrossoverEngine::gluedEnd(const KeyboardLanguage& on) {
    // Korean typed on its own layout, or any run already settled, never gets a glued ending.
    if (mode == LanguageSwitching::off || on.code == "ko" || run.left || !run.alone || run.crossed || run.asTyped)
        return std::nullopt;
    const CrossoverTongue* current = tongue(on);
    const KeyboardLanguage korean = KeyboardLanguage::korean();
    const CrossoverTongue* ko = tongue(korean);
    if (!current || !ko || current->script() == ko->script()) return std::nullopt;
    const std::size_t n = run.presses.size();
    // The split below pairs presses with characters one to one, so it needs at least four presses,
    // all letters, and exactly one character per press.
    if (n < 4 || std::any_of(run.presses.begin(), run.presses.end(),
                             [](const CrossoverPress& p) { return p.kind != CrossoverPress::Kind::letter; }))
        return std::nullopt;
    const auto characters = platform::characters(run.text);
    if (characters.size() != n) return std::nullopt;
    for (const auto c : characters) {
        const auto scalars = platform::toUtf32(c);
        // An empty scalar list or a first scalar that is not alphabetic stops the search.
        if (scalars.empty() || !u_isalpha(static_cast<UChar32>(scalars.front()))) return std::nullopt;
    }
    const std::string lower = platform::lowercased(run.text);
    // A word the host dictionary or the tongue's word list already knows is not split.
    if (knows_ && knows_(lower, on, true) == true) return std::nullopt;
    if (current->words && current->words->share(CrossoverTongue::canonical(run.text, on, current->hasSigns)) > 0)
        return std::nullopt;
    const auto knowledge = knowing();
    // Tails run from the longest to two letters: n = 5 tries k = 3 then 2, and n = 12 tries 6 down
    // to 2. Since n is at least 4, the first k is at least 2.
    for (std::size_t k = std::min<std::size_t>(n, 8) - 2; k >= 2; --k) {
        std::string head, tail;
        // The head takes the first n − k characters and the tail the last k.
        for (std::size_t i = 0; i < n; ++i) (i < n - k ? head : tail) += characters[i];
        const std::vector<CrossoverPress> last(run.presses.end() - static_cast<std::ptrdiff_t>(k), run.presses.end());
        // Only the tail's own presses are weighed, against Korean alone.
        const auto verdict = CrossoverScorer::weigh(last, tail, *current, {{ko, 0}}, false, true, knowledge);
        const CrossoverVerdict::Meant* reading = nullptr;
        for (const auto& m : verdict.meant)
            if (m.language == korean) {
                reading = &m;
                break;
            }
        if (!reading || !CrossoverAround::glued().contains(reading->text) || reading->slips != 0) continue;
        const float evidence = reading->odds - reading->prior - reading->own;
        // Evidence below 0.5, or NaN, rejects this split.
        if (!(evidence >= 0.5f)) continue;
        const std::string headLower = platform::lowercased(head);
        const auto headCharacters = platform::characters(head);
        // A head counts as name-like when it is a known name or has an uppercase character after
        // its first.
        bool nameLike = names.contains(headLower);
        for (std::size_t i = 1; i < headCharacters.size() && !nameLike; ++i)
            nameLike = isUpperCharacter(headCharacters[i]);
        const bool known = (knows_ && knows_(headLower, on, true) == true) ||
                           (current->words &&
                            current->words->share(CrossoverTongue::canonical(head, on, current->hasSigns)) > 0);
        const bool unit = run.afterNumber && CrossoverAround::units().contains(headLower);
        // A head of three or more characters needs to be known, a unit after a number, or
        // name-like; shorter heads pass only as units.
        const bool accepted = headCharacters.size() >= 3 ? (known || unit || nameLike) : unit;
        if (!accepted) continue;
        // A slip of a word of this language reads just as well as a known
        // head with a particle after it (thansk: than + 나): the word its
        // correction spells is the likelier meaning, and half of it in
        // another script is never what was meant.
        if (slipOf(run.text, on)) return std::nullopt;
        CrossoverChange change;
        change.typed = run.text;
        // The change covers the whole run, with the head kept as typed and the Korean tail
        // appended.
        change.meant = head + reading->text;
        change.lastTyped = run.text;
        change.lastMeant = change.meant;
        change.from = on;
        change.to = korean;
        change.whole = true;
        change.evidence = evidence;
        return change;
    }
    return std::nullopt;
}

}  // namespace velmoran
