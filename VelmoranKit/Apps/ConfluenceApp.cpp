#include "VelmoranKit/Apps/ConfluenceApp.hpp"

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

namespace {

constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostExcerpt = 300;
constexpr std::size_t mostPlace = 60;
constexpr std::size_t mostDate = 40;

std::optional<std::string> textAt(const std::optional<JSON>& object, std::string_view name) {
    if (!object) return std::nullopt;
    const auto value = (*object)[name];
    return value ? value->text() : std::nullopt;
}

// A search result holds its page under "content"; a page read alone is the
// element itself.
std::optional<AppItem> page(const JSON& element, const Account& account) {
    if (!element.asObject()) return std::nullopt;
    const JSON content = element["content"].value_or(element);
    const auto type = textAt(content, "type");
    if (type && *type != "page" && *type != "blogpost") return std::nullopt;
    const auto id = textAt(content, "id");
    const auto checked = id ? AppText::id(*id) : std::nullopt;
    auto title = textAt(content, "title");
    if (!title) title = textAt(element, "title");
    if (!checked || !title) return std::nullopt;

    AppItem item;
    item.app = "confluence";
    item.account = account.id();
    item.kind = AppItem::Kind::page;
    item.id = *checked;
    item.title = MailText::oneLine(*title, mostTitle);
    if (const auto excerpt = textAt(element, "excerpt")) item.excerpt = MailText::oneLine(*excerpt, mostExcerpt);
    if (const auto space = element["resultGlobalContainer"].value_or(content["space"].value_or(JSON())); space.asObject())
        item.place = MailText::oneLine(textAt(space, "title").value_or(textAt(space, "name").value_or("")), mostPlace);
    if (const auto modified = textAt(element, "lastModified"); modified && modified->size() <= mostDate)
        item.updated = EventsPage::Moment::withOffset(*modified);

    // Links come whole ("url", "webUrl") or as a site path ("/wiki/...").
    for (const auto& name : {"webUrl", "url"}) {
        const auto text = textAt(element, name);
        if (!text) continue;
        if (text->starts_with("https://")) item.link = AppText::link(*text, ConfluenceApp::links());
        else if (text->starts_with("/") && !account.place.empty())
            item.link = AppText::link("https://" + account.place + (text->starts_with("/wiki/") ? "" : "/wiki") + *text,
                                      ConfluenceApp::links());
        if (item.link) break;
    }
    if (!item.link) {
        const auto paths = content["_links"];
        if (const auto web = textAt(paths, "webui"); web && web->starts_with("/") && !account.place.empty())
            item.link = AppText::link("https://" + account.place + "/wiki" + *web, ConfluenceApp::links());
    }
    return item;
}

}  // namespace

const std::set<std::string>& ConfluenceApp::links() {
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::atlassianSites)};
    return value;
}

std::optional<std::string> ConfluenceApp::cql(const AppQuery& query) {
    // Pages and blog posts, the newest change first; the user's own are those
    // they changed, since a page has many hands but one creator.
    static const std::string kinds = "type in (page, blogpost)";
    static const std::string order = " ORDER BY lastmodified DESC";
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return std::nullopt;
    if (std::holds_alternative<AppQuery::Mine>(query.what)) return "contributor = currentUser() AND " + kinds + order;
    const std::string words = std::holds_alternative<AppQuery::Key>(query.what)
                                  ? std::get<AppQuery::Key>(query.what).key
                                  : std::get<AppQuery::Words>(query.what).words;
    const std::string phrase = JiraApp::quoted(words);
    if (phrase == "\"\"") return kinds + order;
    return "text ~ " + phrase + " AND " + kinds + order;
}

std::vector<AppItem> ConfluenceApp::items(const JSON& answer, const Account& account) {
    std::optional<JSON::List> list;
    if (const auto* bare = answer.asList()) list = *bare;
    else if (const auto member = answer.first({"results", "pages", "values"}); member && member->asList())
        list = *member->asList();
    if (!list) throw ConnectionError(ConnectionError::broken);
    std::vector<AppItem> out;
    for (const auto& element : *list)
        if (auto item = page(element, account)) out.push_back(std::move(*item));
    return out;
}

std::vector<AppItem> ConfluenceApp::find(const AppQuery& query, const Account& account, const platform::Calendar&,
                                         const Patience& patience, std::stop_token stop) const {
    const auto text = cql(query);
    if (!text) return {};
    const auto answer = mcp()->call("searchConfluence",
                                    {{"cloudId", JSON::string(JiraApp::site(account))},
                                     {"cql", JSON::string(*text)},
                                     {"limit", JSON::number(query.most)}},
                                    account, patience, stop);
    if (!answer.json) throw ConnectionError(ConnectionError::broken);
    auto out = items(*answer.json, account);
    const auto most = static_cast<std::size_t>(std::max(query.most, 0));
    if (out.size() > most) out.resize(most);
    return out;
}

}  // namespace velmoran
