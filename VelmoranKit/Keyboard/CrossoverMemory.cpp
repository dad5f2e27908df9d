/*
 * Keeps per-language learning for the switcher and answers questions from it. wrote feeds three
 * stores at once: Words counts keyed numbers, Letters counts consecutive character pairs, and uses
 * tracks, with decay, which language each field was written in. followed, began, unbegan, unwanted
 * and stood adjust the per-pair tallies in pairs. The const readers times, share, cost,
 * startsWrong and leans turn those stores into counts, rates, a smoothed pair cost and clamped
 * factors. Each reader falls back to a neutral value when a store is missing or too thin, and
 * every counter is held in range by saturation, halving, pruning, decay or a cap.
 */
#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

// The first scalar of a character; none for an empty one.
std::optional<std::uint32_t> letterValue(const std::string& character) {
    // Only the first scalar is kept, so a character made of several scalars is counted by its
    // first one alone; an empty character yields nullopt.
    const auto scalars = platform::toUtf32(character);
    if (scalars.empty()) return std::nullopt;
    return static_cast<std::uint32_t>(scalars[0]);
}

// Halves every count; those that reach 0 go.
template <class Map>
void halve(Map& counts) {
    // The iterator advances by erase's return or by std::next, so erasing inside the loop stays
    // valid. Example: counts 5, 3 and 1 become 2 and 1, and the 1 becomes 0 and is removed.
    for (auto at = counts.begin(); at != counts.end();) {
        at->second = static_cast<typename Map::mapped_type>(at->second / 2);
        at = at->second == 0 ? counts.erase(at) : std::next(at);
    }
}

}  // namespace

void CrossoverMemory::Words::add(std::uint32_t number) {
    // operator[] inserts a zero count for a new number before the increment; the uint8 count stops
    // at 250.
    auto& count = counts[number];
    if (count < 250) ++count;
    seen += 1;
    // Past 12000 sightings the table ages: seen halves (12001 becomes 6000.5) and every count
    // halves, dropping those that were 1.
    if (seen > 12000) {
        seen *= 0.5f;
        halve(counts);
    }
    // Pruning runs only above 1500 entries. Each pass raises the threshold t and drops entries
    // counted at most t until 1100 remain, so the rarest numbers go first; keys are snapshotted so
    // that erasing does not disturb the walk.
    for (int t = 1; counts.size() > 1500 && t <= 249; ++t) {
        std::vector<std::uint32_t> snapshot;
        snapshot.reserve(counts.size());
        for (const auto& entry : counts) snapshot.push_back(entry.first);
        for (auto key : snapshot) {
            if (counts.size() <= 1100) break;
            if (auto at = counts.find(key); at != counts.end() && at->second <= t) counts.erase(at);
        }
    }
}

void CrossoverMemory::Letters::add(const std::vector<std::string>& characters) {
    // prev starts at 0, so the first character is keyed as following 0, the same start value cost
    // uses.
    std::uint64_t prev = 0;
    for (const auto& character : characters) {
        const auto v = letterValue(character);
        // Characters without a scalar are skipped and prev is left as it was, so the pair bridges
        // over them.
        if (!v) continue;
        // The previous scalar goes in the high 32 bits and this one in the low 32; cost splits
        // keys the same way.
        const std::uint64_t key = (prev << 32) | *v;
        if (auto at = pairs.find(key); at != pairs.end()) {
            if (at->second < 60000) ++at->second;
        } else if (pairs.size() < 1200) {
            pairs.emplace(key, 1);
        }
        prev = *v;
    }
    // Checked after the whole text: if any pair passed 4000, every pair halves and those at 1
    // vanish.
    const bool over = std::any_of(pairs.begin(), pairs.end(), [](const auto& e) { return e.second > 4000; });
    if (over) {
        halve(pairs);
    }
}

// Drops words and letters for languages whose codes are absent from keeping; uses and pairs are
// left as they are.
void CrossoverMemory::trim(const std::vector<KeyboardLanguage>& keeping) {
    auto kept = [&keeping](const std::string& code) {
        return std::any_of(keeping.begin(), keeping.end(), [&code](const auto& l) { return l.code == code; });
    };
    std::erase_if(words, [&](const auto& e) { return !kept(e.first); });
    std::erase_if(letters, [&](const auto& e) { return !kept(e.first); });
}

int CrossoverMemory::counted() const {
    float sum = 0;
    // Sums the decayed seen of each language as floats and truncates, so 2.5 plus 3.7 gives 6.
    for (const auto& [code, table] : words) sum += table.seen;
    return static_cast<int>(sum);
}

int CrossoverMemory::times(std::uint32_t number, const KeyboardLanguage& in) const {
    const auto table = words.find(in.code);
    if (table == words.end()) return 0;
    const auto at = table->second.counts.find(number);
    return at == table->second.counts.end() ? 0 : at->second;
}

CrossoverMemory::Share CrossoverMemory::share(std::uint32_t number, const KeyboardLanguage& in,
                                              std::uint8_t least) const {
    const auto table = words.find(in.code);
    // An empty Share (0, 0) when nothing was seen; the negated comparison also sends a NaN seen
    // here.
    if (table == words.end() || !(table->second.seen > 0)) return {};
    const auto at = table->second.counts.find(number);
    const std::uint8_t count = at == table->second.counts.end() ? 0 : at->second;
    // A count below least reads as share 0 but still reports seen. Example: count 6, seen 300 and
    // least 3 give 0.02.
    return Share{count >= least && count > 0 ? static_cast<float>(count) / table->second.seen : 0.0f,
                 table->second.seen};
}

std::optional<float> CrossoverMemory::cost(const std::vector<std::string>& characters,
                                           const KeyboardLanguage& in) const {
    const auto table = letters.find(in.code);
    // No cost until the language has at least 61 distinct pairs and more than 400 counted pairs,
    // so nullopt means not enough data.
    if (table == letters.end() || table->second.pairs.size() < 61) return std::nullopt;
    std::unordered_map<std::uint32_t, float> from, to;
    float T = 0;
    // from sums the counts by preceding scalar and to by following scalar; T is the grand total.
    for (const auto& [key, n] : table->second.pairs) {
        from[static_cast<std::uint32_t>(key >> 32)] += n;
        to[static_cast<std::uint32_t>(key & 0xFFFFFFFFu)] += n;
        T += n;
    }
    if (T <= 400) return std::nullopt;
    float cost = 0;
    std::uint32_t prev = 0;
    for (const auto& character : characters) {
        // A character with no scalar becomes 0, the same value used for the start.
        const std::uint32_t v = letterValue(character).value_or(0);
        const auto toAt = to.find(v);
        const float a = toAt != to.end() ? toAt->second + 2 : 2;
        const auto pairAt = table->second.pairs.find((static_cast<std::uint64_t>(prev) << 32) | v);
        const float n = pairAt != table->second.pairs.end() ? pairAt->second : 0;
        const auto fromAt = from.find(prev);
        const float d = fromAt != from.end() ? fromAt->second + 20 : 20;
        // Smoothed pair probability: the following scalar's overall rate, weighted as 20
        // pseudo-counts, plus the pair count, over the preceding scalar's total plus 20. Since a
        // is at least 2, p is positive and its log finite. Example: T 1000, a 100, n 10 and d 500
        // give p of about 0.0236, adding about 3.75.
        const float p = ((a / (T + 120)) * 20 + n) / d;
        cost -= std::log(p);
        prev = v;
    }
    // Lower sums mean the sequence fits this language's pairs better; longer texts sum more terms.
    return cost;
}

float CrossoverMemory::startsWrong(const KeyboardLanguage& on, const KeyboardLanguage& meaning) const {
    const auto at = pairs.find(pairKey(on, meaning));
    const float r = at != pairs.end() ? at->second.right : 0;
    const float w = at != pairs.end() ? at->second.wrong : 0;
    // The prior counts as 0.8 wrong in 40, so with no data the rate is 0.02. Example: right 100
    // and wrong 10 give 10.8/150 = 0.072, inside the 0.004 to 0.08 clamp.
    const float prior = 0.02f * 40.0f;
    return std::clamp((w + prior) / (r + w + 40), 0.004f, 0.08f);
}

float CrossoverMemory::leans(const KeyboardLanguage& to, const KeyboardLanguage& from, CrossoverField in) const {
    const auto table = uses.find(std::string(rawValue(in)));
    if (table == uses.end()) return 1;
    float sum = 0;
    for (const auto& [code, value] : table->second) sum += value;
    if (!(sum > 20)) return 1;
    auto value = [&table](const std::string& code) {
        const auto at = table->second.find(code);
        return at == table->second.end() ? 0.0f : at->second;
    };
    // Square root of the smoothed ratio of to's use against from's in this field, clamped.
    // Example: to 32 and from 5 give sqrt(36/9) = 2, clamped to 1.5.
    return std::clamp(std::sqrt((value(to.code) + 4) / (value(from.code) + 4)), 0.4f, 1.5f);
}

void CrossoverMemory::wrote(std::uint32_t number, const std::optional<std::vector<std::string>>& written,
                            const KeyboardLanguage& in, CrossoverField field) {
    // Creates the language's tables on first use; letters are counted only when the written
    // characters were given.
    words[in.code].add(number);
    if (written) letters[in.code].add(*written);
    auto& table = uses[std::string(rawValue(field))];
    // Every language's use in this field decays by 0.995 before the new one gains 1, so a steady
    // stream tends toward 200.
    for (auto& [code, value] : table) value *= 0.995f;
    table[in.code] += 1;
}

void CrossoverMemory::followed(const KeyboardLanguage& language, const KeyboardLanguage& after) {
    // A language following itself is not a crossover and records nothing.
    if (language.code == after.code) return;
    // Keyed after>language; mixed decays like uses and approaches 200 under repeats.
    auto& pair = pairs[pairKey(after, language)];
    pair.mixed = pair.mixed * 0.995f + 1;
}

void CrossoverMemory::began(const KeyboardLanguage& on, const KeyboardLanguage& meaning,
                            const std::vector<KeyboardLanguage>& among) {
    // Each candidate other than on is scored: wrong when the text meant that language, right
    // otherwise. Both decay by 0.99 first, so neither reaches 100.
    for (const auto& other : among) {
        if (other.code == on.code) continue;
        auto& pair = pairs[pairKey(on, other)];
        pair.right *= 0.99f;
        pair.wrong *= 0.99f;
        if (other.code == meaning.code) {
            pair.wrong += 1;
        } else {
            pair.right += 1;
        }
    }
}

void CrossoverMemory::unbegan(const KeyboardLanguage& on, const KeyboardLanguage& meaning,
                              const std::vector<KeyboardLanguage>& among) {
    // Takes back began's increment but not its decay, and never goes below 0; pairs missing before
    // are created at 0.
    for (const auto& other : among) {
        if (other.code == on.code) continue;
        auto& pair = pairs[pairKey(on, other)];
        if (other.code == meaning.code) {
            pair.wrong = std::max(pair.wrong - 1, 0.0f);
        } else {
            pair.right = std::max(pair.right - 1, 0.0f);
        }
    }
}

void CrossoverMemory::unwanted(const KeyboardLanguage& from, const KeyboardLanguage& to, float by) {
    auto& pair = pairs[pairKey(from, to)];
    // Confidence grows by by and is capped at 3; stood lowers it again.
    pair.surer = std::min(pair.surer + by, 3.0f);
}

void CrossoverMemory::stood(const KeyboardLanguage& from, const KeyboardLanguage& to) {
    const auto at = pairs.find(pairKey(from, to));
    // Only an existing positive value drops, by 0.15 with a floor at 0; unlike unwanted, no pair
    // is created.
    if (at != pairs.end() && at->second.surer > 0) at->second.surer = std::max(at->second.surer - 0.15f, 0.0f);
}

}  // namespace velmoran
