/*
 * Weighs how likely a keystroke sequence is as a word of each keyboard language, and ranks its
 * readings in other languages against the text as typed. weigh decodes the presses on the current
 * tongue and on each other tongue. It scores every reading with weight, which combines list share,
 * stem plus ending, the user's own share, stretched runs, letter costs and shape penalties. It
 * then adds the slip and oddity masses of the typed text, and settle turns each reading into odds
 * against them, best first. answered and mend change a verdict afterwards and settle it again;
 * every sum of likelihoods goes through logSum in the ln domain.
 */
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverRuns.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

namespace velmoran {

namespace {

// These floors are shares applied before the ln: a short-list word never scores below shortFloor,
// and a name never below nameFloor.
constexpr float shortFloor = 3.7170325e-5f;  // e^-10.2
constexpr float nameFloor = 0.0001f;
// Penalty on the ln scale for each decoding step beyond the word's own keystrokes.
constexpr float perExtraStep = 3.0f;

// Found bonuses of a word the dictionary confirmed, by keystroke letters.
constexpr float foundWhole[] = {0.0f, 0.0f, 0.6f, 1.3f, 2.4f, 3.4f, 4.3f, 5.0f, 5.5f};
// Indexed by keys clamped to 0..8: a finished known word of five keys gains 3.4, and a known
// beginning of five keys gains 1.6.
constexpr float foundInProgress[] = {0.0f, 0.0f, 0.0f, 0.3f, 0.9f, 1.6f, 2.4f, 3.2f, 4.0f};

// The same ln mass that CrossoverSlips::weigh uses: the share the list does not cover, halved when
// endings exist, because weight gives the other half to stem-plus-ending splits.
float unlistedMass(const CrossoverTongue& tongue) {
    return static_cast<float>(std::log((tongue.endings ? 0.5 : 1.0) * (1.0 - tongue.covers)));
}

std::vector<std::string> charactersOf(std::string_view text) {
    std::vector<std::string> out;
    for (const auto c : platform::characters(text)) out.emplace_back(c);
    return out;
}

char32_t firstScalar(std::string_view text) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    return scalars.empty() ? 0 : scalars.front();
}

bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

// A cost from outside: not a number is no answer, and a cost is never below 0.
std::optional<float> sane(std::optional<float> cost) {
    if (!cost || std::isnan(*cost)) return std::nullopt;
    return std::max(*cost, 0.0f);
}

bool isKoreanSyllable(std::string_view character) {
    const auto scalars = platform::toUtf32(platform::nfc(character));
    return scalars.size() == 1 && scalars.front() >= 0xAC00 && scalars.front() <= 0xD7A3;
}

}  // namespace

// ---- weight ----------------------------------------------------------------------

float CrossoverWeight::adjusted() const {
    // If the dictionary was never asked, the novel weight is left as it is; a yes adds a found
    // bonus, and a no subtracts a penalty that depends on length.
    if (!dictionary) return novel;
    // The index is a copy: a reference into clamp's bounds would not outlive them.
    const auto index = static_cast<std::size_t>(std::clamp(keys, 0, 8));
    if (*dictionary) {
        // A letter table counted from a short list can rate a word the
        // dictionary knows below random keys; a finished word it knows is
        // never less likely than that. A beginning it knows tells too little.
        const float unlikely = whole ? std::max(letters + chance, 0.0f) : 0.0f;
        // Since chance is −keys·any, adding back letters + chance when it is positive lifts novel
        // to at least unlisted − misplaced − keys·any, the random-key level.
        return novel + unlikely + (whole ? foundWhole : foundInProgress)[index];
    }
    // A word the dictionary denies drops by 2 when finished with 3 or more keys, otherwise by 0.7;
    // a beginning drops by 1.6 with 4 or more keys, otherwise by 0.3.
    if (whole) return novel - (keys >= 3 ? 2.0f : 0.7f);
    return novel - (keys >= 4 ? 1.6f : 0.3f);
}

float CrossoverWeight::total() const { return CrossoverScorer::logSum(known, adjusted()) - cost; }

// A reading counts as a word when its mass beats the random-key level less 1.5.
bool CrossoverWeight::isWord() const { return chance - 1.5f < CrossoverScorer::logSum(known, adjusted()); }

// ---- knowing ---------------------------------------------------------------------

CrossoverKnowing CrossoverKnowing::pair(const KeyboardLanguage& a, const KeyboardLanguage& b) const {
    // When the pair has no letter model, model is replaced by one that never answers, which also
    // blocks the CrossoverLetterModel fallback in modelOf.
    if (weighs(a, b)) return *this;
    CrossoverKnowing without = *this;
    without.model = [](const std::vector<std::string>&, const KeyboardLanguage&, bool) -> std::optional<float> {
        return std::nullopt;
    };
    return without;
}

CrossoverKnowing CrossoverKnowing::on(const KeyboardLanguage& language,
                                      const std::vector<KeyboardLanguage>& against) const {
    // With no other languages the model stays; if none of them pairs with the language, pairing
    // with the first one strips the model.
    if (against.empty()) return *this;
    for (const auto& other : against)
        if (weighs(language, other)) return *this;
    return pair(language, against.front());
}

CrossoverKnowing::Seen CrossoverKnowing::shareOf(const std::string& canonical, const KeyboardLanguage& language,
                                                 bool here) const {
    if (!share) return {};
    auto seen = share(canonical, language, here);
    // A share is a fraction; anything else is no share at all.
    if (!(seen.share >= 0)) seen.share = 0;
    seen.share = std::min(seen.share, 1.0f);
    // A seen count that is not a number, negative or infinite counts as never seen; the share is
    // clamped to [0, 1].
    if (!(seen.seen >= 0) || std::isinf(seen.seen)) seen.seen = 0;
    return seen;
}

bool CrossoverKnowing::names(const std::string& lowered) const { return isName && isName(lowered); }

std::optional<float> CrossoverKnowing::lettersOf(const std::vector<std::string>& strokes,
                                                 const KeyboardLanguage& language) const {
    return letters ? sane(letters(strokes, language)) : std::nullopt;
}

std::optional<float> CrossoverKnowing::modelOf(const std::vector<std::string>& strokes,
                                               const KeyboardLanguage& language, bool whole) const {
    // Without its own model, the built-in letter model answers; in either case sane drops
    // not-a-number and floors the cost at 0.
    return sane(model ? model(strokes, language, whole) : CrossoverLetterModel::cost(strokes, language, whole));
}

bool CrossoverKnowing::weighs(const KeyboardLanguage& a, const KeyboardLanguage& b) const {
    return modelWeighs ? modelWeighs(a, b) : CrossoverLetterModel::pairs(a, b);
}

// ---- verdict ---------------------------------------------------------------------

float CrossoverVerdict::margin() const {
    // The gap in odds from the best reading to the first later one that differs in both text and
    // language. It is 0 when there are no readings, and ∞ when every other reading shares either
    // the best one's text or its language.
    if (meant.empty()) return 0;
    const auto& best = meant.front();
    for (std::size_t i = 1; i < meant.size(); ++i)
        if (meant[i].text != best.text && !(meant[i].language == best.language)) return best.odds - meant[i].odds;
    return INFINITY;
}

std::optional<std::pair<KeyboardLanguage, float>> CrossoverVerdict::written() const {
    // The best reading that writes the typed text in another language, and how far its total lies
    // above the typed reading's; on a tie the first one is kept.
    if (same.empty()) return std::nullopt;
    const Same* best = &same.front();
    for (const auto& entry : same)
        if (entry.weight.total() > best->weight.total()) best = &entry;
    return std::make_pair(best->language, best->weight.total() - here.total());
}

void CrossoverVerdict::settle() {
    // The base combines the typed reading's mass, its slip and oddity masses, and each
    // other-language spelling of the same text at 2.3 below its total.
    float base = CrossoverScorer::logSum(here.total(), CrossoverScorer::logSum(slip, odd));
    for (const auto& entry : same) base = CrossoverScorer::logSum(base, entry.weight.total() - 2.3f);
    for (auto& m : meant) {
        const float t = m.weight.total();
        // A reading's own bonus counts only when the typed text is neither listed nor confirmed,
        // and the reading beats the base by 1 or more.
        const bool bonus = here.known == -INFINITY && here.dictionary != true && t - base >= 1.0f;
        const float o = bonus ? m.weight.own : 0.0f;
        m.odds = o + (t - base) + m.prior;
        // Not a number never leads: it sorts last and clears no bar.
        if (std::isnan(m.odds)) m.odds = -INFINITY;
        m.own = o;
    }
    std::stable_sort(meant.begin(), meant.end(), [](const Meant& a, const Meant& b) { return a.odds > b.odds; });
}

std::vector<CrossoverVerdict::Question> CrossoverVerdict::questions(float near) const {
    // A reading is near when its odds pass 0.5 − near, or when its weight alone (odds less prior
    // and own bonus) beats the base by 2.
    const auto isNear = [&](const Meant& m) { return m.odds > 0.5f - near || m.odds - m.prior - m.own >= 2.0f; };
    if (meant.empty() || letters <= 1 || std::none_of(meant.begin(), meant.end(), isNear)) return {};
    std::vector<Question> list;
    // The typed text is asked first, with no language, as long as the dictionary has not answered
    // for it.
    if (!here.dictionary) list.push_back({typed, std::nullopt});
    std::map<std::string, int> asked;
    const float best = meant.front().odds;
    for (const auto& m : meant) {
        if (!isNear(m) || m.weight.dictionary) continue;
        if (m.odds <= best - 6 && !(m.odds - m.prior - m.own >= 2.0f)) continue;
        // Readings already answered, and those more than 6 below the best without a 2-point edge,
        // are skipped. At most two questions per language code, and six in all.
        if (++asked[m.language.code] <= 2) list.push_back({m.text, m.language});
    }
    if (list.size() > 6) list.resize(6);
    return list;
}

void CrossoverVerdict::answered(bool isWord, const std::string& word, const std::optional<KeyboardLanguage>& language) {
    if (language) {
        for (auto& m : meant)
            if (m.language == *language && m.text == word) m.weight.dictionary = isWord;
        if (typed == word)
            for (auto& entry : same)
                if (entry.language == *language) entry.weight.dictionary = isWord;
    } else {
        here.dictionary = isWord;
        // When the typed text is a word, the readings made by mend (those with slips above 0) are
        // removed.
        if (isWord) std::erase_if(meant, [](const Meant& m) { return m.slips > 0; });
    }
    settle();
}

bool CrossoverVerdict::mend(const CrossoverTongue& current, const Tongues& tongues, const CrossoverKnowing& knowing,
                            const Fix& fix) {
    const float r = CrossoverScorer::misplacedCost(typed, current, whole);
    // Only a typed text that is neither listed nor confirmed is mended. A finished word needs 3
    // letters when misplaced and 4 otherwise; a beginning is mended only when misplaced, from 3
    // letters.
    if (here.known != -INFINITY || here.dictionary == true) return false;
    std::size_t shortest = 0;
    if (whole) shortest = r > 0 ? 3 : 4;
    else if (r > 0) shortest = 3;
    else return false;
    std::set<std::string> taken;
    std::vector<Meant> made;
    const std::size_t look = std::min<std::size_t>(meant.size(), 6);
    for (std::size_t i = 0; i < look; ++i) {
        const Meant& m = meant[i];
        // Among the first six readings, only plain decoder readings qualify: no slips, not listed,
        // not confirmed, and no own bonus.
        if (m.slips != 0 || m.weight.known != -INFINITY || m.weight.dictionary == true || m.own != 0 ||
            taken.contains(m.language.code))
            continue;
        const std::size_t length = m.language.code == "ko"
                                       ? CrossoverTongue::strokes(m.text, KeyboardLanguage{"ko"}, false).size()
                                       : platform::characterCount(m.text);
        if (length < shortest) continue;
        // A language is marked as taken once one of its readings is long enough, so each language
        // gets one try even if a later step rejects that reading.
        taken.insert(m.language.code);
        const CrossoverTongue* tongue = tongues ? tongues(m.language) : nullptr;
        if (!tongue) continue;
        // In the same script, a reading that differs only in case, or a tongue on the same keys,
        // is not a crossover.
        if (current.script() == tongue->script()) {
            if (platform::lowercased(m.text) == platform::lowercased(typed)) continue;
            if (current.sameKeys(*tongue)) continue;
        }
        const auto spelt = fix ? fix(m.text, m.language) : std::nullopt;
        if (!spelt || spelt->empty() || platform::lowercased(*spelt) == platform::lowercased(m.text)) continue;
        // The fix must change the text and give only letters and apostrophes.
        bool plain = true;
        for (const auto c : platform::characters(*spelt))
            plain = plain && (u_isalpha(static_cast<UChar32>(firstScalar(c))) || c == "'" || c == "\u2019");
        if (!plain) continue;
        // There is at least one slip, and each slip adds 3 to the distance of the re-typed
        // reading; the result is marked as a dictionary word.
        const int slips =
            std::max(Slip::cost(platform::lowercased(m.text), platform::lowercased(*spelt), m.language.base()), 1);
        const auto typedThere = CrossoverDecoder::typed({}, *spelt, *tongue);
        CrossoverReading reading = m.reading;
        reading.distance += 3.0f * static_cast<float>(slips);
        reading.letters = typedThere.letters;
        reading.ending = typedThere.ending;
        reading.text = *spelt;
        auto w = CrossoverScorer::weight(reading, *tongue, whole, knowing.pair(current.language, m.language), false);
        w.dictionary = true;
        made.push_back({m.language, *spelt, std::move(reading), w, m.prior, 0, 0, slips});
    }
    if (made.empty()) return false;
    for (auto& m : made) meant.push_back(std::move(m));
    settle();
    return true;
}

// ---- scorer ------------------------------------------------------------------------

namespace CrossoverScorer {

float logSum(float a, float b) {
    // Not-a-number counts as −∞. When the maximum is infinite, the result is that infinity, which
    // avoids computing ∞ − ∞. For example, logSum(0, 0) = ln 2 ≈ 0.693.
    if (std::isnan(a)) a = -INFINITY;
    if (std::isnan(b)) b = -INFINITY;
    const float m = std::max(a, b);
    if (m == -INFINITY) return -INFINITY;
    if (m == INFINITY) return INFINITY;
    return m + std::log1p(std::exp(std::min(a, b) - m));
}

std::optional<float> listed(const std::string& text, const CrossoverTongue& tongue, const CrossoverKnowing& knowing) {
    if (text.empty()) return std::nullopt;
    float s = tongue.words
                  ? tongue.covers * tongue.words->share(CrossoverTongue::canonical(text, tongue.language, tongue.hasSigns))
                  : 0.0f;
    // The short floor applies first. A name at or below nameFloor then returns ln nameFloor at
    // once, so the higher floor wins for a short name.
    if (CrossoverShort::isOne(text, tongue) && s <= shortFloor) s = shortFloor;
    if (knowing.names(platform::lowercased(text)) && s <= nameFloor) return std::log(nameFloor);
    if (!(s > 0)) return std::nullopt;
    return std::log(s);
}

CrossoverWeight weight(const CrossoverReading& reading, const CrossoverTongue& tongue, bool whole,
                       const CrossoverKnowing& knowing, bool here) {
    const std::string& text = reading.text;
    const auto& language = tongue.language;
    const std::string canon = whole ? CrossoverTongue::canonical(text, language, tongue.hasSigns)
                                    : CrossoverTongue::canonicalStart(text, language, tongue.hasSigns);
    float m = 0;
    if (tongue.words) m = tongue.covers * (whole ? tongue.words->share(canon) : tongue.words->shareStartingWith(canon));
    // For a canon of 5 characters, the cuts at 4, 3 and 2 give suffixes of 1, 2 and 3 characters.
    // Each listed stem adds its share times the ending's share, and the sum receives half the
    // uncovered share.
    if (tongue.words && tongue.endings && platform::characterCount(text) >= 2) {
        const auto pieces = charactersOf(canon);
        double sum = 0;
        // From the shortest suffix to the longest, the prefix at least two characters.
        for (std::size_t cut = pieces.size(); cut-- > 2;) {
            std::string prefix, suffix;
            for (std::size_t k = 0; k < pieces.size(); ++k) (k < cut ? prefix : suffix) += pieces[k];
            const float stem = tongue.words->share(prefix);
            if (stem > 0)
                sum += stem * (whole ? tongue.endings->share(suffix) : tongue.endings->shareStartingWith(suffix));
        }
        m += static_cast<float>(sum * (1 - tongue.covers) * 0.5);
    }
    const auto seen = whole ? knowing.shareOf(canon, language, here) : CrossoverKnowing::Seen{};
    // lambda grows with how often the user was seen with the word: 0 at none, 0.35 at 300, and
    // never above 0.7.
    const float lambda = 0.7f * seen.seen / (seen.seen + 300);
    const float blend = seen.share * lambda + m * (1 - lambda);
    // For the typed reading, the user's own share can raise the estimate but never lower it; other
    // readings keep the list estimate.
    float j = here && blend >= m ? blend : m;
    if (whole) {
        if (knowing.names(platform::lowercased(text)) && j <= nameFloor) j = nameFloor;
        if (CrossoverShort::isOne(text, tongue) && j <= shortFloor) j = shortFloor;
    }
    const auto rate = [&](const std::string& candidate) { return listed(candidate, tongue, knowing); };
    // A stretched or repeated form can lift j, and laughs count only for the typed reading.
    if (const auto run = CrossoverRuns::known(text, language.code == "ko", here, rate))
        j = std::max(j, std::exp(*run));

    const auto strokes = CrossoverTongue::strokes(text, language, tongue.hasSigns);
    const float ending = whole ? reading.ending : 0.0f;
    float cost = reading.letters + ending;
    if (!tongue.letters)
        if (const auto outside = knowing.lettersOf(strokes, language)) cost = *outside + ending;
    if (const auto model = knowing.modelOf(strokes, language, whole))
        cost = std::log(2.0f) - logSum(-cost, -*model);
    const float misplaced = misplacedCost(text, tongue, whole);

    CrossoverWeight result;
    result.novel = unlistedMass(tongue) - cost - misplaced;
    result.letters = cost;
    const auto extra = static_cast<float>(
        std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(reading.steps.size()) - static_cast<std::ptrdiff_t>(strokes.size()), 0));
    result.known = j > 0 ? std::log(j) - perExtraStep * extra : -INFINITY;
    // For a reading in another language, own measures how much the user's share lifts it above the
    // list share, clamped to 0..5.
    if (!here && seen.share > 0)
        result.own = std::clamp(logSum(std::log(blend) - perExtraStep * extra, result.novel) -
                                    logSum(result.known, result.novel),
                                0.0f, 5.0f);
    if (std::isnan(result.own)) result.own = 0;
    result.cost = reading.distance;
    result.keys = std::max<int>(static_cast<int>(strokes.size()), 1);
    result.chance = -static_cast<float>(result.keys) * tongue.any;
    result.whole = whole;
    return result;
}

// A reading survives only if it restores at least one position where the typed text differs from
// the plain-step text, and departs from that text at fewer positions than it restores. Typed "abc"
// with plain "abd" passes the reading "abd" but not "xbd". If typed equals plain, nothing differs;
// if the lengths are unequal, the test is reading ≠ typed.
bool differs(const CrossoverReading& reading, const std::string& typed, const std::string& plain) {
    const auto a = charactersOf(platform::lowercased(typed));
    const auto p = charactersOf(platform::lowercased(plain));
    const auto r = charactersOf(platform::lowercased(reading.text));
    if (a == p) return false;
    if (a.size() != p.size() || a.size() != r.size()) return r != a;
    int i = 0, j = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != p[k] && r[k] == p[k]) ++i;
        if (r[k] != p[k]) ++j;
    }
    return i >= 1 && (j == 0 || j < i);
}

CrossoverVerdict weigh(const std::vector<CrossoverPress>& presses, const std::string& standing,
                       const CrossoverTongue& current, const std::vector<Other>& others, bool capital, bool whole,
                       const CrossoverKnowing& knowing) {
    const auto here0 = CrossoverDecoder::typed(presses, standing, current);
    const auto strokes = CrossoverTongue::strokes(standing, current.language, current.hasSigns);
    std::vector<KeyboardLanguage> otherLanguages;
    for (const auto& other : others)
        if (other.tongue) otherLanguages.push_back(other.tongue->language);
    const auto knowing0 = knowing.on(current.language, otherLanguages);

    float g = -INFINITY;
    const auto own = CrossoverDecoder::read(presses, current, false);
    const std::string lowered = platform::lowercased(standing);
    // Of the first two own readings, those that differ from the typed text join the slip mass,
    // each at 2 below its total.
    for (std::size_t i = 0; i < own.size() && i < 2; ++i) {
        if (platform::lowercased(own[i].text) == lowered) continue;
        g = logSum(g, weight(own[i], current, whole, knowing0, false).total() - 2.0f);
    }

    CrossoverVerdict verdict;
    verdict.typed = standing;
    verdict.whole = whole;
    for (const auto& other : others) {
        if (!other.tongue) continue;
        const CrossoverTongue& tongue = *other.tongue;
        const auto k = knowing.pair(current.language, tongue.language);
        std::optional<std::string> plain;
        if (!standing.empty() && tongue.writes(standing)) {
            auto r = CrossoverDecoder::typed(presses, standing, tongue);
            // A spelling of the same text in another language keeps the typed distance; if it uses
            // the same keys, it yields no readings.
            r.distance = here0.distance;
            verdict.same.push_back({tongue.language, weight(r, tongue, whole, k, false)});
            if (current.sameKeys(tongue)) continue;
            plain = CrossoverDecoder::type(CrossoverDecoder::plainSteps(presses, tongue), tongue);
        } else if (current.sameKeys(tongue)) {
            continue;
        }
        // Not a number is no prior at all.
        const float prior = std::isnan(other.prior) ? -INFINITY : other.prior;
        for (auto& r : CrossoverDecoder::read(presses, tongue, capital)) {
            // Readings equal to the typed text are skipped, and when a plain-step text exists, a
            // reading must also pass differs.
            if (r.text == standing) continue;
            if (plain && !differs(r, standing, *plain)) continue;
            auto w = weight(r, tongue, whole, k, false);
            verdict.meant.push_back({tongue.language, r.text, std::move(r), w, prior, 0, 0, 0});
        }
    }
    verdict.slip = logSum(g, CrossoverSlips::weigh(strokes, here0.distance, current, whole));
    verdict.here = weight(here0, current, whole, knowing0, true);
    verdict.odd = oddity(here0, strokes, current);
    verdict.letters = static_cast<int>(strokes.size());
    verdict.settle();
    return verdict;
}

// ---- shape -------------------------------------------------------------------------

float misplacedCost(const std::string& text, const CrossoverTongue& tongue, bool whole) {
    const auto characters = charactersOf(text);
    // Korean: k counts the non-syllable characters. Mixed text costs 2.5 per jamo, with one
    // forgiven when an unfinished word ends in a consonant jamo, so "가ㄴ" costs 0 in progress and
    // 2.5 when finished. All-jamo text costs 0.5 when a single jamo repeats, 2.5 per jamo when a
    // vowel is present, and otherwise 0.8 per jamo plus 2.5, so "ㄱㄴㄷ" gives 4.9.
    if (tongue.language.code == "ko") {
        const std::size_t n = characters.size();
        std::size_t k = 0;
        bool vowel = false;
        for (const auto& c : characters) {
            if (!isKoreanSyllable(c)) ++k;
            vowel = vowel || Hangul::isVowel(c);
        }
        if (k == 0) return 0;
        if (k < n) {
            float d = 0;
            if (!whole && !isKoreanSyllable(characters.back()) && !Hangul::isVowel(characters.back())) d = -1;
            return 2.5f * (static_cast<float>(k) + d);
        }
        const bool repeated =
            n >= 2 && std::all_of(characters.begin(), characters.end(), [&](const auto& c) { return c == characters[0]; });
        if (repeated) return 0.5f;
        return vowel ? 2.5f * static_cast<float>(k) : 0.8f * static_cast<float>(k) + 2.5f;
    }
    // Vietnamese: any character outside the parts table, or letters that form no syllable, cost
    // 2.5.
    if (tongue.info.code == "vi") {
        const auto& parts = Vietnamese::parts();
        Vietnamese::Letters letters;
        for (const auto& c : characters) {
            const auto found = parts.find(c);
            if (found == parts.end()) return 2.5f;
            letters.push_back(found->second);
        }
        return Vietnamese::isSyllable(letters) ? 0.0f : 2.5f;
    }
    // With signs, each run of marks costs 2.5 when it follows no letter of category Lo or Lm.
    if (tongue.hasSigns) {
        float cost = 0;
        bool unattached = true;
        for (const char32_t s : platform::toUtf32(text)) {
            const auto category = u_charType(static_cast<UChar32>(s));
            if (isMark(s)) {
                if (unattached) cost += 2.5f;
                unattached = false;
            } else {
                unattached = !(category == U_OTHER_LETTER || category == U_MODIFIER_LETTER);
            }
        }
        return cost;
    }
    float cost = 0;
    // Otherwise, each standalone accent character costs 5. In text that is not all capitals, a
    // capital after the first character costs 5 once, so "hEllo" pays and "HELLO" does not.
    static const std::set<std::string, std::less<>> accents{"\u00B4", "\u02C7", "\u02DC", "\u00A8", "`", "^"};
    for (const auto& c : characters)
        if (accents.contains(c)) cost += 5.0f;
    if (tongue.info.hasCapitals && platform::uppercased(text) != text) {
        for (std::size_t i = 1; i < characters.size(); ++i)
            if (u_isupper(static_cast<UChar32>(firstScalar(characters[i])))) {
                cost += 5.0f;
                break;
            }
    }
    // A finished word of 4 or more characters with no listed vowel, even after folding, costs 5
    // when the tongue has no letter table and its first scalar's script number is 1 to 4.
    if (!tongue.letters && whole && characters.size() >= 4) {
        static constexpr std::u32string_view vowels = U"aeiouyаеёиоуыэюяіїєαεηιουωաեէըիոօ";
        const auto isVowel = [](const std::string& c) {
            const auto s = platform::toUtf32(c);
            return s.size() == 1 && vowels.find(s.front()) != std::u32string_view::npos;
        };
        bool any = false;
        for (const auto& c : characters) {
            const std::string lower = platform::lowercased(c);
            const auto plain = CrossoverTongue::folded(lower);
            any = any || isVowel(lower) || (plain && isVowel(*plain));
        }
        const auto script = CrossoverScript::of(firstScalar(text));
        if (!any && script >= 1 && script <= 4) cost += 5.0f;
    }
    return cost;
}

float oddity(const CrossoverReading& reading, const std::vector<std::string>& letters, const CrossoverTongue& tongue) {
    const std::size_t n = letters.size();
    const float a = static_cast<float>(std::max<std::size_t>(n, 1));
    float cost = 0;
    if (tongue.letters && n > 0) {
        const auto& table = *tongue.letters;
        const int g = table.count;
        // Each letter is scored as a mixture: 0.4 spread over max(count, 20) letters, plus 0.6
        // times the table's probability. A letter the table cannot number takes the floor alone
        // and restarts the context.
        const double q = 0.4 / std::max(g, 20);
        int last = g, before = g;
        for (const auto& letter : letters) {
            auto number = table.number(letter);
            if (!number)
                if (const auto plain = CrossoverTongue::folded(letter)) number = table.number(*plain);
            if (!number) {
                cost += static_cast<float>(-std::log(q));
                before = last;
                last = g;
                continue;
            }
            const double b = table.byte(before, last, *number);
            cost += static_cast<float>(-std::log(q + 0.6 * std::exp(-b / 32)));
            before = last;
            last = *number;
        }
    } else if (!tongue.letters) {
        cost = tongue.any * a;
    }
    // Length prior for 1 to 9 keys; beyond that it falls by a factor of 0.6 per key from 0.002, so
    // 11 keys gives 0.002·0.36 = 0.00072.
    static constexpr double lengths[] = {0.05, 0.22, 0.30, 0.20, 0.08, 0.03, 0.01, 0.004, 0.002};
    double c = 1;
    if (n >= 1 && n <= 9) c = lengths[n - 1];
    else if (n > 9) c = 0.002 * std::pow(0.6, static_cast<double>(n - 9));
    const float m = misplacedCost(reading.text, tongue, true);
    float o = 0;
    // A misplaced Korean text that holds a vowel jamo costs 5 more on the random-key path.
    if (tongue.language.code == "ko" && m > 1) {
        for (const auto& ch : charactersOf(reading.text))
            if (Hangul::isVowel(ch)) o = 5.0f;
    }
    // Mixes a letter-table path, which carries its letter and shape costs, with a random-key path
    // weighted by length. A short-list word adds e^−10.2, and the reading's distance is subtracted
    // at the end.
    float v = logSum(-5.115996f - cost - m, static_cast<float>(std::log(0.02 * c)) - tongue.any * a - o);
    if (CrossoverShort::isOne(reading.text, tongue)) v = logSum(v, -10.2f);
    return v - reading.distance;
}

}  // namespace CrossoverScorer

}  // namespace velmoran
