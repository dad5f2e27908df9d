/*
 * Searches the user's Google Drive files by name, by ownership and by change date, and turns each
 * returned file into a page item. search builds the Drive "q" text from a query, find sends it
 * with a fixed field list, newest first, and item converts each file, dropping those without an id
 * and name. links gives the two web hosts a file link is checked against.
 */
#include "VelmoranKit/Apps/GoogleDriveApp.hpp"

#include <algorithm>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

namespace {

constexpr int mostPerPage = 100;
// A modifiedTime longer than this many characters is left unread.
constexpr std::size_t mostDate = 40;
constexpr double day = 86400;

std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

// A value inside a Drive query's single quotes.
std::string inQuotes(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        // Quotes and backslashes are escaped with a backslash, so Bob's becomes 'Bob\'s'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

const std::set<std::string>& GoogleDriveApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleDocsWeb)),
                                             std::string(ServiceHosts::host(HostKind::googleDriveWeb))};
    return value;
}

std::string GoogleDriveApp::search(const AppQuery& query) {
    std::vector<std::string> parts{"trashed = false"};
    std::string words;
    if (const auto* asked = std::get_if<AppQuery::Words>(&query.what)) words = asked->words;
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) words = key->key;
    // Only words or a key add a name filter. Any query still excludes trashed files.
    if (!words.empty()) parts.push_back("name contains " + inQuotes(words));
    if (std::holds_alternative<AppQuery::Mine>(query.what)) parts.push_back("'me' in owners");
    if (!query.days.empty()) {
        // Days {d1, d3} give modifiedTime >= d1 and < d3 + 86400 seconds, so the whole of the
        // latest day is included.
        const auto [first, last] = std::minmax_element(query.days.begin(), query.days.end());
        parts.push_back("modifiedTime >= " + inQuotes(platform::iso8601::format(*first, false)));
        parts.push_back("modifiedTime < " + inQuotes(platform::iso8601::format(last->adding(day), false)));
    }
    std::string out;
    // Parts are joined with " and ", with "trashed = false" always first.
    for (const auto& part : parts) out += (out.empty() ? "" : " and ") + part;
    return out;
}

std::optional<AppItem> GoogleDriveApp::item(const JSON& file, const std::string& account) {
    const auto id = AppText::id(textOf(file["id"]).value_or(""));
    const auto name = textOf(file["name"]);
    if (!id || !name) return std::nullopt;
    AppItem item;
    item.app = "google-drive";
    item.account = account;
    item.kind = AppItem::Kind::page;
    item.id = *id;
    item.title = FoundItem::line(*name, 300);
    if (const auto link = textOf(file["webViewLink"])) item.link = AppText::link(*link, links());
    if (const auto modified = textOf(file["modifiedTime"]); modified && modified->size() <= mostDate)
        item.updated = EventsPage::Moment::withOffset(*modified);
    // Only the first owner's display name is taken.
    if (const auto owners = file["owners"]; owners && owners->asList() && !owners->asList()->empty())
        item.person = FoundItem::line(textOf(owners->asList()->front()["displayName"]).value_or(""), 120);
    return item;
}

std::vector<AppItem> GoogleDriveApp::find(const AppQuery& query, const Account& account, const platform::Calendar&,
                                          const Patience& patience, std::stop_token stop) const {
    // Review requests are not Drive items, so nothing is asked for.
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return {};
    // A request for 0 becomes 1 and one for 500 becomes 100, which is the page size sent.
    const int most = std::clamp(query.most, 1, mostPerPage);
    const JSON answer = api_.get(ServiceHosts::url(HostKind::googleAPI, "/drive/v3/files"),
                                 {{"q", search(query)},
                                  {"orderBy", "modifiedTime desc"},
                                  {"pageSize", std::to_string(most)},
                                  {"fields", "files(id,name,mimeType,webViewLink,modifiedTime,owners(displayName))"}},
                                 account, GoogleScope::driveFiles, patience, stop);
    const auto files = answer["files"];
    // A reply without a "files" list counts as broken rather than empty.
    if (!files || !files->asList()) throw ConnectionError(ConnectionError::broken);
    std::vector<AppItem> out;
    for (const auto& file : *files->asList()) {
        auto found = item(file, account.id());
        // Files dropped here are not replaced, so fewer than `most` can come back.
        if (!found || (query.withLink && !found->link)) continue;
        out.push_back(std::move(*found));
        if (static_cast<int>(out.size()) >= most) break;
    }
    return out;
}

}  // namespace velmoran
