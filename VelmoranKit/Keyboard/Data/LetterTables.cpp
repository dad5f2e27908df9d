// The packed letter tables, the Korean jamo table and the English trigram
// table, compiled here only.
#include <cstddef>

#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::KeyboardData {

namespace {
struct Named {
    std::string_view name;
    std::size_t text;
};
#include "VelmoranKit/Keyboard/Data/LetterTables.inc"
#include "VelmoranKit/Keyboard/Data/LetterModels.inc"
}  // namespace

std::optional<std::string_view> letterTable(std::string_view code) {
    for (const auto& entry : names)
        if (entry.name == code) return texts[entry.text];
    return std::nullopt;
}

std::string_view koreanJamoTable() { return koreanJamo; }
std::string_view englishLetterTable() { return english; }

}  // namespace velmoran::KeyboardData
