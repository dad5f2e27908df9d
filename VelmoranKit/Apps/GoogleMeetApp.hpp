#pragma once
// The reader of the user's Google Meet meetings, and, when the build allows
// it, their records, transcripts and recordings.
#include <memory>
#include <set>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/AccountEvent.hpp"
#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran {

class GoogleMeetApp final : public AppSource {
public:
    // The Google Meet web host.
    static const std::set<std::string>& hosts();
    GoogleMeetApp(std::string app, std::shared_ptr<TokenKeeper> keeper, bool records)
        : app_(std::move(app)), keeper_(std::move(keeper)), records_(records) {}

    // The scopes connecting Google Meet asks for, given whether the build
    // lets Google's calendars be written and Meet's records be read.
    static std::set<std::string> asks(bool writes, bool records);

    // Whether a link is a Google Meet link.
    static bool isMeet(std::string_view link);
    // The meeting code a Meet link names ("abc-mnop-xyz"); none without one.
    static std::optional<std::string> code(std::string_view link);

    const std::string& app() const override { return app_; }
    bool records() const { return records_; }

    // The events of the account's shown Google calendars between two times,
    // with their links; the own calendars when the account keeps no choice.
    std::vector<AccountEvent> meetings(const Account& account, platform::Date from, platform::Date to,
                                       const platform::Calendar& calendar, const Patience& patience,
                                       std::stop_token stop = {}) const;
    // The transcripts and recordings of the meeting the Meet link names, as
    // items titled after it; none when records are off (no request is made)
    // or the link names no meeting.
    std::vector<AppItem> records(const std::string& link, const std::string& title, const Account& account,
                                 const Patience& patience, std::stop_token stop = {}) const;

    // No question reads the Meet app as a source of items: meetings and
    // records are read through the two calls above.
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;

private:
    std::string app_;
    std::shared_ptr<TokenKeeper> keeper_;
    bool records_;
    // Last: the calendar reads of meetings, stopped first.
    mutable platform::TaskGroup workers_;
};

}  // namespace velmoran
