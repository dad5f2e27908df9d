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
        // A named script decides; without one, the regions that write
        // Traditional Chinese do. Subtags are compared whole, so a Simplified
        // keyboard for Hong Kong or Macau stays Simplified.
        bool traditional = false;
        std::string_view rest = cut == std::string_view::npos ? std::string_view{} : locale.substr(cut + 1);
        while (!rest.empty()) {
            const std::size_t end = rest.find_first_of("_-");
            const std::string subtag = lower(rest.substr(0, end));
            if (subtag == "hans") return std::string("zh-Hans");
            if (subtag == "hant") return std::string("zh-Hant");
            if (subtag == "tw" || subtag == "hk" || subtag == "mo") traditional = true;
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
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
