#pragma once
// The central bank's daily euro reference rates: one day's rates as its feed
// gives them, and the source that keeps the last good set in the app group's
// "rates.json" and fetches a new one when a publication is due.
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/NetError.hpp"
#include "VelmoranKit/Apps/Patience.hpp"
#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran {

struct EuroRates {
    std::string day;                      // "2026-12-11", as the feed wrote it
    std::map<std::string, double> perEuro;  // units of each currency per euro
    platform::Date fetched;

    friend bool operator==(const EuroRates&, const EuroRates&) = default;

    // At least 10 codes, "USD" among them, every rate finite and above 0.
    static std::optional<EuroRates> read(std::string_view text, platform::Date fetched);
    // Units of `to` per unit of `from`; "EUR" is always 1.
    std::optional<double> rate(std::string_view from, std::string_view to) const;
    // Noon of the publication day in Frankfurt.
    std::optional<platform::Date> date() const;
};

// Throws nlohmann::json::exception unless "day", "perEuro" and "fetched" read.
void to_json(nlohmann::json& json, const EuroRates& rates);
void from_json(const nlohmann::json& json, EuroRates& rates);

struct RateSource::Answer {
    EuroRates rates;
    bool stale = false;  // kept rates standing in for a fetch that failed
};

// Neither fresh nor kept rates.
struct RatesUnreachable : std::exception {
    const char* what() const noexcept override { return "the exchange rates could not be fetched"; }
};

class ECBRates : public RateSource {
public:
    using Fetch = std::function<std::string(const Patience&, std::stop_token)>;

    // The app group's "rates.json" and the feed itself.
    ECBRates();
    ECBRates(std::optional<std::filesystem::path> file, Fetch fetch,
             std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    static const std::string& url();
    static const std::set<std::string>& hosts();

    // Throws RatesUnreachable or Cancelled.
    Answer rates(platform::Date now, std::stop_token token) override;
    // The feed's text; throws NetError (broken for a status outside 2xx or a
    // body that is not UTF-8) or Cancelled.
    static std::string download(const Patience& patience, std::stop_token token);
    // 16:05 in Frankfurt on the weekday after `day`; the distant past for a
    // day that does not read.
    static platform::Date next(std::string_view day);

private:
    std::optional<std::filesystem::path> file_;
    Fetch fetch_;
    std::shared_ptr<platform::Clock> clock_;
};

}  // namespace velmoran
