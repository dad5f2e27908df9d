#pragma once
// The user's Calendly scheduling: the booking page, the active event types
// and the scheduled bookings of an account, read from Calendly's REST API.
// No question reads Calendly as a source of items; its finder asks these.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class CalendlyApp final : public RestSource {
public:
    struct Kind {
        std::string id;
        std::string name;
        std::optional<int> minutes;
        std::string link;
        friend bool operator==(const Kind&, const Kind&) = default;
    };
    struct Booked {
        std::string id;
        std::string name;
        platform::Date start;
        platform::Date end;
        std::vector<std::string> people;
        std::optional<std::string> link;
        friend bool operator==(const Booked&, const Booked&) = default;
    };

    using RestSource::RestSource;
    // The Calendly web host.
    static const std::set<std::string>& links();

    // The owner's name and the account's booking page.
    std::pair<std::string, std::string> page(const Account& account, const Patience& patience,
                                             std::stop_token stop = {}) const;
    // The active event types, in the account's order.
    std::vector<Kind> kinds(const Account& account, const Patience& patience, std::stop_token stop = {}) const;
    // The bookings starting between the two times, earliest first, cancelled
    // ones left out, at most `most`, with the invitees' names read for the
    // first `named`.
    std::vector<Booked> booked(const Account& account, platform::Date from, platform::Date to, int most, int named,
                               const Patience& patience, std::stop_token stop = {}) const;

    // The event types of the list that the (lower-cased) words name.
    static std::vector<Kind> named(std::string_view words, const std::vector<Kind>& kinds);
    // A length as the current locale writes it briefly.
    static std::string length(int minutes);

private:
    std::string me(const Account& account, const Patience& patience, std::stop_token stop) const;
};

}  // namespace velmoran
