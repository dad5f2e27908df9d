#pragma once
// A locale by its identifier ("en", "ko_KR", "en_US_POSIX") and the names it
// gives things, from ICU's locale data.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::platform {

struct Locale {
    std::string identifier = "en";

    // The locale's name for a language code ("ko" in "en" is "Korean");
    // nothing when the locale data has no name for it (never the code itself
    // standing in for a name).
    std::optional<std::string> languageName(std::string_view code) const;

    friend bool operator==(const Locale&, const Locale&) = default;
};

}  // namespace velmoran::platform
