/*
 * Reads and writes GitHub issues and pull requests through the REST interface, turning each answer
 * object into an AppItem with item(). find chooses one of three paths from the query: a full key
 * reads one issue directly, a bare "#N" runs the user's own searches and keeps the matches on that
 * number, and anything else builds search strings with searches() and runs them through
 * searched(). Repository names and keys are checked against fixed patterns before they go into a
 * request path. The writes (make, set, comment) refuse a malformed name with MCPProblem::invalid
 * before any request. Every request goes through api() with a URL built by rest().
 */
#include "VelmoranKit/Apps/GitHubApp.hpp"

#include <algorithm>
#include <iterator>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Each part holds 1 to 60 letters, digits, dots, underscores or hyphens, and the \A and \z anchors
// bind the whole text, so "a/b" matches while "a/b/c" and "a b/c" do not.
const Find::Pattern repositoryForm(R"(\A[A-Za-z0-9._-]{1,60}/[A-Za-z0-9._-]{1,60}\z)", true);
// Group 1 is the repository and group 2 the number, which starts at 1 and has at most ten digits,
// so "o/r#0" and "o/r#012" are refused.
const Find::Pattern keyForm(R"(\A([A-Za-z0-9._-]{1,60}/[A-Za-z0-9._-]{1,60})#([1-9][0-9]{0,9})\z)", true);
// A bare "#N" with the same number rule; group 1 holds the digits.
const Find::Pattern numberForm(R"(\A#([1-9][0-9]{0,9})\z)", true);
// A login is 1 to 39 characters: a letter or digit first, then letters, digits or hyphens. Only a
// person of this form is added to a search.
const Find::Pattern loginForm(R"(\A[A-Za-z0-9](?:[A-Za-z0-9-]{0,38})\z)", true);

// These cap an item's excerpt in characters, the links kept from its body, the length of a date
// text that is read, and the page size GitHub is asked for.
constexpr std::size_t mostExcerpt = 300;
constexpr std::size_t mostLinks = 5;
constexpr std::size_t mostDate = 40;
constexpr int mostPerPage = 100;

// Gives the text of an optional member; an absent member gives nothing.
std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

// A date text longer than 40 characters is refused before parsing; otherwise the text must carry a
// zone.
std::optional<platform::Date> dateOf(const std::optional<JSON>& value) {
    const auto text = textOf(value);
    if (!text || text->size() > mostDate) return std::nullopt;
    return EventsPage::Moment::withOffset(*text);
}

// Builds a full REST URL for a path on the GitHub API host.
std::string rest(std::string_view path) { return ServiceHosts::url(HostKind::githubAPI, path); }

// "owner/repo" and the number of a key.
std::pair<std::string, std::string> keyParts(std::string_view key) {
    // Dereferences without checking, so the key must already match keyForm; every caller checks
    // isKey first.
    const auto found = Find::first(keyForm, key);
    return {*(*found)[1], *(*found)[2]};
}

// Runs only on a name that repositoryForm has already matched, so the slash is present. "./x" and
// "a/.." count as dot names, while ".x/a" does not.
bool isDotName(std::string_view repository) {
    const auto slash = repository.find('/');
    for (const auto part : {repository.substr(0, slash), repository.substr(slash + 1)})
        if (part == "." || part == "..") return true;
    return false;
}

// The answer must hold an "items" list, or the whole search fails as broken. Single objects that
// item() cannot read are dropped instead.
std::vector<AppItem> listed(const JSON& answer, const std::string& account) {
    std::vector<AppItem> out;
    const auto items = answer["items"];
    if (!items || !items->asList()) throw ConnectionError(ConnectionError::broken);
    for (const auto& each : *items->asList())
        if (auto item = GitHubApp::item(each, account)) out.push_back(std::move(*item));
    return out;
}

}  // namespace

// Built once. AppText::link is given this set, so an item's link is kept only on this host.
const std::set<std::string>& GitHubApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::githubWeb))};
    return value;
}

// The first header is GitHub's JSON media type; the second pins the API version the requests are
// written against.
const std::map<std::string, std::string>& GitHubApp::headers() {
    static const std::map<std::string, std::string> value{{"Accept", "application/vnd.github+json"},
                                                          {"X-GitHub-Api-Version", "2022-11-28"}};
    return value;
}

bool GitHubApp::isRepository(std::string_view name) {
    return Find::has(repositoryForm, name) && !isDotName(name);
}

// Both the key form and the dot-name rule apply to the repository part.
bool GitHubApp::isKey(std::string_view key) {
    const auto found = Find::first(keyForm, key);
    return found && !isDotName(*(*found)[1]);
}

// The same reader serves search results, single reads and create answers, so an item found by any
// path has the same key form.
std::optional<AppItem> GitHubApp::item(const JSON& object, const std::string& account) {
    // ".../repos/owner/name" names the repository in search results and reads alike.
    const auto repositoryURL = textOf(object["repository_url"]);
    // A repository_url made of this prefix followed by "octo/app" names the repository "octo/app".
    // A URL on another host or path gives nothing.
    const std::string prefix = rest("/repos/");
    if (!repositoryURL || !repositoryURL->starts_with(prefix)) return std::nullopt;
    const std::string repository = repositoryURL->substr(prefix.size());
    const auto number = textOf(object["number"]);
    const auto title = textOf(object["title"]);
    if (!isRepository(repository) || !number || !title) return std::nullopt;
    // AppText::id and then isKey must both accept a key such as "octo/app#17". A number text like
    // "17.0" fails the key form and drops the item.
    const auto key = AppText::id(repository + "#" + *number);
    if (!key || !isKey(*key)) return std::nullopt;

    AppItem item;
    item.app = "github";
    item.account = account;
    item.id = *key;
    item.key = *key;
    // The title is cut to one line of at most 300 characters; made() cuts the title it looks for
    // in the same way.
    item.title = FoundItem::line(*title, 300);
    const auto pull = object["pull_request"];
    // The presence of a pull_request member alone decides the kind.
    item.kind = pull ? AppItem::Kind::pullRequest : AppItem::Kind::issue;
    const bool open = textOf(object["state"]) == "open";
    // True only when the pull_request member holds a merged_at member, so an issue never counts as
    // merged.
    const bool merged = pull && (*pull)["merged_at"];
    // An open item is Open and waiting. A closed, unmerged item whose state_reason is not_planned
    // is Closed and dropped. Any other closed item, merged pulls included, is Closed and done.
    item.state = Words::shown(open ? "Open" : "Closed");
    if (open) item.stage = AppItem::Stage::waiting;
    else if (!merged && textOf(object["state_reason"]) == "not_planned") item.stage = AppItem::Stage::dropped;
    else item.stage = AppItem::Stage::done;
    const auto assignee = object["assignee"];
    const auto user = object["user"];
    // The assignee's login comes first. Without one, the author's login names the person; with
    // neither, person stays unset.
    if (const auto login = textOf(assignee ? (*assignee)["login"] : std::nullopt)) item.person = *login;
    else if (const auto author = textOf(user ? (*user)["login"] : std::nullopt)) item.person = *author;
    item.start = dateOf(object["created_at"]);
    item.updated = dateOf(object["updated_at"]);
    // The web link is kept only when AppText::link accepts it against the GitHub web host.
    if (const auto link = textOf(object["html_url"])) item.link = AppText::link(*link, links());
    item.team = repository;
    if (const auto body = textOf(object["body"])) {
        item.excerpt = FoundItem::line(*body, mostExcerpt);
        // At most 5 links are taken from the body text.
        item.links = AppText::links(*body, mostLinks);
    }
    return item;
}

std::vector<std::string> GitHubApp::searches(const AppQuery& query, const platform::Calendar& calendar) {
    // The head holds free text: the query's words, or the key text that find() passes on to a
    // search.
    std::vector<std::string> head;
    if (const auto* words = std::get_if<AppQuery::Words>(&query.what); words && !words->words.empty())
        head.push_back(words->words);
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) head.push_back(key->key);
    // GitHub answers 422 to a search of a GitHub App's user token that does
    // not say whether it wants issues or pull requests, so "both" is two
    // searches.
    std::vector<std::string> kinds;
    std::vector<std::string> tail;
    // A review query is always an open pull request with a review asked of the user, whatever the
    // query's state, kinds or role.
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) {
        kinds = {"is:pr"};
        tail = {"is:open", "review-requested:@me"};
    } else {
        if (query.state == AppQuery::State::merged) {
            // Only pull requests are ever merged.
            if (query.kinds == AppQuery::Kinds::issues) return {};
            kinds = {"is:pr"};
        } else if (query.kinds == AppQuery::Kinds::issues) {
            kinds = {"is:issue"};
        } else if (query.kinds == AppQuery::Kinds::pulls) {
            kinds = {"is:pr"};
        } else {
            kinds = {"is:issue", "is:pr"};
        }
        // State any adds no qualifier, so both open and closed items come back.
        switch (query.state) {
            case AppQuery::State::open: tail.push_back("is:open"); break;
            case AppQuery::State::closed: tail.push_back("is:closed"); break;
            case AppQuery::State::merged: tail.push_back("is:merged"); break;
            case AppQuery::State::any: break;
        }
        // The user's own: what they were given, what they wrote, or either.
        switch (query.role) {
            case AppQuery::Role::assigned: tail.push_back("assignee:@me"); break;
            case AppQuery::Role::authored: tail.push_back("author:@me"); break;
            case AppQuery::Role::mine:
                // With kinds pulls and a Mine query the qualifier is author:@me. Mine with issues
                // or both, or pulls with words, gives involves:@me.
                tail.push_back(query.kinds == AppQuery::Kinds::pulls && std::holds_alternative<AppQuery::Mine>(query.what)
                                   ? "author:@me"
                                   : "involves:@me");
                break;
        }
    }
    // A person who is no login is left out of the query rather than placed in it, so the text
    // cannot add qualifiers of its own.
    if (query.person && Find::has(loginForm, *query.person)) tail.push_back("involves:" + *query.person);
    if (!query.days.empty()) {
        // Only the earliest and latest day count: days 3, 9 and 5 of a month give "updated:" with
        // the 3rd, "..", and the 9th. A single day gives that date alone.
        const auto [first, last] = std::minmax_element(query.days.begin(), query.days.end());
        const std::string from = AppText::iso(*first, calendar);
        const std::string to = AppText::iso(*last, calendar);
        tail.push_back("updated:" + (from == to ? from : from + ".." + to));
    }
    std::vector<std::string> out;
    // Words "crash", kinds both, state open and role mine give "crash is:issue is:open
    // involves:@me" and "crash is:pr is:open involves:@me".
    for (const auto& kind : kinds) {
        std::string q;
        for (const auto& each : head) q += each + " ";
        q += kind;
        for (const auto& each : tail) q += " " + each;
        out.push_back(std::move(q));
    }
    return out;
}

std::vector<AppItem> GitHubApp::searched(const std::vector<std::string>& searches, int perPage, const Account& account,
                                         const Patience& patience, std::stop_token stop) const {
    std::vector<AppItem> out;
    // The searches run one after another. An exception from any of them ends the whole call, and
    // the items already gathered are lost.
    for (const auto& q : searches) {
        // Each search asks for perPage items, newest update first, from the first page only.
        const JSON answer = api().get(
            rest("/search/issues"),
            {{"q", q}, {"sort", "updated"}, {"order", "desc"}, {"per_page", std::to_string(perPage)}}, account,
            std::nullopt, patience, {}, stop);
        auto items = listed(answer, account.id());
        out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    // Each search comes most recently updated first; so do the two together.
    if (searches.size() > 1)
        std::stable_sort(out.begin(), out.end(), [](const AppItem& a, const AppItem& b) {
            // Undated items go after dated ones: a sorts first only when it has a date and b does
            // not, and two undated items keep their order.
            if (!a.updated || !b.updated) return a.updated.has_value() && !b.updated.has_value();
            // Otherwise later updates come first; stable_sort keeps the search order for equal
            // times.
            return *a.updated > *b.updated;
        });
    return out;
}

std::vector<AppItem> GitHubApp::find(const AppQuery& query, const Account& account,
                                     const platform::Calendar& calendar, const Patience& patience,
                                     std::stop_token stop) const {
    const std::string owner = account.id();
    // The page and result size is query.most held to 1..100: 0 becomes 1 and 250 becomes 100.
    const int most = std::clamp(query.most, 1, mostPerPage);
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) {
        // A well-formed key reads that one issue or pull request by its number rather than
        // searching.
        if (isKey(key->key)) {
            const auto [repository, number] = keyParts(key->key);
            try {
                const JSON answer =
                    api().get(rest("/repos/" + repository + "/issues/" + number), {}, account, std::nullopt, patience, {}, stop);
                // item() gives nothing for an answer without a readable repository, number or
                // title, and find then returns no items.
                auto found = item(answer, owner);
                if (!found) return {};
                return {*found};
            } catch (const MCPProblem& problem) {
                // A key that names no issue (gone) gives an empty result; every other problem is
                // thrown on.
                if (problem.value == MCPProblem::gone) return {};
                throw;
            }
        }
        if (const auto number = Find::first(numberForm, key->key)) {
            // "#482": that number among the user's own issues and pulls.
            AppQuery own;
            // This is a default query with Mine. The user's items are read 100 per search and
            // filtered here, so a match beyond the first page of either search is not found.
            own.what = AppQuery::Mine{};
            std::vector<AppItem> out;
            for (auto& each : searched(searches(own, calendar), mostPerPage, account, patience, stop))
                if (each.key.ends_with("#" + *(*number)[1])) out.push_back(std::move(each));
            if (static_cast<int>(out.size()) > most) out.resize(static_cast<std::size_t>(most));
            return out;
        }
        // Any other text with a "#", such as "o/r#x" or "#0", matches nothing. A key without one
        // falls through and is searched as text.
        if (key->key.starts_with('#') || key->key.find('#') != std::string::npos) return {};
    }
    // With two searches, up to twice most items can come back; the cut below brings them down to
    // most.
    auto out = searched(searches(query, calendar), most, account, patience, stop);
    // When the query asks for links, items whose link AppText::link refused are dropped. This
    // happens before the cut, so the count is of linked items.
    if (query.withLink) std::erase_if(out, [](const AppItem& each) { return !each.link; });
    if (static_cast<int>(out.size()) > most) out.resize(static_cast<std::size_t>(most));
    return out;
}

AppSource::Choices GitHubApp::choices(const Account& account, const Patience& patience, std::stop_token stop) const {
    // Reads one page of up to 100 repositories, most recently updated first; the user's further
    // repositories are not listed.
    const JSON answer = api().get(rest("/user/repos"), {{"sort", "updated"}, {"per_page", std::to_string(mostPerPage)}},
                                  account, std::nullopt, patience, {}, stop);
    const auto* list = answer.asList();
    // An answer whose top level is not a list is broken.
    if (!list) throw ConnectionError(ConnectionError::broken);
    std::vector<AccountChoice> repositories;
    for (const auto& each : *list) {
        const auto name = textOf(each["full_name"]);
        // Names that fail the repository form or the dot rule are skipped, so every choice can be
        // passed back to make().
        if (!name || !isRepository(*name)) continue;
        // The full name fills both of the first two fields of the choice.
        repositories.push_back(AccountChoice{*name, *name, std::nullopt});
    }
    // All choices come under the single key "repository".
    return {{"repository", std::move(repositories)}};
}

std::optional<AppItem> GitHubApp::make(const std::string& title, const std::string& body,
                                       const std::string& repository, const Account& account,
                                       const Patience& patience, std::stop_token stop) const {
    // Checked before the name is placed in the request path.
    if (!isRepository(repository)) throw MCPProblem(MCPProblem::invalid);
    JSON::Object fields{{"title", JSON::string(title)}};
    // An empty body is left out of the request rather than sent as an empty string.
    if (!body.empty()) fields.emplace("body", JSON::string(body));
    const JSON answer =
        api().write("POST", rest("/repos/" + repository + "/issues"), JSON::object(std::move(fields)), account,
                    std::nullopt, patience, stop);
    // The created issue is read from the create answer by item(), like any other.
    return item(answer, account.id());
}

std::optional<AppItem> GitHubApp::made(const std::string& title, const std::string& repository, platform::Date since,
                                       const Account& account, const Patience& patience, std::stop_token stop) const {
    if (!isRepository(repository)) throw MCPProblem(MCPProblem::invalid);
    // Looks 60 seconds further back than since, so an issue created up to a minute before since
    // still counts.
    const platform::Date from = since.adding(-60);
    // Asks for up to 20 issues, open or closed, that the account's email created and that changed
    // since that time.
    const JSON answer = api().get(rest("/repos/" + repository + "/issues"),
                                  {{"creator", account.email},
                                   {"state", "all"},
                                   {"since", platform::iso8601::format(from, false)},
                                   {"per_page", "20"}},
                                  account, std::nullopt, patience, {}, stop);
    const auto* list = answer.asList();
    if (!list) throw ConnectionError(ConnectionError::broken);
    // The title is cut the way item() cuts it, so a long title can still compare equal.
    const std::string wanted = FoundItem::line(title, 300);
    for (const auto& each : *list) {
        auto found = item(each, account.id());
        // Skips items that do not read, have another title, carry no creation date or were created
        // before the window. The first remaining one is returned.
        if (!found || found->title != wanted || !found->start || *found->start < from) continue;
        return found;
    }
    return std::nullopt;
}

void GitHubApp::set(const std::string& key, bool open, const Account& account, const Patience& patience,
                    std::stop_token stop) const {
    // The key is checked before its parts go into the path; keyParts relies on this check.
    if (!isKey(key)) throw MCPProblem(MCPProblem::invalid);
    const auto [repository, number] = keyParts(key);
    // Only the state member is sent: "open" or "closed".
    api().write("PATCH", rest("/repos/" + repository + "/issues/" + number),
                JSON::object({{"state", JSON::string(open ? "open" : "closed")}}), account, std::nullopt, patience,
                stop);
}

void GitHubApp::comment(const std::string& body, const std::string& key, const Account& account,
                        const Patience& patience, std::stop_token stop) const {
    // Same check as in set(); the comment is then posted to the issue's comments list, which a
    // pull request reaches through its issue number.
    if (!isKey(key)) throw MCPProblem(MCPProblem::invalid);
    const auto [repository, number] = keyParts(key);
    api().write("POST", rest("/repos/" + repository + "/issues/" + number + "/comments"),
                JSON::object({{"body", JSON::string(body)}}), account, std::nullopt, patience, stop);
}

}  // namespace velmoran
