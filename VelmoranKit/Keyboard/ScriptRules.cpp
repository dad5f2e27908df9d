#include "VelmoranKit/Keyboard/ScriptRules.hpp"

#include <array>

namespace velmoran::Indic {

bool composes(std::string_view id) {
    if (id == "ta.Tamil") return true;
    if (!id.ends_with("-Alphabetic")) return false;
    const std::string_view prefix = id.substr(0, id.find('.'));
    static constexpr std::array<std::string_view, 10> scripts{"hi", "mr", "bn", "gu", "kn", "ml", "or", "pa", "te", "ta"};
    for (auto s : scripts)
        if (prefix == s) return true;
    return false;
}

}  // namespace velmoran::Indic
