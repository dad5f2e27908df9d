#include "VelmoranKit/Apps/NotionApp.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern tag(R"(<[^>]{1,300}>)");
const Find::Pattern markdownLink(R"(\[([^\]]{0,200})\]\([^)]{0,600}\))");
const Find::Pattern markers(R"([#*_`>|]+)");
const Find::Pattern spaces(R"(\s+)");
const Find::Pattern collection(R"(collection:\/\/([0-9a-fA-F-]{32,36}))");
const Find::Pattern titleProperty(R"re("([^"\\]{1,60})"\s*:\s*\{[^{}]{0,200}"type"\s*:\s*"title")re");

constexpr std::size_t mostElements = 50;
constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostExcerpt = 160;
constexpr std::size_t mostPath = 60;
constexpr std::size_t mostRead = 20000;
constexpr std::size_t mostBody = 1500;
constexpr std::size_t mostDate = 40;
constexpr int mostChoices = 25;
constexpr int mostRecent = 50;  // the most one search answers
constexpr double highlight = 120;

std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

// A title or a path element: its text, else the text of the first name-like member.
std::optional<std::string> named(const JSON& value) {
    if (auto text = value.text()) return text;
    if (const auto name = value.first({"name", "displayName", "title", "value"})) return name->text();
    return std::nullopt;
}

std::string path(const std::optional<JSON>& value) {
    if (!value) return {};
    std::optional<std::string> text = value->text();
    if (!text)
        if (const auto* list = value->asList(); list && !list->empty()) text = named(list->back());
    return text ? MailText::oneLine(*text, mostPath) : std::string();
}

std::string replaced(const Find::Pattern& pattern, const std::string& text, std::string_view with) {
    // A pattern that cannot be compiled leaves the text as it was.
    if (!Find::cached(pattern)) return text;
    return Find::replace(pattern, text, with);
}

JSON content(const MCPResult& result) {
    if (!result.json) throw ConnectionError(ConnectionError::broken);
    return *result.json;
}

std::string fetchedText(const MCPResult& result) {
    if (result.json)
        if (const auto text = (*result.json)["text"]; text && text->asString()) return *text->asString();
    return result.text;
}

}  // namespace

const std::set<std::string>& NotionApp::links() {
    static const std::set<std::string> value{
        std::string(ServiceHosts::host(HostKind::notionWebBare)), std::string(ServiceHosts::host(HostKind::notionWeb)),
        std::string(ServiceHosts::host(HostKind::notionAppNew)), std::string(ServiceHosts::host(HostKind::notionApp)),
        ServiceHosts::sites(HostKind::notionSites)};
    return value;
}

const MCPServer& NotionApp::server() {
    static const MCPServer value{
        ServiceHosts::url(HostKind::notionMCP, "/mcp"),
        {
            {"notion-get-self", {}},
            // The search takes an order and filters as well: a server without
            // a list of recent pages is asked for the newest edits with them.
            {"notion-search",
             {{{"query", "string"}},
              {{"page_size", "number"},
               {"max_highlight_length", "number"},
               {"sort", "string"},
               {"filters", "object"}},
              false,
              {}}},
            {"notion-list-recent-pages", {{}, {{"limit", "number"}, {"cursor", "string"}}, false, {}}},
            {"notion-fetch", {{{"id", "string"}}, {}, false, {}}},
            {"notion-create-pages", {{{"pages", "array"}}, {{"parent", "object"}, {"creation_mode", "string"}}, true, {}}},
            {"notion-update-page",
             {{{"page_id", "string"}, {"command", "string"}, {"content", "string"}}, {}, true, {}}},
            {"notion-create-comment", {{{"page_id", "string"}, {"markdown", "string"}}, {}, true, {}}},
        },
        MCPServer::Era::modern};
    return value;
}

std::vector<AppItem> NotionApp::items(const JSON& result, const Account& account) {
    std::vector<AppItem> out;
    const auto list = result.listed({"results", "pages", "items"});
    if (!list) return out;
    for (std::size_t i = 0; i < list->size() && i < mostElements; ++i) {
        const JSON& element = (*list)[i];
        std::string type = "page";
        if (const auto given = element["type"]) {
            const auto text = given->text();
            if (!text) continue;
            type = *text;
        }
        if (type == "user") continue;
        const auto link = AppText::link(textOf(element["url"]).value_or(""), links());
        if (!link) continue;
        std::string title;
        if (const auto given = element["title"]) title = named(*given).value_or("");
        AppItem item;
        item.app = "notion";
        item.account = account.id();
        item.kind = AppItem::Kind::page;
        item.id = AppText::id(textOf(element["id"]).value_or("")).value_or(*link);
        item.title = MailText::oneLine(title, mostTitle);
        if (item.title.empty()) item.title = Words::shown("Untitled");
        if (type == "database" || type == "data_source") item.state = Words::shown("Database");
        if (const auto edited = textOf(element.first({"timestamp", "last_edited_time", "page_last_edited_at"}));
            edited && edited->size() <= mostDate)
            item.updated = EventsPage::Moment::withOffset(*edited);
        item.link = link;
        item.place = path(element["path"]);
        if (const auto excerpt = textOf(element["highlight"])) item.excerpt = MailText::oneLine(*excerpt, mostExcerpt);
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<AppItem> NotionApp::find(const AppQuery& query, const Account& account, const platform::Calendar&,
                                     const Patience& patience, std::stop_token stop) const {
    const int most = std::max(query.most, 0);
    MCPResult result;
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) {
        result = mcp()->call("notion-search",
                             {{"query", JSON::string(key->key)},
                              {"page_size", JSON::number(most)},
                              {"max_highlight_length", JSON::number(highlight)}},
                             account, patience, stop);
    } else if (const auto* words = std::get_if<AppQuery::Words>(&query.what)) {
        result = mcp()->call("notion-search",
                             {{"query", JSON::string(words->words)},
                              {"page_size", JSON::number(most)},
                              {"max_highlight_length", JSON::number(highlight)}},
                             account, patience, stop);
    } else if (std::holds_alternative<AppQuery::Mine>(query.what)) {
        if (mcp()->has("notion-list-recent-pages", {}, account)) {
            result = mcp()->call("notion-list-recent-pages", {{"limit", JSON::number(most)}}, account, patience, stop);
        } else {
            if (most == 0) return {};
            return recentInWorkspace(most, account, patience, stop);
        }
    } else {
        return {};
    }
    auto found = items(content(result), account);
    if (found.size() > static_cast<std::size_t>(most)) found.resize(static_cast<std::size_t>(most));
    return found;
}

// A server that lists no recent pages of the user's: its search with empty
// words, newest edits first and the user as the editor. Notion keeps that
// order and that filter to its business plans and drops them elsewhere, so
// these are the workspace's recent pages, whoever edited them, and each says
// so; they are put newest first here all the same.
std::vector<AppItem> NotionApp::recentInWorkspace(int most, const Account& account, const Patience& patience,
                                                  std::stop_token stop) const {
    const auto result = mcp()->call(
        "notion-search",
        {{"query", JSON::string("")},
         {"sort", JSON::string("last_edited")},
         {"filters", JSON::object({{"edited_by_user_ids", JSON::list({JSON::string("me")})}})},
         {"page_size", JSON::number(std::min(most, mostRecent))}},
        account, patience, stop);
    auto found = items(content(result), account);
    std::stable_sort(found.begin(), found.end(), [](const AppItem& a, const AppItem& b) {
        if (!a.updated || !b.updated) return a.updated.has_value() && !b.updated.has_value();
        return *a.updated > *b.updated;
    });
    if (found.size() > static_cast<std::size_t>(most)) found.resize(static_cast<std::size_t>(most));
    for (auto& item : found) item.person = Words::shown(std::string(workspaceRecent));
    return found;
}

MCPSource::Needs NotionApp::needs() const {
    return {{"notion-search"}, {"notion-fetch"}};
}

AppSource::Choices NotionApp::choices(const Account& account, const Patience& patience, std::stop_token stop) const {
    AppQuery recent;
    recent.what = AppQuery::Mine{};
    recent.most = mostChoices;
    recent.state = AppQuery::State::open;
    std::vector<AccountChoice> pages;
    for (const auto& item : find(recent, account, platform::Calendar::current(), patience, stop))
        pages.push_back(AccountChoice{item.id, item.title,
                                      item.state.empty() ? std::nullopt : std::optional<std::string>("database")});
    return {{"page", std::move(pages)}};
}

std::string NotionApp::text(const std::string& page, const Account& account, const Patience& patience,
                            std::stop_token stop) const {
    return fetchedText(mcp()->call("notion-fetch", {{"id", JSON::string(page)}}, account, patience, stop));
}

std::optional<std::string> NotionApp::body(const std::string& page, const Account& account, const Patience& patience,
                                           std::stop_token stop) const {
    const auto result = mcp()->call("notion-fetch", {{"id", JSON::string(page)}}, account, patience, stop);
    if (result.json)
        if (const auto metadata = (*result.json)["metadata"])
            if (const auto type = (*metadata)["type"]; type && type->text() == "database") return std::nullopt;
    return plain(fetchedText(result));
}

std::optional<std::string> NotionApp::plain(std::string_view text) {
    std::string out(platform::prefixCharacters(text, mostRead));
    out = replaced(tag, out, " ");
    out = replaced(markdownLink, out, "$1");
    out = replaced(markers, out, " ");
    out = replaced(spaces, out, " ");
    out = std::string(platform::trimWhitespaceAndNewlines(out));
    if (out.empty()) return std::nullopt;
    return std::string(platform::prefixCharacters(out, mostBody));
}

std::string NotionApp::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\\' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

std::optional<AppItem> NotionApp::make(const std::string& title, const std::string& body,
                                       const std::optional<AccountChoice>& parent, bool isDatabase,
                                       const Account& account, const Patience& patience, std::stop_token stop) const {
    JSON::Object arguments;
    std::string property = "title";
    if (!parent) {
        arguments["creation_mode"] = JSON::string("draft");
    } else if (!isDatabase) {
        arguments["parent"] = JSON::object({{"type", JSON::string("page_id")}, {"page_id", JSON::string(parent->id)}});
    } else {
        const std::string fetched = text(parent->id, account, patience, stop);
        const auto source = Find::first(collection, fetched);
        if (!source || !(*source)[1]) throw MCPProblem(MCPProblem::invalid);
        if (const auto name = Find::first(titleProperty, fetched); name && (*name)[1]) property = *(*name)[1];
        arguments["parent"] =
            JSON::object({{"type", JSON::string("data_source_id")}, {"data_source_id", JSON::string(*(*source)[1])}});
    }
    JSON::Object page{{"properties", JSON::object({{property, JSON::string(title)}})}};
    if (!body.empty()) page["content"] = JSON::string(escaped(body));
    arguments["pages"] = JSON::list({JSON::object(std::move(page))});
    const auto result = mcp()->call("notion-create-pages", arguments, account, patience, stop);
    if (!result.json) return std::nullopt;
    const auto pages = (*result.json)["pages"];
    if (!pages || !pages->asList() || pages->asList()->empty()) return std::nullopt;
    const JSON& first = pages->asList()->front();
    const auto link = AppText::link(textOf(first["url"]).value_or(""), links());
    if (!link) return std::nullopt;
    AppItem item;
    item.app = "notion";
    item.account = account.id();
    item.kind = AppItem::Kind::page;
    item.id = AppText::id(textOf(first["id"]).value_or("")).value_or(*link);
    item.title = MailText::oneLine(title, mostTitle);
    item.link = link;
    return item;
}

void NotionApp::append(const std::string& text, const std::string& page, const Account& account,
                       const Patience& patience, std::stop_token stop) const {
    mcp()->call("notion-update-page",
                {{"page_id", JSON::string(page)},
                 {"command", JSON::string("insert_content")},
                 {"content", JSON::string(escaped(text))}},
                account, patience, stop);
}

}  // namespace velmoran
