#pragma once
// Google Meet as a find source: the join link of the next meeting, the links
// of a day's meetings, a named meeting's link, and a named meeting's
// transcripts and recordings, read from the connected accounts' calendars.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/AccountEvent.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class Connections;

class MeetFinder final : public FindSource {
public:
    using Meeting = std::pair<Account, AccountEvent>;
    using Reader = std::function<std::vector<Meeting>(platform::Date from, platform::Date to)>;

    explicit MeetFinder(std::shared_ptr<Connections> connections) : connections_(std::move(connections)) {}

    std::string app() const override { return "google-meet"; }
    // Only `reads` routes a request here.
    FindGrammar grammar() const override { return {}; }
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    static FoundItem found(const Meeting& meeting, bool korean, const platform::Calendar& calendar);

    static constexpr std::string_view noLinkLine = "Nothing on your calendar then has a link.";
    static constexpr std::string_view notThereLine = "That isn't on your calendar.";
    static constexpr std::string_view eventNoLinkLine = "That event has no link.";

private:
    std::vector<Meeting> meetings(platform::Date from, platform::Date to, std::stop_token token) const;
    static std::vector<FoundItem> named(const std::string& name, const Reader& read, platform::Date now,
                                        const platform::Calendar& calendar, bool korean, bool strict);

    std::shared_ptr<Connections> connections_;
};

}  // namespace velmoran
