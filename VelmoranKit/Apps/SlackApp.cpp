/*
 * Searches Slack messages for an app query and reads each match into an app item. find first
 * resolves a named person to member ids through people, then builds Slack's search text with
 * search. It asks for at least leastCount matches, turns up to mostMatches of them into items, and
 * filters those again by link and day. reads turns Slack's 200 answers that are not ok into
 * ConnectionErrors. words strips Slack's angle-bracket markup from a message, and addresses
 * collects its https links.
 */
#include "VelmoranKit/Apps/SlackApp.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <unicode/uchar.h>
#include <map>
#include <string_view>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Slack's <target|label> markup; words keeps only the label.
const Find::Pattern labelled(R"(<([^|>]+)\|([^>]+)>)");
// A bare <http(s)://…> link without a label; words keeps the address.
const Find::Pattern bareLink(R"(<(https?://[^>]+)>)");
// Mentions such as <@U1> or <!here>; because labelled runs first, only those without a label reach
// this and are removed whole.
const Find::Pattern mention(R"(<[@#!][^>]*>)");
// An https link with or without a label; group 1 is the address alone.
const Find::Pattern linked(R"(<(https:\/\/[^|>\s]+)(?:\|[^>]*)?>)");
const Find::Pattern memberId(R"(\A[A-Z0-9]{2,20}\z)", true);
// A run of letters or digits in any script, used for word-start matching in people.
const Find::Pattern wordRun(R"([\p{L}\p{N}]+)");

// Caps, in order: characters read by words and by addresses, title and name length, matches read,
// links kept, and people turned into from: filters. leastCount is the fewest results asked of
// Slack.
constexpr std::size_t mostWords = 4000;
constexpr std::size_t mostAddresses = 8000;
constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostName = 60;
constexpr std::size_t mostMatches = 40;
constexpr std::size_t mostLinks = 4;
constexpr std::size_t mostPeople = 2;
constexpr int leastCount = 10;

std::string rest(std::string_view path) { return ServiceHosts::url(HostKind::slack, path); }

std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

// Seconds since 1970 as Slack writes a message's stamp: digits, maybe a fraction.
std::optional<double> secondsOf(const std::string& text) {
    // Only digits and dots pass, so a sign, an exponent or a space is refused before parsing.
    // "1700000000.5" gives 1700000000.5. "1.2.3" stops at the second dot and fails the end check.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Lowercases the text, then drops every Unicode white-space character, so "Ann  Lee" and "annlee"
// compare equal.
std::string squeezed(std::string_view text) {
    std::string out;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text)))
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) out += platform::fromUtf32(std::u32string(1, c));
    return out;
}

// Slack's error codes mapped to connection cases; reads turns any code not listed into broken.
const std::map<std::string_view, ConnectionError::Case>& codes() {
    using C = ConnectionError;
    static const std::map<std::string_view, ConnectionError::Case> table{
        {"invalid_auth", C::signInAgain},
        {"token_expired", C::signInAgain},
        {"token_revoked", C::signInAgain},
        {"account_inactive", C::signInAgain},
        {"not_authed", C::signInAgain},
        {"missing_scope", C::permissionMissing},
        {"no_permission", C::permissionMissing},
        {"ratelimited", C::busy},
        {"rate_limited", C::busy},
        {"access_denied", C::refused},
        {"org_login_required", C::refused},
        {"ekm_access_denied", C::refused},
        {"team_access_not_granted", C::refused},
        {"enterprise_is_restricted", C::refused},
        {"service_unavailable", C::unreachable},
        {"internal_error", C::unreachable},
        {"fatal_error", C::unreachable},
    };
    return table;
}

}  // namespace

std::exception_ptr SlackApp::reads(const ConnectionNet::Answer& answer) {
    // Any other status gets no error from this reader.
    if (answer.status != 200) return nullptr;
    const auto json = JSON::read(answer.body);
    // A body that is not a JSON object gets no error here either.
    if (!json || !json->asObject()) return nullptr;
    const auto ok = (*json)["ok"];
    if (ok && ok->isTrue()) return nullptr;
    // An ok other than true becomes broken unless its error string is listed;
    // {"ok":false,"error":"ratelimited"} gives busy.
    auto value = ConnectionError::broken;
    if (const auto error = (*json)["error"]; error && error->asString()) {
        const auto found = codes().find(*error->asString());
        if (found != codes().end()) value = found->second;
    }
    return std::make_exception_ptr(ConnectionError(value));
}

const std::set<std::string>& SlackApp::links() {
    // The pattern item's permalinks are checked against by AppText::link: any subdomain of
    // slack.com.
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::slack)};
    return value;
}

// Passes AppText::words the characters space, quote, colon, <, >, @, #, * and newline.
std::string SlackApp::plain(std::string_view text) { return AppText::words(text, " \":<>@#*\n"); }

std::string SlackApp::words(std::string_view text) {
    std::string out(platform::prefixCharacters(text, mostWords));
    out = Find::replace(labelled, out, "$2");
    out = Find::replace(bareLink, out, "$1");
    out = Find::replace(mention, out, "");
    out = platform::replacedAll(out, "&lt;", "<");
    out = platform::replacedAll(out, "&gt;", ">");
    return platform::replacedAll(out, "&amp;", "&");
}

std::string SlackApp::addresses(std::string_view text) {
    std::string out;
    // Each https address from the first 8000 characters, with &amp; decoded, joined by single
    // spaces; labels are dropped and http links are skipped.
    for (const auto& groups : Find::all(linked, platform::prefixCharacters(text, mostAddresses))) {
        if (groups.size() < 2 || !groups[1]) continue;
        if (!out.empty()) out += ' ';
        out += platform::replacedAll(*groups[1], "&amp;", "&");
    }
    return out;
}

std::optional<std::string> SlackApp::search(const AppQuery& query, const std::vector<std::string>& people,
                                            const platform::Calendar& calendar) {
    std::vector<std::string> parts;
    // Words and keys go through plain, and Mine becomes to:me; any other kind of query gives no
    // search.
    if (const auto* words = std::get_if<AppQuery::Words>(&query.what)) parts.push_back(plain(words->words));
    else if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) parts.push_back(plain(key->key));
    else if (std::holds_alternative<AppQuery::Mine>(query.what)) parts.emplace_back("to:me");
    else return std::nullopt;
    // Only the first two ids become from:<@ID> filters; any further ids are ignored.
    for (std::size_t i = 0; i < people.size() && i < mostPeople; ++i) parts.push_back("from:<@" + people[i] + ">");
    if (query.withLink) parts.emplace_back("has:link");
    // The filters name the day before the first day and the day after the last, so those two days
    // fall inside the range. This reads days as ascending, front first.
    if (!query.days.empty()) {
        const platform::CalendarMath math(calendar);
        if (const auto before = math.adding(-1, platform::CalendarMath::Unit::day, query.days.front()))
            parts.push_back("after:" + AppText::iso(*before, calendar));
        if (const auto after = math.adding(1, platform::CalendarMath::Unit::day, query.days.back()))
            parts.push_back("before:" + AppText::iso(*after, calendar));
    }
    // Empty parts, such as words that plain emptied, are skipped, so an empty string can still be
    // returned as a search.
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::optional<AppItem> SlackApp::item(const JSON& match, const Account& account) {
    if (!match.asObject()) return std::nullopt;
    const auto stamp = textOf(match["ts"]);
    const auto seconds = stamp ? secondsOf(*stamp) : std::nullopt;
    const auto text = match["text"] && match["text"]->asString() ? std::optional(*match["text"]->asString())
                                                                  : std::nullopt;
    const auto link = AppText::link(textOf(match["permalink"]).value_or(""), links());
    // A match without a numeric ts, a string text and a permalink under slack.com gives no item.
    if (!seconds || !text || !link) return std::nullopt;
    AppItem item;
    item.app = "slack";
    item.account = account.id();
    item.kind = AppItem::Kind::message;
    // The permalink serves as both the item's id and its link.
    item.id = *link;
    item.title = MailText::oneLine(words(*text), mostTitle);
    if (const auto person = textOf(match["username"])) item.person = MailText::oneLine(*person, mostName);
    item.updated = platform::Date::fromUnix(*seconds);
    item.link = link;
    if (const auto channel = match["channel"])
        if (const auto name = textOf((*channel)["name"])) item.place = MailText::oneLine("#" + *name, mostName);
    item.links = AppText::links(addresses(*text), mostLinks);
    return item;
}

std::vector<std::string> SlackApp::people(const std::string& name, const Account& account, const Patience& patience,
                                          std::stop_token stop) const {
    // A single request with limit 200; no further page is asked for.
    const JSON answer = api().get(rest("/api/users.list"), {{"limit", "200"}}, account, "users:read", patience, {}, stop);
    const std::string wanted = squeezed(name);
    if (wanted.empty()) return {};
    const auto members = answer["members"];
    // A name that squeezes to nothing, or an answer without a members list, matches no one.
    if (!members || !members->asList()) return {};
    std::vector<std::string> exact, loose;
    for (const auto& member : *members->asList()) {
        if (!member.asObject()) continue;
        // Deleted members, and ids that are not 2 to 20 uppercase letters or digits, are skipped.
        if (const auto deleted = member["deleted"]; deleted && deleted->asBool() && *deleted->asBool()) continue;
        const auto id = textOf(member["id"]);
        if (!id || !Find::has(memberId, *id)) continue;
        std::vector<std::string> names;
        const auto profile = member["profile"];
        // The display name, the profile's real name, the top-level real name and the user name are
        // all tried, each lowercased.
        for (const auto& value : {profile ? (*profile)["display_name"] : std::nullopt,
                                  profile ? (*profile)["real_name"] : std::nullopt, member["real_name"],
                                  member["name"]})
            if (const auto text = textOf(value)) names.push_back(platform::lowercased(*text));
        // Exact means some name equals the wanted one after squeezing. One exact id anywhere
        // discards every loose one.
        const auto isExact = std::any_of(names.begin(), names.end(),
                                         [&](const std::string& each) { return squeezed(each) == wanted; });
        if (isExact) {
            exact.push_back(*id);
            continue;
        }
        // Loose means a word run equals the whole wanted text, or, for a wanted text of two or
        // more characters, the squeezed name ends with it. Wanted "lee" matches "ann lee" by word
        // and "annlee" by ending.
        const bool isLoose = std::any_of(names.begin(), names.end(), [&](const std::string& each) {
            for (const auto& word : Find::all(wordRun, each))
                if (!word.empty() && word[0] == wanted) return true;
            const std::string whole = squeezed(each);
            return platform::characterCount(wanted) >= 2 && whole.size() >= wanted.size() &&
                   whole.compare(whole.size() - wanted.size(), wanted.size(), wanted) == 0;
        });
        if (isLoose) loose.push_back(*id);
    }
    // Exact ids when there are any, else loose ones, both in list order.
    return exact.empty() ? loose : exact;
}

std::vector<AppItem> SlackApp::find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                                    const Patience& patience, std::stop_token stop) const {
    // Review queries have no Slack search, so they find nothing.
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return {};
    std::vector<std::string> ids;
    // A named person who matches no member ends the search empty, instead of searching everyone.
    if (query.person) {
        ids = people(*query.person, account, patience, stop);
        if (ids.empty()) return {};
    }
    const auto text = search(query, ids, calendar);
    if (!text) return {};
    const JSON answer = api().get(
        rest("/api/search.messages"),
        {{"query", *text}, {"sort", "timestamp"}, {"count", std::to_string(std::max(query.most, leastCount))}}, account,
        "search:read", patience, {}, stop);
    const auto messages = answer["messages"];
    const auto matches = messages ? (*messages)["matches"] : std::nullopt;
    // An answer without a matches list is a broken connection, not an empty result.
    if (!matches || !matches->asList()) throw ConnectionError(ConnectionError::broken);
    std::vector<AppItem> out;
    const platform::CalendarMath math(calendar);
    // Reads at most 40 matches. When a link is wanted, items with no https link are dropped; when
    // days are given, only items whose start of day is one of them are kept.
    for (std::size_t i = 0; i < matches->asList()->size() && i < mostMatches; ++i) {
        auto each = item((*matches->asList())[i], account);
        if (!each) continue;
        if (query.withLink && each->links.empty()) continue;
        if (!query.days.empty() &&
            std::find(query.days.begin(), query.days.end(), math.startOfDay(*each->updated)) == query.days.end())
            continue;
        out.push_back(std::move(*each));
    }
    // A negative most keeps nothing.
    const auto most = static_cast<std::size_t>(std::max(query.most, 0));
    if (out.size() > most) out.resize(most);
    return out;
}

}  // namespace velmoran
