/*
 * Gives each word a prior log-odds of having been meant in another language, and updates the
 * belief after each word. While fresh, the prior follows the memory's leaning for the pair, its
 * start-wrong factor and the script of the letter before. After a verdict, the strongest
 * probability that verdict gave the language dominates. judged and passed both end freshness and
 * count chosen down; damp lowers calm toward calmest.
 */
#include "VelmoranKit/Keyboard/CrossoverBelief.hpp"

#include <algorithm>
#include <cmath>

#include "VelmoranKit/Keyboard/CrossoverMemory.hpp"
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran {

float CrossoverBelief::prior(const CrossoverTongue& meant, const CrossoverTongue& on, const CrossoverMemory& memory,
                             CrossoverField field, std::optional<std::uint32_t> before) const {
    double c = memory.leans(meant.language, on.language, field);
    double p = 0;
    bool settled = false;
    if (fresh) {
        c *= memory.startsWrong(on.language, meant.language);
        const auto theirs = meant.script(), ours = on.script();
        // Only when both scripts are known and differ: a preceding letter in the meant script
        // multiplies c by 1.8, so 0.2 becomes 0.36; one in the typed script multiplies it by 0.6.
        if (before && theirs && ours && *theirs != *ours) {
            if (*before == *theirs) c *= 1.8;
            else if (*before == *ours) c *= 0.6;
        }
        // A strong fresh leaning fixes p at calm × 0.1, or at calm × 0.0005 while a hand-picked
        // language still counts down.
        if (c > 0.1) {
            p = calm * (chosen > 0 ? 0.0005 : 0.1);
            settled = true;
        }
    } else {
        const auto found = wrong.find(meant.language.code);
        const double h = found == wrong.end() ? 0.0 : std::min<double>(found->second, 0.5);
        const auto pair = memory.pairs.find(CrossoverMemory::pairKey(on.language, meant.language));
        const double l = pair == memory.pairs.end() ? 1.0 : std::min(pair->second.mixed / 20.0 + 1, 4.0);
        // The held probability is capped at 0.5. With h 0.5, c 0.04 and l 1, c becomes 0.46 + 0.2
        // × 0.5 × 0.004 = 0.4604.
        c = 0.92 * h + std::sqrt(std::max(c, 0.0)) * (1 - h) * 0.004 * l;
    }
    // While chosen is at least 1, any c above 0.0005 is held at calm × 0.0005; otherwise p scales
    // c by calm.
    if (!settled) p = chosen >= 1 && c > 0.0005 ? calm * 0.0005 : c * calm;
    // Not a number clamps low: an unknown prior never speaks for a change.
    if (!(p > 2e-5)) p = 2e-5;
    if (p > 0.95) p = 0.95;
    // Log-odds of the clamped p, so the result lies between about −10.8 (p 2e-5) and 2.94 (p
    // 0.95); p 0.5 gives 0.
    return static_cast<float>(std::log(p / (1 - p)));
}

void CrossoverBelief::judged(const CrossoverVerdict& verdict) {
    std::map<std::string, float> made;
    for (const auto& m : verdict.meant) {
        // Log-odds back to probability; a language named twice keeps its highest value.
        const float s = 1 / (1 + std::exp(-m.odds));
        auto& slot = made[m.language.code];
        if (s > slot) slot = s;
    }
    wrong = std::move(made);
    fresh = false;
    chosen = std::max(chosen - 1, 0);
}

void CrossoverBelief::passed() {
    fresh = false;
    chosen = std::max(chosen - 1, 0);
    // Each word passed without a verdict lowers every held probability by the factor 0.92.
    for (auto& [code, value] : wrong) value *= 0.92f;
}

// Each call multiplies calm by 0.15 with a floor of calmest: 1 → 0.15 → 0.0225 → 0.003375 → 0.002,
// then 0.002 stays.
void CrossoverBelief::damp() { calm = std::max(calm * 0.15f, calmest); }

}  // namespace velmoran
