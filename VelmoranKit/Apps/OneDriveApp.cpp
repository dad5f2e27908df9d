#include "VelmoranKit/Apps/OneDriveApp.hpp"

#include <algorithm>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

namespace {

constexpr int mostPerPage = 100;
constexpr std::size_t mostDate = 40;
constexpr double day = 86400;
constexpr std::string_view selected = "id,name,webUrl,lastModifiedDateTime,lastModifiedBy";

std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

}  // namespace

const std::set<std::string>& OneDriveApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::oneDriveWeb)),
                                             std::string(ServiceHosts::host(HostKind::oneDriveShort)),
                                             ServiceHosts::sites(HostKind::sharePointSites)};
    return value;
}

std::optional<AppItem> OneDriveApp::item(const JSON& file, const std::string& account) {
    const auto id = AppText::id(textOf(file["id"]).value_or(""));
    const auto name = textOf(file["name"]);
    if (!id || !name) return std::nullopt;
    AppItem item;
    item.app = "onedrive";
    item.account = account;
    item.kind = AppItem::Kind::page;
    item.id = *id;
    item.title = FoundItem::line(*name, 300);
    if (const auto link = textOf(file["webUrl"])) item.link = AppText::link(*link, links());
    if (const auto modified = textOf(file["lastModifiedDateTime"]); modified && modified->size() <= mostDate)
        item.updated = EventsPage::Moment::withOffset(*modified);
    if (const auto by = file["lastModifiedBy"])
        if (const auto user = (*by)["user"]) item.person = FoundItem::line(textOf((*user)["displayName"]).value_or(""), 120);
    return item;
}

std::vector<AppItem> OneDriveApp::find(const AppQuery& query, const Account& account, const platform::Calendar&,
                                       const Patience& patience, std::stop_token stop) const {
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return {};
    const int most = std::clamp(query.most, 1, mostPerPage);
    std::string words;
    if (const auto* asked = std::get_if<AppQuery::Words>(&query.what)) words = asked->words;
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) words = key->key;
    // The words go inside search(q='...'): a quote doubled, the segment
    // encoded. Without words the search is of everything, newest change
    // first: Graph's list of recent files ("/me/drive/recent") stops
    // answering after November 2026 and names no successor, so the user's
    // own drive by its last changes stands for it.
    std::string doubled;
    for (const char c : words) doubled += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string path = "/v1.0/me/drive/root/search(q='" + GoogleAPI::path(doubled) + "')";
    ServiceAPI::Items params{{"$top", std::to_string(most)}, {"$select", std::string(selected)}};
    if (words.empty()) params.emplace_back("$orderby", "lastModifiedDateTime desc");
    const JSON answer = api().get(ServiceHosts::url(HostKind::microsoftGraph, path), params, account, "Files.Read",
                                  patience, {}, stop);
    const auto files = answer["value"];
    if (!files || !files->asList()) throw ConnectionError(ConnectionError::broken);
    std::optional<std::pair<platform::Date, platform::Date>> span;
    if (!query.days.empty()) {
        const auto [first, last] = std::minmax_element(query.days.begin(), query.days.end());
        span = std::make_pair(*first, last->adding(day));
    }
    std::vector<AppItem> out;
    for (const auto& file : *files->asList()) {
        auto found = item(file, account.id());
        if (!found || (query.withLink && !found->link)) continue;
        if (span && (!found->updated || *found->updated < span->first || !(*found->updated < span->second))) continue;
        out.push_back(std::move(*found));
        if (static_cast<int>(out.size()) >= most) break;
    }
    return out;
}

}  // namespace velmoran
