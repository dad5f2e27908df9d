// Words that change language part-way, as a Latin word with a Korean
// particle typed on one layout: the seam search cuts the presses in two,
// keeps one side as typed and reads the other on the other layout.
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverRuns.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran {

namespace {

using PressKind = CrossoverPress::Kind;

// Counts the characters Hangul::syllableIndex gives an index for.
std::size_t syllables(std::string_view text) {
    std::size_t n = 0;
    for (const auto c : platform::characters(text))
        if (Hangul::syllableIndex(c)) ++n;
    return n;
}

// A single scalar is judged by ICU; a longer character counts as upper when uppercasing leaves it
// unchanged and lowercasing does not.
bool upper(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    if (scalars.size() == 1 && u_isupper(static_cast<UChar32>(scalars.front()))) return true;
    return platform::uppercased(character) == character && platform::lowercased(character) != character;
}

bool startsWithLetter(std::string_view text) {
    // Only the first scalar of the first character is tested; empty text is not a letter.
    const auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    return !scalars.empty() && u_isalpha(static_cast<UChar32>(scalars.front()));
}

float endingShare(const CrossoverTongue& on, std::string_view text) {
    // Canonicalised as Korean without signs whatever the tongue; 0 when it has no endings table.
    return on.endings ? on.endings->share(CrossoverTongue::canonical(text, KeyboardLanguage::korean(), false)) : 0.0f;
}

}  // namespace

// True when the Korean keystrokes of some glued particle are a prefix of the text's keystrokes; a
// particle with no strokes never matches.
bool CrossoverEngine::startsParticle(const std::string& text) {
    const auto strokes = CrossoverTongue::strokes(text, KeyboardLanguage::korean(), false);
    for (const auto& particle : CrossoverAround::glued()) {
        const auto head = CrossoverTongue::strokes(particle, KeyboardLanguage::korean(), false);
        if (!head.empty() && head.size() <= strokes.size() && std::equal(head.begin(), head.end(), strokes.begin()))
            return true;
    }
    return false;
}

bool CrossoverEngine::inList(const std::string& text, const CrossoverTongue& tongue) {
    if (!tongue.words) return false;
    return tongue.words->share(CrossoverTongue::canonical(text, tongue.language, tongue.hasSigns)) > 0;
}

std::optional<CrossoverSplit> CrossoverEngine::split(const KeyboardLanguage& on, bool whole) {
    auto found = splitOf(run, on, whole);
    if (!found) return found;
    // A slip of a word of the typed language whose keys happen to read as
    // Korean on one side (thansk: th + 무나) is that word mistyped, not a
    // switch of language: never offered half in another script. So is a word
    // with a letter left out (ausing: 면 + ing), which correction leaves as
    // typed because it cannot tell which word was meant.
    if (slipOf(run.text, on) || lacksALetter(run.text, *tongue(on))) return std::nullopt;
    return found;
}

// Inserts each key letter at every position, the end included, and asks the host dictionary; the
// first confirmed whole word returns true. A six-character word gives seven positions, so n key
// letters cost up to 7n lookups. Korean, a missing dictionary or an untrusted one answer false.
bool CrossoverEngine::lacksALetter(const std::string& typed, const CrossoverTongue& t) {
    // Korean keys compose syllables: a key left out is no character left
    // out, and the Korean word table's correction already weighs it.
    if (t.language.code == "ko" || !knows_ || !trusts(t.language)) return false;
    const std::string lower = platform::lowercased(typed);
    const auto characters = platform::characters(lower);
    for (const auto& letter : keyLetters(t))
        for (std::size_t at = 0; at <= characters.size(); ++at) {
            std::string candidate;
            for (std::size_t i = 0; i < characters.size(); ++i) {
                if (i == at) candidate += letter;
                candidate += characters[i];
            }
            if (at == characters.size()) candidate += letter;
            if (knows_(candidate, t.language, true) == true) return true;
        }
    return false;
}

std::optional<CrossoverSplit> CrossoverEngine::splitOf(const CrossoverRun& typedRun, const KeyboardLanguage& on,
                                                        bool whole) {
    // No split for a run already crossed, glued, after a number, not alone, left without doubt, or
    // in a closed field or with switching off.
    if (mode == LanguageSwitching::off || field == CrossoverField::closed || typedRun.presses.empty() || !typedRun.alone ||
        typedRun.crossed || (typedRun.left && !typedRun.doubted) || typedRun.afterNumber || typedRun.glued)
        return std::nullopt;
    const CrossoverTongue* here = tongue(on);
    if (!here) return std::nullopt;
    // The other side is the first keyboard of a different script where one of the two is Korean;
    // two non-Korean scripts are never split.
    const CrossoverTongue* theirs = nullptr;
    for (const auto& k : keys_) {
        const CrossoverTongue* t = tongue(k.language);
        if (!t || k.language.code == on.code || t->script() == here->script()) continue;
        if (on.code != "ko" && k.language.code != "ko") continue;
        theirs = t;
        break;
    }
    if (!theirs) return std::nullopt;

    // Each letter closes a group with the shifts pending before it; a delete drops the last group.
    // Shift, a, b, delete, c give groups [shift a] and [c]; trailing shifts are dropped. A delete
    // with no group or any mark gives up.
    std::vector<std::vector<CrossoverPress>> groups;
    std::vector<CrossoverPress> pending;
    for (const auto& press : typedRun.presses) {
        switch (press.kind) {
            case PressKind::letter:
                pending.push_back(press);
                groups.push_back(std::move(pending));
                pending.clear();
                break;
            case PressKind::shift: pending.push_back(press); break;
            case PressKind::deleteKey:
                if (groups.empty()) return std::nullopt;
                groups.pop_back();
                pending.clear();
                break;
            case PressKind::mark: return std::nullopt;
        }
    }
    const std::size_t letters = groups.size();
    // Only runs of 4 to 32 letters are searched.
    if (letters < 4 || letters > 32) return std::nullopt;
    std::vector<CrossoverReading::Step> steps;
    for (const auto& group : groups) {
        // The letter press ends each group; its key must be a letter place of the current layout,
        // and its shift and alternate become the step.
        const auto& press = group.back();
        int index = -1;
        for (std::size_t i = 0; i < here->places.size(); ++i)
            if (here->places[i].kind == CrossoverTongue::Place::Kind::letter && here->places[i].id == press.key) {
                index = static_cast<int>(i);
                break;
            }
        if (index < 0) return std::nullopt;
        steps.push_back({index, press.shift != CrossoverPress::Shift::off, press.alternate});
    }
    // The steps must replay to exactly the run's text on this layout, or the presses do not
    // account for it and no split is tried.
    if (CrossoverDecoder::type(steps, *here) != typedRun.text) return std::nullopt;
    const std::string lower = platform::lowercased(typedRun.text);
    if (names.contains(lower)) return std::nullopt;
    // A known name, or a word put back for this pair unless the run is doubted, is not split.
    if (!typedRun.doubted && isPutBack(secret.number(lower, CrossoverMemory::pairKey(on, theirs->language))))
        return std::nullopt;
    const auto knowledge = knowing().pair(on, theirs->language);
    const auto pressesOf = [&](std::size_t from, std::size_t to) {
        std::vector<CrossoverPress> out;
        // Presses are copied whole groups at a time, so each letter keeps its shifts when read on
        // the other layout.
        for (std::size_t i = from; i < to; ++i) out.insert(out.end(), groups[i].begin(), groups[i].end());
        return out;
    };
    const auto typeOf = [&](std::size_t from, std::size_t to) {
        return CrossoverDecoder::type({steps.begin() + static_cast<std::ptrdiff_t>(from),
                                       steps.begin() + static_cast<std::ptrdiff_t>(to)},
                                      *here);
    };
    std::optional<CrossoverSplit> best;
    const auto consider = [&](const std::optional<Part>& p, std::size_t at, bool headIsOther, const std::string& head,
                              const std::string& tail) {
        // Only strictly greater evidence replaces the best, so on a tie the earlier seam wins.
        if (!p || (best && !(p->evidence > best->evidence))) return;
        CrossoverSplit s;
        s.typed = typedRun.text;
        // With the head read on the other keys the tail stands as typed and to is the current
        // language; otherwise the tail is read on the other keys and to is theirs.
        s.meant = headIsOther ? p->text + tail : head + p->text;
        s.from = on;
        s.to = headIsOther ? on : theirs->language;
        s.at = static_cast<int>(at);
        s.headIsOther = headIsOther;
        s.stands = headIsOther ? tail : head;
        s.evidence = p->evidence;
        s.strong = p->strong && whole;
        best = std::move(s);
    };
    // Every seam leaves at least two letters each side: five letters try seams 2 and 3.
    for (std::size_t at = 2; at + 2 <= letters; ++at) {
        const std::string head = typeOf(0, at), tail = typeOf(at, letters);
        // First the head is kept and the tail read on the other keys, then the reverse.
        consider(part(head, true, tail, whole, pressesOf(at, letters), *here, *theirs, knowledge), at, false, head,
                 tail);
        consider(part(tail, whole, head, true, pressesOf(0, at), *here, *theirs, knowledge), at, true, head, tail);
    }
    // A split is dropped when the whole typed text is a word of the current language.
    if (best && word(typedRun.text, *here, whole)) return std::nullopt;
    return best;
}

// Reruns the search on a copy of the run holding the given text and no crossing, never whole, and
// accepts only splits whose head is read on the other keys.
std::optional<CrossoverSplit> CrossoverEngine::splitBack(const std::string& typed, const KeyboardLanguage& from,
                                                          const KeyboardLanguage& to) {
    CrossoverRun copy = run;
    copy.text = typed;
    copy.crossed.reset();
    const auto s = splitOf(copy, from, false);
    const CrossoverTongue* fromTongue = tongue(from);
    if (!s || !s->headIsOther || !fromTongue) return std::nullopt;
    // Into Korean, the standing part needs four or more characters, and then passes when the run
    // text scores a misplaced cost or the part is a word.
    if (to.code == "ko")
        if (const CrossoverTongue* korean = tongue(KeyboardLanguage::korean())) {
            const float c = CrossoverScorer::misplacedCost(run.text, *korean, false);
            if (platform::characterCount(s->stands) < 4) return std::nullopt;
            if (c > 0) return s;
            return word(s->stands, *fromTongue, true) ? s : std::nullopt;
        }
    if (word(s->stands, *fromTongue, true)) return s;
    // Otherwise the standing part must be a word or a one-character particle.
    if (platform::characterCount(s->stands) == 1 && CrossoverAround::particles().contains(s->stands)) return s;
    return std::nullopt;
}

std::optional<CrossoverEngine::Part> CrossoverEngine::part(const std::string& kept, bool keptWhole,
                                                           const std::string& theirs, bool theirsWhole,
                                                           const std::vector<CrossoverPress>& presses,
                                                           const CrossoverTongue& on, const CrossoverTongue& other,
                                                           const CrossoverKnowing& knowledge) {
    const bool onKo = on.language.code == "ko";
    const bool otherKo = other.language.code == "ko";
    const auto& glued = CrossoverAround::glued();
    bool unwritable = false;
    // On Korean keys the kept side needs a syllable and the other an unwritable text or two
    // syllables; elsewhere the kept side needs two characters and the plain reading on the other
    // keys must score no misplaced cost.
    if (onKo) {
        if (syllables(kept) == 0) return std::nullopt;
        unwritable = CrossoverRuns::unwritable(theirs, theirsWhole);
        if (!unwritable && syllables(theirs) < 2) return std::nullopt;
    } else {
        if (platform::characterCount(kept) < 2) return std::nullopt;
        const auto plain = CrossoverDecoder::type(CrossoverDecoder::plainSteps(presses, other), other);
        if (CrossoverScorer::misplacedCost(plain, other, theirsWhole) > 0) return std::nullopt;
    }
    const auto verdict =
        CrossoverScorer::weigh(presses, theirs, on, {{&other, 0}}, false, theirsWhole, knowledge);
    const CrossoverVerdict::Meant* m = nullptr;
    for (const auto& candidate : verdict.meant)
        if (candidate.language.code == other.language.code && candidate.slips == 0) {
            m = &candidate;
            break;
        }
    if (!m) return std::nullopt;
    const std::string& text = m->text;
    if (!startsWithLetter(text) || !CrossoverPolicy::takes(theirs, presses, m->reading, other)) return std::nullopt;
    // The same margin as the change evidence: a glued particle on Korean needs 0.5, anything else
    // 2.0.
    const float margin = m->odds - m->prior - m->own;
    bool g = false;
    if (otherKo) {
        g = glued.contains(text);
        if (!(margin >= (g ? 0.5f : 2.0f))) return std::nullopt;
    } else if (!(margin >= 2.0f)) {
        return std::nullopt;
    }
    const std::size_t textLength = platform::characterCount(text);
    const std::size_t keptLength = platform::characterCount(kept);
    bool known = false;
    if (onKo) {
        // A writable reading from Korean keys needs four characters, a margin of 4, and a typed
        // text that is no short word, particle, ending or Korean word.
        if (!unwritable) {
            if (textLength < 4 || !(margin >= 4.0f) || CrossoverShort::isOne(text, other) || glued.contains(theirs) ||
                endingShare(on, theirs) != 0 || word(theirs, on, theirsWhole))
                return std::nullopt;
        }
        // A kept Korean side that is a particle or ending counts as known; otherwise it needs two
        // syllables.
        known = glued.contains(kept) || endingShare(on, kept) > 0;
        if (!known && syllables(kept) < 2) return std::nullopt;
    }
    // loose: a glued particle read as Korean beside a non-Korean word, which skips the test that
    // the reading is a word.
    const bool loose = otherKo && !onKo && g;
    if (otherKo && !onKo && !g) {
        // Other Korean text needs two syllables, a particle start when not whole, or a kept side
        // of four characters with a margin of 4.
        const bool enough = syllables(text) >= 2 || (!theirsWhole && startsParticle(text)) ||
                            (keptLength >= 4 && margin >= 4.0f);
        if (!enough) return std::nullopt;
    }
    if (!otherKo && textLength <= 2 && !inList(text, other)) return std::nullopt;
    // A kept side of one or two characters must be whole and listed or a short word; then the
    // reading needs 2 characters into Korean or 4 otherwise, unless loose.
    if (!onKo && keptLength <= 2) {
        if (!((inList(kept, on) || CrossoverShort::isOne(kept, on)) && keptWhole)) return std::nullopt;
        if (!loose && textLength < (otherKo ? 2u : 4u)) return std::nullopt;
    }
    bool mixed = false;
    // mixed is set by a capital after the first character whose key has no shifted letter of its
    // own on the other layout: in teXt, X counts unless the other layout's x place has
    // shiftMatters.
    if (!onKo && keptWhole && platform::uppercased(kept) != kept) {
        // A capital whose key types a letter of its own shifted on the other
        // keys (W for ㅉ) is that letter's shift, not a brand name's capital.
        const auto shiftedThere = [&](std::string_view character) {
            const std::string key = platform::lowercased(character);
            return std::any_of(other.places.begin(), other.places.end(), [&](const CrossoverTongue::Place& p) {
                return p.kind == CrossoverTongue::Place::Kind::letter && p.id == key && p.shiftMatters;
            });
        };
        const auto characters = platform::characters(kept);
        for (std::size_t i = 1; i < characters.size() && !mixed; ++i)
            mixed = upper(characters[i]) && !shiftedThere(characters[i]);
    }
    // A mixed or known kept side skips the test that it is a word.
    if (loose) {
        if (!mixed && !word(kept, on, keptWhole)) return std::nullopt;
    } else {
        if (!word(text, other, theirsWhole)) return std::nullopt;
        if (!(mixed || known) && !word(kept, on, keptWhole)) return std::nullopt;
    }
    if (!onKo) {
        // The typed text of the other side must not already be something here: short texts against
        // the list and names, longer ones against word(), and never a short word.
        if (platform::characterCount(theirs) <= 2) {
            if (CrossoverScorer::listed(theirs, on, CrossoverKnowing{})) return std::nullopt;
            if (names.contains(platform::lowercased(theirs))) return std::nullopt;
        } else if (word(theirs, on, theirsWhole)) {
            return std::nullopt;
        }
        if (CrossoverShort::isOne(theirs, on)) return std::nullopt;
    }
    // strong needs both sides whole, a kept side over 1 character on Korean or 2 elsewhere, a
    // Korean or three-character reading, and a margin of 4, or 0.5 when loose; splitOf further
    // requires whole.
    const bool strong = keptLength > (onKo ? 1u : 2u) && keptWhole && theirsWhole && (otherKo || textLength >= 3) &&
                        margin >= (loose ? 0.5f : 4.0f);
    return Part{text, margin, strong};
}

}  // namespace velmoran
