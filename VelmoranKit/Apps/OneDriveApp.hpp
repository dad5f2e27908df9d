#pragma once
// The reader of the user's OneDrive files, over Microsoft Graph.
#include <set>
#include <string>

#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class OneDriveApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The OneDrive web host, its short links, and any SharePoint site.
    static const std::set<std::string>& links();

    // Words (and a key, as words) search the drive; the user's own are the
    // files changed last; review requests are no OneDrive items.
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;

    // A drive item as a page; nothing without a readable id and name.
    static std::optional<AppItem> item(const JSON& file, const std::string& account);
};

}  // namespace velmoran
