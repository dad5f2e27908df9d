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
    // The locale's name for a language tag with script or region ("pt-PT",
    // "bn-Latn", "en"); nothing when its data has no name for it.
    std::optional<std::string> tagName(std::string_view tag) const;

    // The language's code ("en" of "en-US", "zh" of "zh-Hans-CN"), or
    // nothing when the identifier names no language.
    std::optional<std::string> languageCode() const;

    // The region (ISO 3166, upper case: "US", "KR"), or nothing for a
    // locale that names none ("en").
    std::optional<std::string> regionCode() const;
    // The currency of the locale's region (ISO 4217: "USD", "KRW"), or
    // nothing when it has no region or the region no currency.
    std::optional<std::string> currencyCode() const;
    // How the locale's region measures: the United States' customary units
    // (also Liberia and Myanmar), the United Kingdom's mix, or metric.
    enum class Measurement { metric, us, uk };
    Measurement measurementSystem() const;

    // The text in lower case by the locale's rules (Turkish dotless i); the
    // identifier may be a BCP 47 tag ("tr", "pt-PT").
    std::string lowercased(std::string_view text) const;
    // The marks that open and close a quotation; nothing where the locale
    // data gives none.
    std::optional<std::string> quotationStart() const;
    std::optional<std::string> quotationEnd() const;

    friend bool operator==(const Locale&, const Locale&) = default;
};

}  // namespace velmoran::platform
