// Weighing a word: the question put to the scorer over the other keyboard
// languages, the dictionary questions the verdict leaves open, whether the
// host's dictionary can be trusted at all, and the engine's word tests.
#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

CrossoverKnowing CrossoverEngine::knowing() const {
    // Without learning only names are known. With it, memory and secret are copied into the
    // closures, and the strictness flag passes 3 or 5 to share; a language with no learnt words
    // answers an empty Seen.
    CrossoverKnowing knowing;
    std::set<std::string> known = names;
    knowing.isName = [known = std::move(known)](const std::string& word) { return known.contains(word); };
    if (!learns) return knowing;
    // The knowing works on copies: learning later does not change a weighing under way.
    auto mind = std::make_shared<const CrossoverMemory>(memory);
    const CrossoverSecret key = secret;
    knowing.share = [mind, key](const std::string& word, const KeyboardLanguage& language,
                                bool strict) -> CrossoverKnowing::Seen {
        if (!mind->words.contains(language.code)) return {};
        const auto share = mind->share(key.number(word, language.code), language, strict ? 3 : 5);
        return {share.share, share.seen};
    };
    knowing.letters = [mind](const std::vector<std::string>& characters, const KeyboardLanguage& language) {
        return mind->cost(characters, language);
    };
    return knowing;
}

std::optional<CrossoverEngine::Question> CrossoverEngine::question(const KeyboardLanguage& on) {
    // No question for a run with no presses, left, not alone or crossed.
    if (run.presses.empty() || run.left || !run.alone || run.crossed) return std::nullopt;
    const CrossoverTongue* current = tongue(on);
    if (!current) return std::nullopt;
    const CrossoverMemory blank(platform::Date::now());
    // Priors come from a blank memory when not learning, so stored memory never sways them.
    const CrossoverMemory& mind = learns ? memory : blank;
    Question q;
    for (const auto& k : keys_) {
        if (k.language == on) continue;
        const CrossoverTongue* other = tongue(k.language);
        if (!other) continue;
        // Each other keyboard with a tongue is a candidate with its own prior; none gives no
        // question.
        q.others.push_back({other, belief.prior(*other, *current, mind, field, run.before)});
    }
    if (q.others.empty()) return std::nullopt;
    q.run = run;
    q.current = current;
    q.knowing = knowing();
    return q;
}

CrossoverVerdict CrossoverEngine::weighed(const Question& q, bool whole, const KeyboardLanguage& on) {
    // The scorer's verdict is then completed by the dictionary questions in answered().
    return answered(
        CrossoverScorer::weigh(q.run.presses, q.run.text, *q.current, q.others, q.run.capital, whole, q.knowing), on,
        q.knowing);
}

void CrossoverEngine::weigh(const KeyboardLanguage& on, const std::function<void(const CrossoverVerdict&)>& then) {
    makeNow();
    const auto q = question(on);
    // then is called only when a question exists and is set.
    if (!q) return;
    const auto verdict = weighed(*q, false, on);
    if (then) then(verdict);
}

std::optional<CrossoverVerdict> CrossoverEngine::wholeWord(const KeyboardLanguage& on) {
    makeNow();
    const auto q = question(on);
    if (!q) return std::nullopt;
    return weighed(*q, true, on);
}

std::optional<CrossoverEngine::Question> CrossoverEngine::questionAgain(const std::string& typed,
                                                                        const KeyboardLanguage& on) {
    // Only after a partial crossing with more presses now than at the crossing: crossed at 3
    // presses with 5 now goes on, with 3 it does not. A negative count is taken as 0.
    if (!run.crossed || !(static_cast<std::size_t>(std::max(run.crossed->presses, 0)) < run.presses.size()))
        return std::nullopt;
    const CrossoverTongue* from = tongue(run.crossed->from);
    const CrossoverTongue* to = tongue(on);
    if (!from || !to) return std::nullopt;
    Question q;
    q.run = run;
    q.run.text = typed;
    // The run is weighed as typed on the language crossed from, with on as the only other at prior
    // 0.
    q.current = from;
    q.others = {{to, 0}};
    q.knowing = knowing();
    return q;
}

std::optional<CrossoverVerdict> CrossoverEngine::weighedAgain(const std::string& typed, const KeyboardLanguage& on) {
    const auto q = questionAgain(typed, on);
    if (!q) return std::nullopt;
    return weighed(*q, false, on);
}

namespace {

const CrossoverVerdict::Meant* firstIn(const CrossoverVerdict& verdict, const KeyboardLanguage& language) {
    for (const auto& m : verdict.meant)
        if (m.language == language) return &m;
    return nullptr;
}

}  // namespace

std::optional<CrossoverEngine::Again> CrossoverEngine::weighAgain(const std::string& typed,
                                                                  const KeyboardLanguage& on) {
    makeNow();
    const auto verdict = weighedAgain(typed, on);
    if (!verdict) return std::nullopt;
    const auto* m = firstIn(*verdict, on);
    // No reading in on gives a default Again; otherwise odds above -1 and whether it is a word not
    // yet whole.
    if (!m) return Again{};
    return Again{m->odds > -1, isWord(*m, false)};
}

std::optional<float> CrossoverEngine::evidence(const std::string& typed, const KeyboardLanguage& on) {
    const auto verdict = weighedAgain(typed, on);
    if (!verdict) return std::nullopt;
    const auto* m = firstIn(*verdict, on);
    // No reading in on gives -INFINITY; nullopt only when no question could be put.
    return m ? m->odds : -INFINITY;
}

std::optional<bool> CrossoverEngine::dictionaryAnswer(const std::string& word, const KeyboardLanguage& language,
                                                      bool whole, bool reading) {
    std::optional<bool> answer;
    // The host is asked only when trusted; the list is a fallback for readings that can only
    // confirm, so a list miss leaves no answer rather than false.
    if (trusts(language) && knows_) answer = knows_(word, language, whole);
    if (!answer && reading && listed && listed(word, language, whole)) answer = true;
    return answer;
}

void CrossoverEngine::ask(CrossoverVerdict& verdict, const KeyboardLanguage& on) {
    // Whole words use a bound of 8, partial ones 4. A question without a language is about the
    // typed word and uses on without the list.
    for (const auto& question : verdict.questions(verdict.whole ? 8.0f : 4.0f))
        if (const auto answer = dictionaryAnswer(question.word, question.language.value_or(on), verdict.whole,
                                                 question.language.has_value()))
            verdict.answered(*answer, question.word, question.language);
}

CrossoverVerdict CrossoverEngine::answered(CrossoverVerdict verdict, const KeyboardLanguage& on,
                                           const CrossoverKnowing& knowledge) {
    ask(verdict, on);
    if (const auto* current = tongue(on)) {
        // Only a reading no dictionary knows has a nearer spelling. A reading
        // whose letters the letter table finds unlikely is never near enough
        // to be asked about above, and the word list behind the correction
        // may lack it; it is asked here before its neighbour stands in for it.
        struct Answer {
            bool is;
            std::string word;
            KeyboardLanguage language;
        };
        std::vector<Answer> heard;
        CrossoverVerdict::Fix fix;
        if (fixes)
            fix = [&](const std::string& word, const KeyboardLanguage& language) -> std::optional<std::string> {
                const auto answer = dictionaryAnswer(word, language, verdict.whole, true);
                if (answer) heard.push_back({*answer, word, language});
                if (answer == true) return std::nullopt;
                return fixes(word, language);
            };
        const bool mended = verdict.mend(*current, lookup(), knowledge, fix);
        for (const auto& answer : heard) verdict.answered(answer.is, answer.word, answer.language);
        // A reading now known may stand near enough for the typed word to be asked about.
        if (mended || !heard.empty()) ask(verdict, on);
    }
    return verdict;
}

// ---- the host's dictionary ------------------------------------------------------------

bool CrossoverEngine::trusts(const KeyboardLanguage& language) {
    // A cached trust answers at once; otherwise the dictionary is probed.
    if (const auto at = trusted_.find(language.code); at != trusted_.end()) return at->second;
    return tryDictionary(language);
}

std::vector<std::string> CrossoverEngine::keyLetters(const CrossoverTongue& t) {
    // Single-character plain caps of letter places that are not marks; none without a layout.
    std::vector<std::string> letters;
    if (!t.layout) return letters;
    for (const auto& place : t.places) {
        if (place.kind != CrossoverTongue::Place::Kind::letter || place.isMark) continue;
        const KeyCap* cap = t.layout->letters().cap(place.id);
        if (cap && platform::characterCount(cap->plain) == 1) letters.push_back(cap->plain);
    }
    return letters;
}

bool CrossoverEngine::tryDictionary(const KeyboardLanguage& language) {
    const CrossoverTongue* t = tongue(language);
    if (!t) return false;
    const std::vector<std::string> letters = keyLetters(*t);
    // Fewer than five key letters are trusted without a probe or cache entry; a missing dictionary
    // is not trusted and not cached.
    if (letters.size() < 5) return true;
    if (!knows_) return false;
    const std::size_t n = letters.size();
    int claimed = 0;
    for (const std::size_t u : {1u, 4u, 7u}) {
        std::string nonsense;
        // Letter w of probe u has index (u + 5w + uw²) mod n: for u = 1 the raw indices are 1, 7,
        // 15, 25, 37, 51, 67, which with n = 26 give 1, 7, 15, 25, 11, 25, 15.
        for (std::size_t w = 0; w < 7; ++w) nonsense += letters[(u + 5 * w + u * w * w) % n];
        const auto answer = knows_(nonsense, language, true);
        // An unanswered probe returns false without caching, so the language is probed again
        // later.
        if (!answer) return false;
        if (*answer) ++claimed;
    }
    // Trusted when fewer than two of the three probes are claimed as words.
    const bool trusted = claimed < 2;
    trusted_[language.code] = trusted;
    return trusted;
}

bool CrossoverEngine::isCold() const {
    // After more than four passes with nothing to probe the engine never counts as cold; before
    // that, any keyboard language without a cached trust keeps it cold.
    if (warmed_ > 4) return false;
    return std::any_of(keys_.begin(), keys_.end(), [&](const Keys& k) { return !trusted_.contains(k.language.code); });
}

bool CrossoverEngine::warmNext() {
    // Probes at most one language per call and returns true when it did; warmed_ grows only on
    // passes that found none.
    for (const auto& k : keys_) {
        if (trusted_.contains(k.language.code) || !tongue(k.language)) continue;
        // A cheap first call makes the host load its dictionary.
        if (!knows_ || !knows_("a", k.language, true)) continue;
        tryDictionary(k.language);
        return true;
    }
    ++warmed_;
    return false;
}

// ---- word tests ---------------------------------------------------------------------------

bool CrossoverEngine::isWord(const CrossoverVerdict::Meant& meant, bool whole) {
    const CrossoverTongue* t = tongue(meant.language);
    if (!t) return false;
    // A known weight, a dictionary yes or an own share is enough; otherwise the word tests decide.
    if (meant.weight.known > -INFINITY || meant.weight.dictionary == true || meant.own > 0) return true;
    return word(meant.text, *t, whole);
}

bool CrossoverEngine::word(const std::string& text, const CrossoverTongue& t, bool whole) {
    const CrossoverAsk key{t.language.code, whole, text};
    // Answers, false ones too, are cached by language code, wholeness and text.
    if (const auto at = splitAnswers_.find(key); at != splitAnswers_.end()) return at->second;
    const auto answer = [&] {
        const auto canonical = whole ? CrossoverTongue::canonical(text, t.language, t.hasSigns)
                                     : CrossoverTongue::canonicalStart(text, t.language, t.hasSigns);
        if (t.words) {
            // A whole word needs a share of its own; a partial one is a word when some list word
            // starts with it.
            if (whole ? t.words->share(canonical) > 0 : t.words->shareStartingWith(canonical) > 0) return true;
        }
        // Names and short words count only for whole words; Korean falls back to the list after
        // the host.
        if (whole && (names.contains(platform::lowercased(text)) || CrossoverShort::isOne(text, t))) return true;
        if (trusts(t.language) && knows_ && knows_(text, t.language, whole) == true) return true;
        if (t.language.code == "ko") return listed && listed(text, t.language, whole);
        return false;
    }();
    splitAnswers_[key] = answer;
    return answer;
}

}  // namespace velmoran
