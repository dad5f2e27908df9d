#pragma once
// The languages the keyboard can type, and which of them an installed system
// keyboard stands for.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

struct LanguageInfo {
    std::string code;  // the catalogue's code: "en", "ko", "zh-Hans", ...
};

namespace LanguageCatalog {

// The catalogue's code for a system keyboard identifier (language and region,
// optionally followed by "@" and options, e.g. "ko_KR@sw=QWERTY-Korean"), or
// nothing when the catalogue has no language for it. Never fails.
std::optional<std::string> keyboard(std::string_view identifier);
// The catalogue's entry for a code, or nothing.
std::optional<LanguageInfo> info(std::string_view code);

}  // namespace LanguageCatalog

}  // namespace velmoran
