#pragma once
// The languages the keyboard can type, and which of them an installed system
// keyboard stands for.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct LanguageInfo {
    std::string code;                // the catalogue's code: "en", "pt-PT", "fil", ...
    std::vector<std::string> modes;  // the system input modes that belong to it ("en_US", "sr_Cyrl")
};

namespace LanguageCatalog {

// The catalogue's code for a system keyboard identifier (language and region,
// optionally followed by "@" and options, e.g. "ko_KR@sw=QWERTY-Korean"): the
// language one of whose modes it names ("en_GB" gives "en-GB", "tl_PH"
// "fil"), else the catalogue's entry for the identifier or its language
// ("vi_VN@sw=Telex" gives "vi", "tl" "fil"). Nothing for Chinese and Japanese
// keyboards and for what the catalogue does not know. Never fails.
std::optional<std::string> keyboard(std::string_view identifier);
// The catalogue's entry for a code, or nothing.
std::optional<LanguageInfo> info(std::string_view code);

}  // namespace LanguageCatalog

}  // namespace velmoran
