#pragma once
// A conversion request as read: the readers that make one from a short text,
// and the markers that put placeholders where its amounts and units stand.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/Conversion.hpp"

namespace velmoran {

namespace platform {
struct Calendar;
struct Locale;
}  // namespace platform
struct Marked;
struct MarkPatterns;

// A read conversion request.
struct ConvertAsk {
    Conversion conversion;
    // The amount, quantity or day question as the user wrote it, or empty.
    std::string said;
    // The words before the amount in "<words> <amount> in <currency>", or empty.
    std::string lead;
    // "ja", "ko", or the base of the caller's language.
    std::string language;

    friend bool operator==(const ConvertAsk&, const ConvertAsk&) = default;

    // The words a find ask carries for the request: "USD EUR", "km mi",
    // "time", "tip", "sum" or "date".
    std::string words() const;

    // The conversion request a short text makes, or nothing: the text is
    // prepared, its language chosen, the readers tried in order and the
    // target settled; said and lead keep the user's own letters.
    static std::optional<ConvertAsk> read(std::string_view text, platform::Date now,
                                          const platform::Calendar& calendar, const platform::Locale& locale,
                                          std::string_view language);
    // The amounts and measures of `text` that `request` can act on, as
    // written, each with " to " and the target the request names; at most 8.
    static std::vector<std::string> pieces(std::string_view text, std::string_view request,
                                           const platform::Locale& locale);

    // The signs as lower-cased text writes them, longer ones with their
    // letters first, and the currency code of each.
    struct Sign {
        std::string_view sign;
        std::string_view code;
    };
    static std::span<const Sign> signs();
    // The words of a pound, which is money or a weight.
    static std::span<const std::string_view> poundWords();

    // The markers: money amounts ("m") and currencies ("c"); quantities ("q")
    // and units ("u").
    static void markMoney(Marked& marked, const platform::Locale& locale);
    static void markMoney(Marked& marked, const platform::Locale& locale, const MarkPatterns& patterns);
    static void markMeasures(Marked& marked);

    // The readers `read` tries, in its order, over a prepared text.
    struct Reading {
        Conversion conversion;
        std::string said;
        std::string lead;
    };
    static std::optional<Conversion> tip(std::string_view text);
    static std::optional<Reading> money(std::string_view text, const platform::Locale& locale);
    static std::optional<Reading> measure(std::string_view text);
    static std::optional<Conversion> clock(std::string_view text);
    static std::optional<Conversion> day(std::string_view text, platform::Date now, const platform::Calendar& calendar);
    static std::optional<Conversion> worked(std::string_view text, std::string_view draft, std::string_view lang);
    // The conversion with its target settled, or nothing when there is none
    // to go to (an amount already in the user's own currency or system).
    static std::optional<Conversion> resolved(const Conversion& conversion, const platform::Locale& locale,
                                              std::string_view language);

    // The patterns assembled from tables at run time (the registry holds
    // only constants), for the test that compiles them.
    static std::vector<std::string> assembledPatterns();
};

}  // namespace velmoran
