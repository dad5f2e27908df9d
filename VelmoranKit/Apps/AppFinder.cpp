/*
 * Turns a user's typed ask into a look-up in one connected app, and its results into found items.
 * reads() parses a draft into a FindAsk. query() turns that ask into an AppQuery capped at eight
 * items. find() runs the query through the ConnectionsFind reader and wraps each item with
 * found(), marked certain or not by isCertain(). The finder holds the app id, the hub, which only
 * isReady() consults, and the reader, which also fetches an item's body.
 */
#include "VelmoranKit/Apps/AppFinder.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppWords.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

// Every query built by query() asks for at most this many items.
constexpr int mostItems = 8;
// Matches a whole text of # and one to ten digits with no leading zero, such as #482 but not
// #0482; group 1 holds the digits.
const Find::Pattern numberOnly(R"(\A#([1-9][0-9]{0,9})\z)", true);
// "#482", "PR #482", "#482 on github": a number of one of the user's own
// repositories.
const Find::Pattern gitHubNumber(
    R"(^(?:(?:github|pr|issue|이슈) ?)?(#[1-9][0-9]{0,9})(?: (?:on|in|from) github| ?(?:깃허브|깃헙)(?:에서|의)?)?[\s?!.]*$)");

}  // namespace

AppFinder::AppFinder(std::string app, std::shared_ptr<Connections> hub, std::shared_ptr<ConnectionsFind> reads)
    : app_(std::move(app)), hub_(std::move(hub)), reads_(std::move(reads)) {}

FindGrammar AppFinder::grammar() const {
    const AppAsks::Names* row = AppAsks::names(app_);
    // An app without a names row gets an empty grammar.
    if (!row) return {};
    return FindGrammar{row->names, row->nouns, false, row->number};
}

std::optional<FindAsk> AppFinder::reads(const AskedDraft& draft) const {
    // After the app's colon a look-up is still a look-up, read as one that
    // names the app.
    if (const AppAsks::Names* row = AppAsks::names(app_)) {
        // When the text addresses the app, the rest is read again as its own draft. If that gives
        // nothing, the full text goes on to the readers below.
        if (auto plain = AppOrders::unaddressed(draft.text, *row)) {
            AskedDraft named = draft;
            named.text = std::move(*plain);
            if (auto ask = reads(named)) return ask;
        }
    }
    if (app_ == "github") {
        // For GitHub, a trimmed ask like PR #482 becomes an item look-up whose words and number
        // are both #482, since group 1 includes the #.
        if (const auto number = Find::first(gitHubNumber, platform::trimWhitespaceAndNewlines(draft.text)))
            return FindAsk{app_, *(*number)[1], *(*number)[1], FindAsk::Want::item, draft.text, draft.language};
    }
    if (const auto read = AppAsks::read(draft.text, app_, draft.now, draft.calendar)) {
        std::optional<std::string> number;
        std::string words = read->words;
        // A key query carries its key as both number and words, so query() later asks by that key
        // directly.
        if (const auto* key = std::get_if<AppQuery::Key>(&read->query.what)) {
            number = key->key;
            words = key->key;
        }
        return FindAsk{app_, std::move(words), std::move(number), read->want, draft.text, draft.language};
    }
    // The app's own grammar is the last resort, and it may give nothing.
    return grammar().read(draft.text, app_);
}

AppQuery AppFinder::query(const FindAsk& ask, platform::Date now, const platform::Calendar& calendar) const {
    AppQuery out;
    // A number wins over rereading the draft.
    if (ask.number) {
        out.what = AppQuery::Key{*ask.number};
    } else if (const auto read = AppAsks::read(ask.draft, app_, now, calendar)) {
        out = read->query;
        // A looser ask of the same request changes only the words.
        if (std::holds_alternative<AppQuery::Words>(out.what)) out.what = AppQuery::Words{ask.words};
    } else {
        out.what = AppQuery::Words{ask.words};
    }
    out.most = mostItems;
    return out;
}

bool AppFinder::isCertain(const AppItem& item, const AppQuery& query) {
    // Asks for the user's own items or for reviews mark every result as certain.
    if (std::holds_alternative<AppQuery::Mine>(query.what) || std::holds_alternative<AppQuery::Reviews>(query.what))
        return true;
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) {
        // An empty item key never matches.
        if (!item.key.empty() && item.key == key->key) return true;
        // GitHub's "#482" names the number of whichever repository holds it.
        if (const auto number = Find::first(numberOnly, key->key))
            return item.key.ends_with("#" + *(*number)[1]);
        // Any other key that is not an exact match leaves the item uncertain.
        return false;
    }
    const auto* words = std::get_if<AppQuery::Words>(&query.what);
    // Word asks are certain only when the title equals the words, both passed through
    // AppWords::plain; empty words never are.
    return words && !words->words.empty() && AppWords::plain(item.title) == AppWords::plain(words->words);
}

FoundItem AppFinder::found(const AppItem& item, const FindAsk& ask, const platform::Calendar& calendar,
                           platform::Date now, bool isCertain) {
    using Kind = FoundItem::Form::Kind;
    const bool korean = ask.language == "ko";
    // An item with a key shows it before the title: key ABC-12 and title Login give ABC-12 Login.
    const std::string title = item.key.empty() ? item.title : item.key + " " + item.title;
    // A due date wins over a start. A start always counts as timed, and a due date only when
    // dueHasTime is set.
    const std::optional<platform::Date> when = item.due ? item.due : item.start;
    const bool timed = item.due ? item.dueHasTime : item.start.has_value();

    std::string day;
    if (when) {
        day = Say::date(*when, korean, now, calendar);
        if (timed) day += " " + Say::time(*when, korean, calendar);
    }
    std::string facts;
    // State, person and day, in that order, are joined by a middle dot, skipping any that are
    // empty.
    for (const std::string* part : std::initializer_list<const std::string*>{&item.state, &item.person, &day})
        if (!part->empty()) facts += (facts.empty() ? "" : " · ") + *part;

    std::vector<FoundItem::Form> forms;
    // The whole form is the shown title, followed by the link when there is one.
    forms.emplace_back(Kind::whole, item.link ? title + " " + *item.link : title);
    forms.emplace_back(Kind::title, item.title);
    if (item.link) forms.emplace_back(Kind::link, *item.link);
    if (!item.state.empty()) forms.emplace_back(Kind::state, item.state);
    const bool isWork = item.kind == AppItem::Kind::issue || item.kind == AppItem::Kind::pullRequest ||
                        item.kind == AppItem::Kind::task;
    // The gatherers read an issue's assignee from its first text form with a
    // colon, and a page's or message's text from its first text form.
    if (isWork && !item.person.empty()) forms.emplace_back(Kind::text, "Assignee: " + item.person);
    if (!isWork && !item.excerpt.empty()) forms.emplace_back(Kind::text, item.excerpt);
    if (when) forms.emplace_back(Kind::date, day);

    // The id is the account and the item id joined by a slash, and a state is passed only when it
    // is not empty.
    return FoundItem(item.account + "/" + item.id, item.app, title, facts, "", item.link, when,
                     item.state.empty() ? std::nullopt : std::optional<std::string>(item.state), std::nullopt,
                     std::move(forms), isCertain);
}

const std::map<std::string, std::string>& AppFinder::twins() {
    // Each of the two ids maps to the other; the map is built once, on first use.
    static const std::map<std::string, std::string> value{{"linear", "jira"}, {"jira", "linear"}};
    return value;
}

std::vector<FoundItem> AppFinder::find(const FindAsk& ask, platform::Date now, std::stop_token token) {
    // One calendar per search serves the query, the reader and the day text, so all three agree.
    const platform::Calendar calendar = RunRequest::newCalendar();
    const AppQuery asked = query(ask, now, calendar);
    std::vector<FoundItem> out;
    for (const AppItem& item : reads_->find(asked, app_, calendar, Patience::run(), token))
        out.push_back(found(item, ask, calendar, now, isCertain(item, asked)));
    return out;
}

// Ready only means the hub reports the app connected; nothing is read from the app.
bool AppFinder::isReady() const { return hub_->isConnected(app_); }

std::optional<std::string> AppFinder::body(const FoundItem& item, std::stop_token token) {
    return reads_->body(item, token);
}

}  // namespace velmoran
