// Learning from words that stand as typed: the belief and the running
// evidence of what the user writes follow every word, and a word enters the
// memory only once the word after it confirms the language.
#include <algorithm>
#include <array>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran {

namespace {

// Bonuses for a word the host's dictionary knows, by keystroke letters.
constexpr std::array<float, 9> inProgressBonus{0, 0, 0, 0.3f, 0.9f, 1.6f, 2.4f, 3.2f, 4.0f};
// Both tables are indexed by the key count clamped to 0–8, so every word of eight or more keys
// gets the last bonus.
constexpr std::array<float, 9> wholeBonus{0, 0, 0.6f, 1.3f, 2.4f, 3.4f, 4.3f, 5.0f, 5.5f};

// A dictionary answer of true adds a bonus and false a penalty, while no answer adds nothing. For
// example, a whole word of five keys that the dictionary knows scores logSum(known, novel + 3.4).
float score(const CrossoverWeight& w) {
    float bonus = 0;
    const auto index = static_cast<std::size_t>(std::clamp(w.keys, 0, 8));
    if (w.dictionary == true) bonus = w.whole ? wholeBonus[index] : inProgressBonus[index];
    else if (w.dictionary == false) bonus = w.whole ? (w.keys < 3 ? -0.7f : -2.0f) : (w.keys < 4 ? -0.3f : -1.6f);
    return CrossoverScorer::logSum(w.known, w.novel + bonus);
}

}  // namespace

// Learning happens only in text, chat and social fields, and never while the user keeps words as
// typed.
bool CrossoverEngine::learnsHere() const {
    return learns && !keepsAsTyped &&
           (field == CrossoverField::text || field == CrossoverField::chat || field == CrossoverField::social);
}

// A learnable word has 1 to 24 characters, each scalar a letter, combining mark or apostrophe. A
// single character must have a scalar outside ASCII, and a cased word written wholly in capitals
// is refused: "NASA" fails, "Hello" passes.
bool CrossoverEngine::learnable(std::string_view word) {
    const auto characters = platform::characters(word);
    if (characters.empty() || characters.size() > 24) return false;
    const auto scalars = platform::toUtf32(word);
    for (const char32_t c : scalars) {
        const auto u = static_cast<UChar32>(c);
        const bool fits = u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_M_MASK) != 0 ||
                          c == U'\'' || c == U'\u2019';
        if (!fits) return false;
    }
    if (characters.size() == 1)
        return std::any_of(scalars.begin(), scalars.end(), [](char32_t c) { return c >= 0x80; });
    return platform::uppercased(word) != word || platform::lowercased(word) == word;
}

void CrossoverEngine::stood(const std::optional<CrossoverVerdict>& verdict, const std::string& after,
                            const KeyboardLanguage& on, bool learnableHere) {
    // Read before belief.judged, which can change whether the belief is fresh.
    const bool wasFresh = belief.fresh;
    // Words after numbers, glued words, laughter and crossings the user refused are not judged,
    // and they only pass the belief.
    bool judges = verdict && !run.afterNumber && !run.glued && !CrossoverPolicy::laughs(run.presses);
    if (judges)
        if (const auto* first = verdict->first())
            judges = !isPutBack(refusal(platform::lowercased(run.text), on, first->language));
    if (judges) {
        belief.judged(*verdict);
        note(*verdict);
    } else if (!run.presses.empty()) {
        belief.passed();
    }
    if (!run.presses.empty() || !run.text.empty()) {
        const bool certain = verdict && CrossoverPolicy::isCertain(*verdict);
        // row_ grows before count() runs, so count sees the streak including this word; an
        // uncertain word resets it only afterwards.
        if (certain) ++row_;
        count();
        if (!certain) row_ = 0;
        // An uncertain word waits in maybe_. It enters the memory only when the next word is
        // certain and in the same language, and any other next word drops it.
        const auto old = std::exchange(maybe_, std::nullopt);
        ++words_;
        const CrossoverTongue* here = tongue(on);
        if (learnableHere && learnsHere() && !run.left && !run.asTyped && run.alone && !run.crossed && verdict &&
            here && here->info.spaces && learnable(run.text)) {
            Learnt canon{CrossoverTongue::canonical(run.text, on, here->hasSigns), on};
            if (!certain) {
                maybe_ = std::move(canon);
            } else {
                if (old && old->language == on) add(*old);
                kept_ = std::move(canon);
                // A fresh belief confirmed by this certain word starts the memory's session in
                // this language.
                if (wasFresh) {
                    memory.began(on, on, languages());
                    began_ = Began{on, on};
                }
            }
        }
        if (run.tookBack) keep(secret.number(platform::lowercased(run.text), *run.tookBack));
        if (!run.left && run.alone && !run.afterNumber && !run.asTyped && verdict) {
            earlier.push_back(CrossoverWord{run, after, verdict});
            while (earlier.size() > 4) earlier.erase(earlier.begin());
        } else {
            earlier.clear();
        }
    }
    // The run and split answers are reset on every call, even for an empty word.
    run = CrossoverRun{};
    splitAnswers_.clear();
}

void CrossoverEngine::note(const CrossoverVerdict& verdict) {
    for (const auto& k : keys_) {
        auto& value = written_[k.language.code];
        // Every keyboard language decays by 0.7 per judged word, so 10 becomes 7. operator[] also
        // creates a zero entry for any language not seen before.
        value *= 0.7f;
    }
    // Each language's score is taken relative to the typed language and clamped to ±4: 7 plus a
    // delta of 6 gives 11.
    const float here = score(verdict.here) - verdict.here.cost;
    for (const auto& same : verdict.same) {
        const float delta = score(same.weight) - same.weight.cost - here;
        // Not a number adds nothing: the evidence must stay comparable.
        if (std::isnan(delta)) continue;
        written_[same.language.code] += std::clamp(delta, -4.0f, 4.0f);
    }
}

void CrossoverEngine::add(const Learnt& word) {
    if (!learnsHere()) return;
    const auto number = secret.number(word.word, word.language.code);
    // A word is counted once per memory session, and repeats are dropped here.
    if (!counted_.insert(number).second) return;
    std::optional<std::vector<std::string>> letters;
    // Strokes are stored only for tongues without letters.
    if (const CrossoverTongue* t = tongue(word.language); t && !t->letters)
        letters = CrossoverTongue::strokes(word.word, word.language, t->hasSigns);
    memory.wrote(number, letters, word.language, field);
    // Each added word records which language followed the one added before.
    if (keptBefore_) memory.followed(word.language, *keptBefore_);
    keptBefore_ = word.language;
    changed();
}

void CrossoverEngine::changed() {
    // The owner is told once every eight learnt changes.
    if (++unsaved_ < 8) return;
    unsaved_ = 0;
    if (onLearnt) onLearnt();
}

int CrossoverEngine::times(const std::string& word, const KeyboardLanguage& in) const {
    // Without learning, every word counts as never written.
    if (!learns) return 0;
    return memory.times(secret.number(CrossoverTongue::canonical(word, in, false), in.code), in);
}

std::optional<KeyboardLanguage> CrossoverEngine::best(float over) const {
    const std::string* top = nullptr;
    float most = -INFINITY;
    for (const auto& [code, value] : written_)
        if (!top || value > most) {
            top = &code;
            most = value;
        }
    // The leader must exceed `over` and belong to a current keyboard; otherwise there is no best.
    if (!top || !(most > over)) return std::nullopt;
    for (const auto& k : keys_)
        if (k.language.code == *top) return k.language;
    return std::nullopt;
}

std::optional<KeyboardLanguage> CrossoverEngine::assists(const std::function<bool(const KeyboardLanguage&)>& test) const {
    const auto b = best(5);
    if (!b) return std::nullopt;
    // A leader above 5 is enough when the test accepts it; otherwise it needs more than 8.
    if (test && test(*b)) return b;
    const auto at = written_.find(b->code);
    return at != written_.end() && at->second > 8 ? b : std::nullopt;
}

void CrossoverEngine::forget(std::optional<platform::Date> date) {
    // Forgetting restarts the memory from now and clears put-back words and passedBy_, but leaves
    // the running evidence, kept_ and maybe_ untouched.
    memory = CrossoverMemory(platform::Date::now());
    putBack_ = CrossoverKept{};
    passedBy_.clear();
    forgotten = date;
}

void CrossoverEngine::unkeep() {
    // Drops both the confirmed word and the one waiting for confirmation, so the next certain word
    // adds nothing from before.
    kept_.reset();
    maybe_.reset();
}

}  // namespace velmoran
