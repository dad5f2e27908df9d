#include "VelmoranKit/Keyboard/LetterKeys.hpp"

#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

namespace velmoran::LetterKeys {

std::optional<LetterEdit> edit(std::string_view before, std::string_view key, std::string_view code,
                               LanguageInfo::Composing composing, const LanguageLayout& layout,
                               std::optional<std::string>& composed) {
    if (code == "vi") return Vietnamese::edit(before, key, composing);
    if (code == "my") return Burmese::edit(before, key);
    if (code == "am") return Amharic::edit(before, key);
    const bool tibetan = code == "bo" || code == "dz";
    if (tibetan || code == "chr") {
        // After a key was swallowed into this very text, the next key is
        // not combined with it again.
        if (composed && *composed == before) return std::nullopt;
        auto made = tibetan ? Tibetan::edit(before, key) : Cherokee::edit(before, key);
        composed = made && made->replacing.empty() && made->insert.empty() ? std::optional<std::string>(before)
                                                                          : std::nullopt;
        return made;
    }
    if (code == "ff-Adlm") return Adlam::edit(before, key);
    if (code == "si") return Sinhala::edit(before, key);
    if (code == "mni") return Manipuri::edit(before, key);
    if (code == "ug") return Uyghur::edit(before, key);
    if (layout.joinsVowels()) return Indic::edit(before, key);
    return AccentKeys::edit(before, key, layout.id());
}

}  // namespace velmoran::LetterKeys
