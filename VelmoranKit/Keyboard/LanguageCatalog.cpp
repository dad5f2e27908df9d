#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmoran::LanguageCatalog {

namespace {

// The keyboard's languages. Chinese is told apart by script because its
// keyboards differ by script, not by region.
constexpr std::array<std::string_view, 27> codes{
    "en", "ko", "ja", "zh-Hans", "zh-Hant", "es", "fr", "de", "it", "pt", "nl", "sv", "da", "nb",
    "fi", "pl", "cs", "ru", "uk", "tr", "el", "ar", "he", "hi", "th", "vi", "id"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::optional<std::string> keyboard(std::string_view identifier) {
    std::string_view locale = identifier.substr(0, identifier.find('@'));
    const std::size_t cut = locale.find_first_of("_-");
    const std::string language = lower(locale.substr(0, cut));
    if (language == "zh") {
        const std::string rest = lower(cut == std::string_view::npos ? "" : locale.substr(cut));
        const bool traditional = rest.find("hant") != std::string::npos || rest.find("tw") != std::string::npos ||
                                 rest.find("hk") != std::string::npos || rest.find("mo") != std::string::npos;
        return std::string(traditional ? "zh-Hant" : "zh-Hans");
    }
    const std::string code = language == "no" || language == "nn" ? "nb" : language;
    if (info(code)) return code;
    return std::nullopt;
}

std::optional<LanguageInfo> info(std::string_view code) {
    for (std::string_view known : codes) {
        if (known == code) return LanguageInfo{std::string(known)};
    }
    return std::nullopt;
}

}  // namespace velmoran::LanguageCatalog
