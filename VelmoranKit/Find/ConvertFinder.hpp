#pragma once
// The converter as a find source: a conversion request worked out by code
// (money at the day's euro reference rates, measures, clock times across
// zones, the time in a zone, tips, sums, days) and answered in English,
// Korean or Japanese as one found item.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/EuroRates.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class ConvertFinder final : public FindSource {
public:
    struct Worked {
        std::string line;    // what was asked and what it comes to
        std::string answer;  // the result alone
        std::optional<EuroRates> rates;
        bool stale = false;
        friend bool operator==(const Worked&, const Worked&) = default;
    };

    ConvertFinder(std::shared_ptr<RateSource> rates, platform::Locale locale, platform::Calendar calendar);

    std::string app() const override { return "convert"; }
    FindGrammar grammar() const override;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    // Throws EngineError::refused with the user's sentence, or Cancelled.
    Worked work(const ConvertAsk& ask, platform::Date now, std::stop_token token) const;

    // The line under a converter answer about its rates, or nothing.
    static std::optional<std::string> note(const std::optional<FoundItem>& item);
    // "(rates of Dec 11)": the mark after an answer at stale rates.
    static std::string of(const EuroRates& rates, std::string_view language);
    // A clock time: "3:05 PM", "오후 3시 5분", "午後3時5分".
    static std::string time(platform::Date date, const platform::Calendar& calendar, std::string_view language);
    // "12月11日(金)", with the year when it is not now's.
    static std::string jaDay(platform::Date date, const platform::Calendar& calendar, platform::Date now);

private:
    RateSource::Answer fetched(platform::Date now, std::stop_token token) const;
    int days(platform::Date moment, const platform::Calendar& a, const platform::Calendar& b) const;

    std::shared_ptr<RateSource> rates_;
    platform::Locale locale_;
    platform::Calendar calendar_;
};

}  // namespace velmoran
