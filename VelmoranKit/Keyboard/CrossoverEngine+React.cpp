// Changes and the user's reactions to them: a change may reach back over
// the words just before it; taking it back, refusing or passing an offer,
// deleting a changed word and switching back by hand teach the engine.
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran {

// Builds the change for the current word and, when back is set and both tongues exist, tries to
// take in earlier words from the newest backwards. The first word that fails any test ends the
// walk, so the taken stretch is always unbroken and ends at the current word; count records how
// many were taken in.
CrossoverChange CrossoverEngine::change(const CrossoverVerdict::Meant& meant, const KeyboardLanguage& on, bool whole,
                                        bool back) {
    std::string typed = run.text;
    std::string meantText = meant.text;
    int count = 0;
    const CrossoverTongue* there = tongue(meant.language);
    const CrossoverTongue* here = tongue(on);
    if (back && there && here) {
        // At most four earlier words are tried: with six in earlier only the last four are looked
        // at, with two both are.
        const std::size_t reach = std::min<std::size_t>(earlier.size(), 4);
        for (std::size_t i = 0; i < reach; ++i) {
            const auto& word = earlier[earlier.size() - 1 - i];
            // A word the user already put back for this pair stops the walk instead of being
            // skipped.
            if (isPutBack(refusal(platform::lowercased(word.run.text), on, meant.language))) break;
            if (!word.verdict) break;
            const CrossoverVerdict::Meant* m = nullptr;
            // Only the first reading of the earlier word in the target language is used; a word
            // with no such reading ends the walk.
            for (const auto& candidate : word.verdict->meant)
                if (candidate.language == meant.language) {
                    m = &candidate;
                    break;
                }
            if (!m) break;
            // How common the earlier word is in the current language's list; 0 when that tongue
            // has no list.
            const float share =
                here->words ? here->words->share(CrossoverTongue::canonical(word.run.text, on, here->hasSigns)) : 0.0f;
            if (!CrossoverPolicy::goesBack(*m, *m, share)) break;
            // An empty earlier text skips the press check and is taken in on the strength of
            // goesBack alone.
            if (!word.run.text.empty() &&
                !CrossoverPolicy::takes(word.run.text, word.run.presses, m->reading, *there))
                break;
            // Prepending in newest-first order leaves the text oldest first: earlier "ab" with
            // after " " and current "cd" give typed "ab cd".
            typed = word.run.text + word.after + typed;
            meantText = m->text + word.after + meantText;
            ++count;
        }
    }
    CrossoverChange out;
    out.typed = std::move(typed);
    out.meant = std::move(meantText);
    // lastTyped and lastMeant keep only the current word apart from the reached-back words, which
    // later reactions use to restore or learn it.
    out.lastTyped = run.text;
    out.lastMeant = meant.text;
    out.from = on;
    out.to = meant.language;
    out.steps = meant.reading.steps;
    out.whole = whole;
    out.back = count;
    // The evidence is the reading's odds less its prior and own share, the same margin part() uses
    // for a split.
    out.evidence = meant.odds - meant.prior - meant.own;
    return out;
}

void CrossoverEngine::crossed(const CrossoverChange& change) {
    maybe_.reset();
    // The starting pair is learnt only while belief is fresh or the change reached back over every
    // word counted in words_; any earlier recorded start is undone first, so only one is counted
    // at a time.
    if (learnsHere() && (belief.fresh || (change.back >= 1 && change.back == words_))) {
        const auto among = languages();
        if (began_) memory.unbegan(began_->keys, began_->meant, among);
        memory.began(change.from, change.to, among);
        began_ = Began{change.from, change.to};
    }
    earlier.clear();
    // A whole change ends the word and counts it; a partial one keeps the run going with the
    // changed text and remembers the old language, typed text and press count, which questionAgain
    // needs to weigh the presses typed after it.
    if (change.whole) {
        run = CrossoverRun{};
        ++words_;
    } else {
        run.crossed = CrossoverRun::Crossed{change.from, run.text, static_cast<int>(run.presses.size())};
        run.text = change.lastMeant;
    }
    belief.fresh = false;
    belief.chosen = 0;
    belief.wrong.clear();
    written_.clear();
    count();
    row_ = 0;
}

void CrossoverEngine::keep(std::uint32_t number) {
    putBack_.keep(number);
    if (learns) memory.kept.keep(number);
}

// The refusal numbers are made from lowercased text scoped by the language pair, so the same word
// refused for another pair is kept apart. lastTyped is always kept, and most and crossedAt too
// when non-empty and different from it.
void CrossoverEngine::reject(const Crossing& crossing, float surer) {
    const auto scope = CrossoverMemory::pairKey(crossing.from, crossing.to);
    const auto number = [&](const std::string& text) { return secret.number(platform::lowercased(text), scope); };
    keep(number(crossing.lastTyped));
    for (const auto* other : {&crossing.most, &crossing.crossedAt})
        if (!other->empty() && *other != crossing.lastTyped) keep(number(*other));
    if (learns) {
        // A surer of 0 only keeps the numbers; a positive one is also recorded against the pair.
        // changed() runs whenever the engine learns.
        if (surer > 0) memory.unwanted(crossing.from, crossing.to, surer);
        changed();
    }
}

void CrossoverEngine::tookBack(const Crossing& crossing, bool whole, bool byHand) {
    // Taking back by hand weighs 0.7 against the pair; an automatic take-back only keeps the
    // refusal numbers.
    reject(crossing, byHand ? 0.7f : 0.0f);
    // When the undone change was the recorded start, it is unlearnt; by hand the user is taken to
    // have started on the old language.
    if (began_ && *began_ == Began{crossing.from, crossing.to}) {
        const auto among = languages();
        memory.unbegan(crossing.from, crossing.to, among);
        if (byHand) {
            memory.began(crossing.from, crossing.from, among);
            began_ = Began{crossing.from, crossing.from};
        } else {
            began_.reset();
        }
    }
    unkeep();
    belief.wrong.clear();
    if (byHand) belief.damp();
    earlier.clear();
    // A partial take-back restores the typed text and marks the run left; doubted lets splitOf
    // still consider it and skips its put-back check there.
    if (whole) {
        run = CrossoverRun{};
    } else {
        run.crossed.reset();
        run.text = crossing.lastTyped;
        run.left = true;
        if (byHand) run.tookBack = CrossoverMemory::pairKey(crossing.from, crossing.to);
        else run.doubted = true;
    }
}

// Unlike a take-back, nothing is refused here: no numbers are kept and no weight recorded, only
// the start is undone and the run restored.
void CrossoverEngine::wasNoWord(const Crossing& crossing) {
    unkeep();
    if (began_ && *began_ == Began{crossing.from, crossing.to}) {
        memory.unbegan(crossing.from, crossing.to, languages());
        began_.reset();
    }
    belief.wrong.clear();
    earlier.clear();
    // With presses left the typed text stays in place; with none the run starts empty.
    if (!run.presses.empty()) {
        run.crossed.reset();
        run.text = crossing.lastTyped;
        run.left = true;
    } else {
        run = CrossoverRun{};
    }
}

void CrossoverEngine::stands(const Crossing& crossing) {
    // Every standing change is recorded; only a sure one, in a spaced language, and a learnable
    // word becomes the word to learn.
    if (learns) memory.stood(crossing.from, crossing.to);
    if (!crossing.sure || !learnsHere()) return;
    const CrossoverTongue* there = tongue(crossing.to);
    if (!there || !there->info.spaces || !learnable(crossing.lastMeant)) return;
    kept_ = Learnt{CrossoverTongue::canonical(crossing.lastMeant, crossing.to, there->hasSigns), crossing.to};
    row_ = 1;
}

void CrossoverEngine::goneAgain(const Crossing& crossing) {
    // The crossing waits in deleted_ until the next hand switch decides what the deletion meant.
    unkeep();
    deleted_ = crossing;
}

void CrossoverEngine::turnedByHand(const KeyboardLanguage& to) {
    // Any hand switch consumes the stored crossing, matching or not, so it is judged at most once.
    if (!deleted_) return;
    const Crossing gone = std::move(*deleted_);
    deleted_.reset();
    // The user deleted a changed word and went back to the language it was typed on.
    if (gone.from == to) reject(gone, 0.3f);
}

void CrossoverEngine::taken(const Crossing& crossing) {
    // Accepting an offer releases its refusal number from both stores, so it can be offered again.
    const auto number = refusal(platform::lowercased(crossing.lastTyped), crossing.from, crossing.to);
    putBack_.letGo(number);
    if (learns) memory.kept.letGo(number);
}

void CrossoverEngine::refused(const Crossing& crossing) {
    // A refusal weighs 0.7, like a take-back by hand, and also damps the belief.
    reject(crossing, 0.7f);
    belief.wrong.clear();
    belief.damp();
}

void CrossoverEngine::letGo(const Crossing& crossing) {
    if (crossing.done || crossing.lastTyped.empty()) return;
    const auto number = refusal(platform::lowercased(crossing.lastTyped), crossing.from, crossing.to);
    // An offer passed by twice is not offered again.
    if (++passedBy_[number] < 2) return;
    passedBy_.erase(number);
    reject(crossing, 0);
}

void CrossoverEngine::unwanted(const Crossing& crossing) {
    if (learns) memory.unwanted(crossing.from, crossing.to, 0.3f);
}

}  // namespace velmoran
