/*
 * Decides, from a verdict on the word being typed, whether to leave it, offer another language's
 * reading, or change it, and supplies the tests that decision uses. chance turns a tongue's word
 * share into a log value. meantElsewhere and noWordHere judge whether the typed text is odd here
 * while the candidate is real there, and takes checks that the standing text can be rewritten from
 * the presses. runsOver, isFace and laughs spot key patterns that look deliberate, and
 * spellsTheSame catches transliterations. decide gathers these, builds a bar from thresholds and
 * penalties, and maps the result through the switching mode.
 */
#include "VelmoranKit/Keyboard/CrossoverPolicy.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Transliteration.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverRuns.hpp"
#include "VelmoranKit/Keyboard/CrossoverThresholds.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"

namespace velmoran::CrossoverPolicy {

namespace {

// Lowest share given to words that CrossoverShort lists, so such words still get a finite log
// chance.
constexpr float shortFloor = 3.7170325e-5f;

using Meant = CrossoverVerdict::Meant;

// How far odds stand above the prior and own use; several tests below demand a minimum gap.
float gap(const Meant& m) { return m.odds - m.prior - m.own; }

char32_t firstScalar(std::string_view text) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    return scalars.empty() ? 0 : scalars.front();
}

bool startsWithLetter(std::string_view text) {
    return !text.empty() && u_isalpha(static_cast<UChar32>(firstScalar(text)));
}

std::size_t letterPresses(const Presses& presses) {
    return static_cast<std::size_t>(std::count_if(presses.begin(), presses.end(), [](const CrossoverPress& p) {
        return p.kind == CrossoverPress::Kind::letter;
    }));
}

// -INFINITY marks a word with no known weight.
bool unknown(float known) { return known == -INFINITY; }

CrossoverRuns::Chance chanceIn(const CrossoverTongue& tongue) {
    // The closure keeps a reference to tongue, so it must not outlive it.
    return [&tongue](const std::string& text) { return chance(text, tongue); };
}

bool isUpper(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    if (scalars.size() == 1 && u_isupper(static_cast<UChar32>(scalars.front()))) return true;
    // Otherwise a character counts as upper if uppercasing leaves it unchanged and lowercasing
    // changes it, which covers multi-scalar characters.
    return platform::uppercased(character) == character && platform::lowercased(character) != character;
}

const CrossoverTongue::Place* placeWithId(const CrossoverTongue& tongue, const std::string& id, bool lettersOnly) {
    // Returns the first place with a matching id, optionally among letter keys only, or nullptr
    // when none matches.
    for (const auto& place : tongue.places)
        if ((!lettersOnly || place.kind == CrossoverTongue::Place::Kind::letter) && place.id == id) return &place;
    return nullptr;
}

}  // namespace

std::optional<float> chance(const std::string& text, const CrossoverTongue& tongue) {
    if (text.empty()) return std::nullopt;
    // The share is scaled by covers; a tongue without a word list gives 0.
    float share = tongue.words ? tongue.covers * tongue.words->share(CrossoverTongue::canonical(
                                                     text, tongue.language, tongue.hasSigns))
                               : 0.0f;
    // Listed short words get at least shortFloor; any other share of 0 yields nullopt rather than
    // a log of 0.
    if (share <= shortFloor && CrossoverShort::isOne(text, tongue)) share = shortFloor;
    if (share > 0) return std::log(share);
    return std::nullopt;
}

Decision decide(const CrossoverVerdict& verdict, bool whole, LanguageSwitching mode, float surer,
                const CrossoverTongue& current, const Presses& presses, const std::string& standing,
                const Tongues& tongues) {
    const Meant* first = verdict.first();
    bool misplaced = false;
    // misplaced is computed only for a clear candidate: a gap of at least 3, at least 3
    // characters, and known or in the dictionary.
    if (first && gap(*first) >= 3 && platform::characterCount(first->text) >= 3 &&
        (first->weight.known > -INFINITY || first->weight.dictionary == true))
        misplaced = CrossoverScorer::misplacedCost(standing, current, whole) > 0;
    bool elsewhere = false;
    // tongues may be empty or return nullptr for the candidate's language, and elsewhere then
    // stays false.
    const CrossoverTongue* there = first && tongues ? tongues(first->language) : nullptr;
    if (there) elsewhere = meantElsewhere(verdict, *first, standing, current, presses, whole, *there);
    // Off mode or no candidate leaves the text, after misplaced and elsewhere have been worked
    // out.
    if (mode == LanguageSwitching::off || !first) return Decision::leave();
    const Meant& meant = *first;
    // The candidate must reach odds 0.5 unless the text is misplaced, meant elsewhere, or, for a
    // whole word, no word here.
    if (!(meant.odds >= 0.5f || misplaced || elsewhere || (whole && noWordHere(verdict, meant, presses))))
        return Decision::leave();
    if (!(meant.weight.isWord() || meant.own > 0 || elsewhere)) return Decision::leave();
    if (!startsWithLetter(meant.text)) return Decision::leave();
    if (!there) return Decision::leave();
    // Leaves the text unless it can be retyped as the candidate from these presses.
    if (!takes(standing, presses, meant.reading, *there)) return Decision::leave();

    const float threshold = CrossoverThresholds::changes(current.language, meant.language);
    // strong: the odds clear the language pair's threshold by 1.5, or the verdict has more than
    // one letter.
    const bool strong = meant.odds > threshold + 1.5f || verdict.letters > 1;
    const std::size_t letters = letterPresses(presses);

    bool doubtful = false;
    // A negative prior brings extra checks. A row run or a Korean face leaves the text, and a
    // laugh marks it doubtful. Otherwise, with more than two letters it is doubtful when
    // CrossoverRuns::known finds it; with fewer, it is doubtful unless the prior is at least -1.4
    // and known finds nothing.
    if (meant.prior < 0) {
        if (runsOver(presses, current)) return Decision::leave();
        if (current.language.code == "ko" && isFace(presses, current)) return Decision::leave();
        if (laughs(presses)) {
            doubtful = true;
        } else {
            const auto k = CrossoverRuns::known(meant.text, meant.language.code == "ko", true, chanceIn(*there));
            if (letters > 2) doubtful = k.has_value();
            else doubtful = !(meant.prior >= -1.4f && !k);
        }
    }
    // A candidate that only transliterates the standing text is doubtful too.
    if (!doubtful) doubtful = spellsTheSame(standing, meant.text);

    bool firm = false;
    // firm: for a whole word, strong; mid-word, more than one verdict letter and at least three
    // presses.
    if (!doubtful) firm = whole ? strong : verdict.letters > 1 && presses.size() >= 3;

    float bar = surer + threshold;
    bool ready = true;
    // Without known weight or own use, the bar rises by 0.8 when the dictionary field tests false
    // as a condition, and ready is cleared only when that field compares equal to false.
    if (!(meant.weight.known > -INFINITY || meant.own > 0)) {
        if (!meant.weight.dictionary) bar += 0.8f;
        ready = meant.weight.dictionary != false;
    }
    // Single-character Korean candidates from three or fewer letter presses need 0.9 more.
    if (meant.language.code == "ko" && letters <= 3 && platform::characterCount(meant.text) == 1) bar += 0.9f;
    const auto deletes = std::count_if(presses.begin(), presses.end(), [](const CrossoverPress& p) {
        return p.kind == CrossoverPress::Kind::deleteKey;
    });
    // Presses the reading does not account for, halved, less deletes; integer division truncates.
    // Example: 8 presses, 1 shift, 5 steps and no deletes give (8-1-5)/2 = 1, raising the bar by
    // 1.
    const long unexplained = (static_cast<long>(presses.size()) - meant.reading.shifts -
                              static_cast<long>(meant.reading.steps.size())) / 2 - deletes;
    if (unexplained > 0) bar += 1;
    if (meant.slips > 0) bar += 1;

    // 14: offers.
    const auto offerAt = [&](bool fromChangeOfWhole) -> Decision {
        // Offers need strong. A whole-word call from scriptTest offers outright; two or fewer
        // letters offer only when meant elsewhere; longer input offers when the odds reach the bar
        // or the text is misplaced or meant elsewhere.
        if (!strong) return Decision::leave();
        if (fromChangeOfWhole && whole) return Decision::offer(meant);
        if (letters <= 2) return elsewhere ? Decision::offer(meant) : Decision::leave();
        if (bar <= meant.odds || misplaced || elsewhere) return Decision::offer(meant);
        return Decision::leave();
    };
    const auto scriptTest = [&]() -> Decision {
        // A change here needs firm, no slips, no unexplained presses, margin 1, different scripts,
        // no word here, dictionary backing and a gap of at least surer plus 6; otherwise it falls
        // to an offer.
        const bool differentScripts = there->script() != current.script();
        if (firm && meant.slips == 0 && unexplained <= 0 && verdict.margin() >= 1 && differentScripts &&
            noWordHere(verdict, meant, presses) && meant.weight.dictionary == true && gap(meant) >= surer + 6)
            return Decision::change(meant);
        return offerAt(true);
    };
    // Modes other than automatic never change the text; they at most offer.
    if (mode != LanguageSwitching::automatic) return offerAt(true);
    if (firm && ready) {
        if (!whole) {
            if (unexplained > 0 || meant.slips != 0 || !(verdict.margin() >= 1)) return offerAt(false);
            // Mid-word changes need extra odds: 3 under four presses, 1.6 at four, 1.2 beyond.
            // Example: bar 2 and three presses need odds 5.
            const float add = presses.size() < 4 ? 3.0f : presses.size() == 4 ? 1.6f : 1.2f;
            if (bar + add <= meant.odds) return Decision::change(meant);
            return offerAt(false);
        }
        // A narrow margin skips the direct change and goes to the script test.
        if (!(verdict.margin() >= 1)) return scriptTest();
        if (bar <= meant.odds) return Decision::change(meant);
        return scriptTest();
    }
    // Not firm or not ready: whole words still try the script test, mid-word input only an offer.
    return whole ? scriptTest() : offerAt(false);
}

bool meantElsewhere(const CrossoverVerdict& verdict, const Meant& meant, const std::string& standing,
                    const CrossoverTongue& current, const Presses& presses, bool whole, const CrossoverTongue& there) {
    const std::size_t letters = letterPresses(presses);
    // Laughter text in a non-Korean candidate lowers the required gap to 0 and counts as backing.
    const bool laughing = there.language.code != "ko" && CrossoverRuns::laughs(meant.text);
    bool word = false;
    // Korean typing with more than two letters lets the candidate count as backed if it is a word;
    // in any other case, fewer than two letters stop here.
    if (current.language.code == "ko" && letters > 2) word = meant.weight.isWord();
    else if (letters < 2) return false;
    if (meant.slips != 0) return false;
    if (!(gap(meant) >= (laughing ? 0.0f : 2.0f))) return false;
    if (!startsWithLetter(meant.text)) return false;
    // The typed text must be unknown in the current language.
    if (!unknown(verdict.here.known)) return false;
    if (!(meant.weight.known > -INFINITY || meant.weight.dictionary == true || meant.own > 0 || laughing || word))
        return false;
    bool odd = false;
    // odd: Korean asks CrossoverRuns::unwritable. Other languages count misplaced text first, then
    // rule out listed short words, then require a dictionary rejection or a novel score more than
    // 2 below chance.
    if (current.language.code == "ko") {
        odd = CrossoverRuns::unwritable(standing, whole);
    } else if (CrossoverScorer::misplacedCost(standing, current, whole) > 0) {
        odd = true;
    } else if (CrossoverShort::isOne(standing, current)) {
        odd = false;
    } else {
        odd = verdict.here.dictionary == false ||
              (!verdict.here.dictionary && verdict.here.novel < verdict.here.chance - 2);
    }
    if (!odd) return false;
    // More than two letters suffice; shorter input also needs the candidate to have a chance there
    // or a runs match.
    if (letters > 2) return true;
    if (chance(meant.text, there)) return true;
    return CrossoverRuns::known(meant.text, there.language.code == "ko", true, chanceIn(there)).has_value();
}

bool noWordHere(const CrossoverVerdict& verdict, const Meant& meant, const Presses& presses) {
    std::size_t length = platform::characterCount(meant.text);
    // For Korean, length is counted in strokes, and a single character fails at once.
    if (meant.language.code == "ko") {
        if (length < 2) return false;
        length = CrossoverTongue::strokes(meant.text, KeyboardLanguage{"ko"}, false).size();
    }
    if (!(verdict.whole && length >= 3 && letterPresses(presses) >= 3 && meant.slips == 0 &&
          unknown(verdict.here.known)))
        return false;
    // The same oddness test as meantElsewhere applies to the typed text. The candidate must not be
    // rejected by the dictionary, must be in it or known, and must have a gap of at least 2.
    if (!(verdict.here.dictionary == false ||
          (!verdict.here.dictionary && verdict.here.novel < verdict.here.chance - 2)))
        return false;
    if (meant.weight.dictionary == false) return false;
    if (!meant.weight.dictionary && !(meant.weight.known > -INFINITY)) return false;
    return gap(meant) >= 2;
}

bool takes(const std::string& standing, const Presses& presses, const CrossoverReading& reading,
           const CrossoverTongue& tongue) {
    std::set<char32_t> signs;
    // Characters typed on letter keys that are neither alphabetic nor numeric become allowed
    // signs.
    for (const auto& press : presses) {
        if (press.kind != CrossoverPress::Kind::letter) continue;
        for (const char32_t c : platform::toUtf32(press.text))
            if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) &&
                u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_NONE)
                signs.insert(c);
    }
    if (standing.empty()) return false;
    static constexpr std::u32string_view marks = U"'\u2019\u02BC\u02BB\u200B\u200C\u200D\u00B4\u02C7\u02DC\u00A8^\u00B7";
    // Each standing character must be alphabetic, a combining mark, one of the listed
    // apostrophe-like marks or joiners, or a sign that was typed; digits therefore fail.
    for (const char32_t c : platform::toUtf32(standing)) {
        const bool plain = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
                           (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0 ||
                           marks.find(c) != std::u32string_view::npos;
        if (!plain && !signs.contains(c)) return false;
    }
    const auto characters = platform::characters(standing);
    bool capitalInside = false;
    // Capitals after the first character need a reason, and all-caps text of more than one
    // character is refused outright.
    for (std::size_t i = 1; i < characters.size(); ++i) capitalInside = capitalInside || isUpper(characters[i]);
    if (!capitalInside) return true;
    if (characters.size() > 1 && platform::uppercased(standing) == standing) return false;
    // Explained when a shift was pressed with no shifts in the reading, or when a shifted step
    // lands on a place where shift matters; no letter may be pressed under locked shift.
    bool explained = reading.shifts == 0 && std::any_of(presses.begin(), presses.end(), [](const CrossoverPress& p) {
                         return p.kind == CrossoverPress::Kind::shift;
                     });
    for (const auto& step : reading.steps)
        if (step.shifted && step.place >= 0 && static_cast<std::size_t>(step.place) < tongue.places.size() &&
            tongue.places[static_cast<std::size_t>(step.place)].shiftMatters)
            explained = true;
    if (!explained) return false;
    return std::none_of(presses.begin(), presses.end(), [](const CrossoverPress& p) {
        return p.kind == CrossoverPress::Kind::letter && p.shift == CrossoverPress::Shift::locked;
    });
}

bool runsOver(const Presses& presses, const CrossoverTongue& tongue) {
    std::vector<platform::Rect> rects;
    // Letter presses whose key is found on the tongue become rectangles; unknown keys drop out.
    for (const auto& press : presses)
        if (press.kind == CrossoverPress::Kind::letter)
            if (const auto* place = placeWithId(tongue, press.key, true)) rects.push_back(place->rect);
    const std::size_t n = rects.size();
    if (n <= 3) return false;
    std::size_t breaks = 0;
    std::optional<double> previous;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double dy = std::abs(rects[i + 1].midY() - rects[i].midY());
        const double dx = rects[i + 1].midX() - rects[i].midX();
        // A step continues the run when it stays on the row (less than 2 apart vertically), moves
        // by less than 1.6 key widths, and keeps the previous step's direction; any other step is
        // a break and resets the direction.
        const bool continues = dy < 2 && dx != 0 && std::abs(dx) < 1.6 * rects[i].width() &&
                               (!previous || (dx > 0) == (*previous > 0));
        if (continues) {
            previous = dx;
        } else {
            ++breaks;
            previous.reset();
        }
    }
    // Allows one break per four steps, rounded down. Example: 9 letters make 8 steps, allowing up
    // to 2 breaks.
    return breaks <= (n - 1) / 4;
}

bool isFace(const Presses& presses, const CrossoverTongue& tongue) {
    std::vector<const CrossoverPress*> letters;
    for (const auto& press : presses)
        if (press.kind == CrossoverPress::Kind::letter) letters.push_back(&press);
    // Needs exactly three letter presses, none on an alternate, and each must map to a jamo.
    if (letters.size() != 3) return false;
    for (const auto* press : letters)
        if (press->alternate) return false;
    std::vector<char32_t> jamo;
    for (const auto* press : letters) {
        const auto first = platform::prefixCharacters(press->key, 1);
        if (first.empty()) continue;
        if (const auto j = Hangul::jamo(first, false)) jamo.push_back(*j);
    }
    if (jamo.size() != 3) return false;
    static constexpr std::u32string_view mouths = U"ㅁㅅㅂㅇㅎㅍㅈㅊㄱㄷ";
    if (mouths.find(jamo[1]) == std::u32string_view::npos) return false;
    // The middle jamo must be in the mouths set. Matching outer jamo make a face; otherwise an eye
    // jamo must appear, and the outer keys must sit on one row within 2.6 key widths.
    if (jamo[0] == jamo[2]) return true;
    static constexpr std::u32string_view eyes = U"ㅠㅜㅡㅗ";
    if (std::none_of(jamo.begin(), jamo.end(), [](char32_t j) { return eyes.find(j) != std::u32string_view::npos; }))
        return false;
    const auto* a = placeWithId(tongue, letters[0]->key, false);
    const auto* b = placeWithId(tongue, letters[2]->key, false);
    if (!a || !b) return false;
    return std::abs(a->rect.midY() - b->rect.midY()) < 2 &&
           std::abs(a->rect.midX() - b->rect.midX()) < 2.6 * a->rect.width();
}

bool laughs(const Presses& presses) {
    std::set<std::string> keys;
    std::size_t count = 0;
    for (const auto& press : presses)
        if (press.kind == CrossoverPress::Kind::letter) {
            keys.insert(press.key);
            ++count;
        }
    if (count == 0) return false;
    // One key repeated, or two keys over more than three presses: "hhh" and "haha" laugh, "hah"
    // does not.
    return keys.size() == 1 || (keys.size() == 2 && count > 3);
}

bool spellsTheSame(const std::string& a, const std::string& b) {
    // Identical text is not a transliteration.
    if (a == b) return false;
    const auto sa = CrossoverScript::of(a), sb = CrossoverScript::of(b);
    // Unknown scripts, script 8, or script 1 on both sides rule it out.
    if (!sa || !sb || *sa == 8 || *sb == 8 || (*sa == 1 && *sb == 1)) return false;
    const auto plain = [](const std::string& text) {
        std::string out;
        // Both sides are turned to Latin, folded and cut to ASCII letters; equal nonempty results
        // mean they spell the same.
        for (const char c : platform::folded(platform::anyLatin(text)))
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
        return out;
    };
    const auto pa = plain(a);
    return !pa.empty() && pa == plain(b);
}

}  // namespace velmoran::CrossoverPolicy
