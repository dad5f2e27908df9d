#pragma once
// The reader of the user's Google Meet meetings, and, when the build allows
// it, their records, transcripts and recordings.
#include <memory>
#include <set>
#include <string>

#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"

namespace velmoran {

class GoogleMeetApp final : public AppSource {
public:
    // The Google Meet web host.
    static const std::set<std::string>& hosts();
    GoogleMeetApp(std::string app, std::shared_ptr<TokenKeeper> keeper, bool records)
        : app_(std::move(app)), keeper_(std::move(keeper)), records_(records) {}

    // The scopes connecting Google Meet asks for.
    static std::set<std::string> asks(const Connections::Config& config);

    const std::string& app() const override { return app_; }
    bool records() const { return records_; }
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;

private:
    std::string app_;
    std::shared_ptr<TokenKeeper> keeper_;
    bool records_;
};

}  // namespace velmoran
