/*
 * Stores the current keyboard language and the list of recent languages in a defaults store, and
 * reads them back. If no store is set, every read returns nothing and every write is skipped.
 */
#include "VelmoranKit/Keyboard/LanguageMemory.hpp"

#include <algorithm>

#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

std::optional<KeyboardLanguage> LanguageMemory::language() const {
    if (!defaults_) return std::nullopt;
    const auto value = defaults_->object("keyboardLanguage");
    const std::string* text = value ? value->string() : nullptr;
    if (!text) return std::nullopt;
    // The names "korean" and "english" map to their named languages; any other stored text is
    // taken as a language code.
    if (*text == "korean") return KeyboardLanguage::korean();
    if (*text == "english") return KeyboardLanguage::english();
    return KeyboardLanguage{*text};
}

std::vector<KeyboardLanguage> LanguageMemory::recent() const {
    std::vector<KeyboardLanguage> out;
    if (!defaults_) return out;
    const auto value = defaults_->object("keyboardRecentLanguages");
    if (!value) return out;
    // A value that is not a string array gives an empty list.
    if (auto codes = value->stringArray())
        for (auto& code : *codes) out.push_back({std::move(code)});
    return out;
}

void LanguageMemory::save(const KeyboardLanguage& language, const std::vector<KeyboardLanguage>& recent) {
    if (!defaults_) return;
    std::vector<std::string> codes;
    // Only the first recentLimit entries are kept, in their given order.
    for (std::size_t i = 0; i < recent.size() && i < recentLimit; ++i) codes.push_back(recent[i].code);
    defaults_->change({{"keyboardLanguage", platform::DefaultsValue(language.code)},
                       {"keyboardRecentLanguages", platform::DefaultsValue::strings(codes)}});
}

std::vector<KeyboardLanguage> LanguageMemory::languages(const KeyboardSettings& settings) const {
    auto list = settings.typedLanguages();
    // Languages the user chose are returned unchanged; otherwise a stored "korean" choice is added
    // once if the list lacks it.
    if (settings.languagesChosen()) return list;
    const auto value = defaults_ ? defaults_->object("keyboardLanguage") : std::nullopt;
    const std::string* text = value ? value->string() : nullptr;
    if (text && *text == "korean" && std::find(list.begin(), list.end(), KeyboardLanguage::korean()) == list.end())
        list.push_back(KeyboardLanguage::korean());
    return list;
}

}  // namespace velmoran
