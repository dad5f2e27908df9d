#pragma once
// The priors of other-language readings across the words of one text: open
// at first, following what the last judged word looked like, low for a while
// after the user picked a language by hand, damped for good by each change
// taken back or offer refused.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "VelmoranKit/Keyboard/CrossoverField.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class CrossoverTongue;
struct CrossoverMemory;
struct CrossoverVerdict;

struct CrossoverBelief {
    static constexpr float calmest = 0.002f;

    bool fresh = true;
    int chosen = 0;
    std::map<std::string, float> wrong;
    float calm = 1.0f;
    std::optional<KeyboardLanguage> last;

    // The log-odds that the user meant `meant` while typing on `on`; `before`
    // is the script of the nearest letter before the word.
    float prior(const CrossoverTongue& meant, const CrossoverTongue& on, const CrossoverMemory& memory,
                CrossoverField field, std::optional<std::uint32_t> before) const;
    void judged(const CrossoverVerdict& verdict);
    void passed();
    // A change taken back by hand or an offer refused.
    void damp();

    friend bool operator==(const CrossoverBelief&, const CrossoverBelief&) = default;
};

}  // namespace velmoran
