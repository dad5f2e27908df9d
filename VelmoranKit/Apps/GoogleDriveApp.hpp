#pragma once
// The reader of the user's Google Drive files: their names, links and times
// only, as the metadata scope allows.
#include <set>
#include <string>

#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"

namespace velmoran {

class GoogleDriveApp final : public AppSource {
public:
    GoogleDriveApp(std::string app, GoogleAPI api) : app_(std::move(app)), api_(std::move(api)) {}

    // The Google Docs and Google Drive web hosts.
    static const std::set<std::string>& links();

    const std::string& app() const override { return app_; }
    // Words (and a key, as words) search the files' names; the user's own are
    // their files, last changed first; review requests are no Drive items.
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;

    // The Drive search ("q") a query reads with.
    static std::string search(const AppQuery& query);
    // A file object as a page item; nothing without a readable id and name.
    static std::optional<AppItem> item(const JSON& file, const std::string& account);

private:
    std::string app_;
    GoogleAPI api_;
};

}  // namespace velmoran
