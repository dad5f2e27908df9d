#pragma once
// The currencies the converter knows: codes, signs, usual decimal places and
// the words English, Korean and Japanese texts name them by; whose currency
// is the user's own and where a conversion goes when the user names none;
// and how an answer writes an amount. Pure functions of their arguments and
// of constant tables; locales are only ever the ones the caller passes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Locale.hpp"

namespace velmoran {

struct Currency {
    std::string code;                // ISO 4217, upper case
    std::optional<std::string> sign; // written right before an amount; none: the code follows it
    int places = 2;
    std::vector<std::string> words;  // lower-case names, the code first unless it is a word

    friend bool operator==(const Currency&, const Currency&) = default;

    static const std::vector<Currency>& all();
    // Lower-case codes that are ordinary words ("try", "all"): never taken as codes.
    static const std::vector<std::string_view>& wordlike();
    // The row whose code is exactly `code` (upper case), or nullptr.
    static const Currency* ofCode(std::string_view code);

    // The locale's currency when the table has it, else "USD".
    static std::string mine(const platform::Locale& locale);
    // The currency a language's speakers are taken to mean, or nothing.
    static std::optional<std::string> of(std::string_view language);
    // The user's own currency: the locale's for English, the language's first
    // for anyone else.
    static std::string own(const platform::Locale& locale, std::string_view language);
    // Where a conversion of `code` goes when the user names no target; nothing
    // when every candidate is `code` itself.
    static std::optional<std::string> target(std::string_view code, const platform::Locale& locale,
                                             std::string_view language);
    // What a bare dollar / yen sign means in the locale's region.
    static std::string dollar(const platform::Locale& locale);
    static std::string yen(const platform::Locale& locale);

    // The amount as digits: "," grouping, "." decimal point, half-even; an
    // exact amount shows its own fraction, a computed one `places` digits;
    // tiny amounts two significant digits.
    static std::string number(double amount, int places, bool exact);
    // The amount with this currency as an answer shows it ("-$5.00",
    // "250.00 CHF", "500원").
    std::string written(double amount, std::string_view language, bool exact) const;
};

}  // namespace velmoran
