#include "VelmoranKit/Keyboard/ScriptRules.hpp"

#include <array>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

LetterEdit::LetterEdit(std::string_view replacing, std::string_view with) {
    const auto from = platform::characters(replacing);
    const auto to = platform::characters(with);
    std::size_t shared = 0;
    std::size_t bytes = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) bytes += from[shared++].size();
    this->replacing = std::string(replacing.substr(bytes));
    insert = std::string(with.substr(bytes));
}

void LetterEdit::apply(TextTarget& target) const {
    if (!replacing.empty()) target.takeBack(replacing);
    if (!insert.empty()) target.insertText(insert);
}

}  // namespace velmoran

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
