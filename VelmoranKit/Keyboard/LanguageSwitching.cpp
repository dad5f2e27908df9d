/*
 * Maps each `LanguageSwitching` case to its stored text and back. Reading back scans `allCases`
 * against `rawValue`, so the two directions agree by construction, and any unknown text gives
 * none.
 */
#include "VelmoranKit/Keyboard/LanguageSwitching.hpp"

namespace velmoran {

std::string_view rawValue(LanguageSwitching switching) {
    switch (switching) {
        case LanguageSwitching::off: return "off";
        case LanguageSwitching::offer: return "offer";
        case LanguageSwitching::automatic: return "automatic";
    }
    // This is reached only for a value outside the three cases, which reads as "automatic".
    return "automatic";
}

std::optional<LanguageSwitching> fromLanguageSwitchingRaw(std::string_view raw) {
    for (LanguageSwitching switching : LanguageSwitchings::allCases) {
        if (rawValue(switching) == raw) return switching;
    }
    return std::nullopt;
}

}  // namespace velmoran
