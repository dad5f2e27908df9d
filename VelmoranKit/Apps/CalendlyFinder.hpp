#pragma once
// Calendly as a find source: the user's booking page, an event type's link,
// the list of event types, the next booking and the bookings of a span,
// read on every connected Calendly account.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/CalendlyApp.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class Connections;

class CalendlyFinder final : public FindSource {
public:
    explicit CalendlyFinder(std::shared_ptr<Connections> connections) : connections_(std::move(connections)) {}

    std::string app() const override { return "calendly"; }
    FindGrammar grammar() const override;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    static FoundItem found(const std::pair<Account, CalendlyApp::Kind>& kind);
    static FoundItem found(const std::pair<Account, CalendlyApp::Booked>& booking, bool korean,
                           const platform::Calendar& calendar);

    static constexpr std::string_view nothingBookedLine = "Nothing is booked with you.";

private:
    std::shared_ptr<Connections> connections_;
};

}  // namespace velmoran
