#include "VelmoranKit/Apps/IssueChangeAction.hpp"

#include <chrono>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

constexpr auto lookPatience = std::chrono::seconds(5);
constexpr std::size_t mostComment = 400;
constexpr std::size_t mostReceipt = 120;
constexpr int mostLooked = 8;
constexpr double undoWindow = 600;

ActionWords wordsOf(IssueChangeAction::What what) {
    using What = IssueChangeAction::What;
    if (what == What::comment)
        return ActionWords{Words::shown("Add comment"), Words::shown("Adding the comment"),
                           Words::shown("Comment added"), "", std::string(IssueChangeAction::addedLine)};
    return ActionWords{Words::shown("Change issue"), Words::shown("Changing the issue"), Words::shown("Issue changed"),
                       what == What::state ? Words::shown("Put back as it was") : "",
                       std::string(IssueChangeAction::changedLine)};
}

AppQuery byKey(const std::string& key) {
    AppQuery query;
    query.what = AppQuery::Key{key};
    query.most = mostLooked;
    query.state = AppQuery::State::open;
    query.role = AppQuery::Role::mine;
    return query;
}

// The change an order asks for, under the name of its kind, and its value.
std::pair<IssueChangeAction::What, std::string> asked(const AppOrders::Change& change) {
    using What = IssueChangeAction::What;
    if (const auto* state = std::get_if<AppOrders::Change::State>(&change.what)) return {What::state, state->state};
    if (const auto* due = std::get_if<AppOrders::Change::Due>(&change.what)) return {What::due, due->due};
    if (const auto* comment = std::get_if<AppOrders::Change::Comment>(&change.what))
        return {What::comment, comment->comment};
    return {What::mine, "1"};
}

std::string issueTitle(const AppItem& item) { return item.key.empty() ? item.title : item.key + " " + item.title; }

}  // namespace

std::string_view IssueChangeAction::rawValue(What what) {
    switch (what) {
        case What::state: return "state";
        case What::due: return "due";
        case What::mine: return "mine";
        case What::comment: return "comment";
    }
    return "state";
}

IssueChangeAction::IssueChangeAction(Orders orders, std::shared_ptr<const IssueHome> home, What what)
    : orders_(std::move(orders)), home_(std::move(home)), what_(what) {
    const auto app = home_->app();
    kind_.id = app + "." + std::string(rawValue(what));
    kind_.app = app;
    kind_.words = wordsOf(what);
    if (what == What::state) kind_.undo = undoWindow;
}

std::optional<ActionAsk> IssueChangeAction::reads(const AskedDraft& draft) const {
    const auto* names = AppAsks::names(home_->app());
    if (!names) return std::nullopt;
    const auto order = AppOrders::change(draft.text, *names);
    if (!order) return std::nullopt;
    const auto [what, value] = asked(order->second);
    if (what != what_) return std::nullopt;

    const std::string lowered = platform::lowercased(draft.text);
    bool named = false;
    for (const auto& name : names->names) named = named || lowered.find(name) != std::string::npos;
    if (orders_.connections && ConnectionsFind(orders_.connections).isTwins(order->first, home_->app(), named))
        return std::nullopt;

    ActionAsk ask;
    ask.kind = kind_.id;
    ask.draft = draft.text;
    ask.about = order->first;
    ask.recent = draft.recent;
    ask.parts = {{"key", order->first}, {std::string(rawValue(what_)), value}};
    ask.language = draft.language;
    return ask;
}

std::optional<AppItem> IssueChangeAction::lookUp(const std::string& key, const Account& account,
                                                 std::stop_token token) const {
    const auto source = orders_.connections ? orders_.connections->source(home_->app()) : nullptr;
    if (!source) return std::nullopt;
    auto items = source->find(byKey(key), account, RunRequest::newCalendar(), orders_.patience(lookPatience), token);
    if (items.empty()) return std::nullopt;
    return std::move(items.front());
}

Proposal IssueChangeAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    const auto part = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = ask.parts.find(name);
        if (found == ask.parts.end()) return std::nullopt;
        return found->second;
    };
    const std::string key = part("key").value_or("");

    const auto found = orders_.reading(
        [&]() -> std::optional<std::pair<AppItem, Account>> {
            for (const auto& account : orders_.accounts(&context))
                if (auto item = lookUp(key, account, token)) return std::pair{std::move(*item), account};
            return std::nullopt;
        },
        token);
    if (!found) throw EngineError::refused(std::string(noIssueLine));
    const auto& [issue, account] = *found;

    Proposal proposal;
    Proposal::Choice choice;
    choice.selected = account.id() + std::string(Orders::separator) + issue.id;
    choice.options = {Proposal::Choice::Option(choice.selected, issueTitle(issue), issue.place)};
    proposal.fields.push_back(Proposal::Field::of("issue", std::move(choice), true, true, Words::shown("Issue")));

    if (const auto words = part("state")) {
        // clang before 16 captures no structured binding: by name.
        const auto states = orders_.reading(
            [&, &issue = issue, &account = account] { return home_->states(issue, account, token); }, token);
        const auto picked = pick(*words, states);
        if (!picked) throw EngineError::refused(std::string(states.empty() ? stuckLine : noStateLine));
        if (!issue.state.empty())
            proposal.fields.push_back(Proposal::Field::of("was", Proposal::Text{issue.state}, false, true, Words::shown("Now")));
        Proposal::Choice offered;
        offered.selected = picked->id;
        for (const auto& state : states) offered.options.emplace_back(state.id, state.name, "");
        proposal.fields.push_back(Proposal::Field::of("state", std::move(offered), true, false, Words::shown("Becomes")));
    } else if (const auto day = part("due")) {
        auto due = Orders::due(*day, context);
        if (!due) throw EngineError::refused(std::string(Orders::unsureLine));
        due->date = platform::CalendarMath(context.calendar).startOfDay(due->date);
        due->hasTime = false;
        proposal.fields.push_back(Proposal::Field::of(Proposal::Field::due, Proposal::DueValue{due}, true, false));
    } else if (part("mine")) {
        proposal.fields.push_back(Proposal::Field::of("mine", Proposal::Flag{true}, false, true, Words::shown("Assign to me")));
    } else if (const auto comment = part("comment")) {
        proposal.fields.push_back(Proposal::Field::of("comment", Proposal::Text{FoundItem::line(*comment, mostComment)}, true, false,
                                        Words::shown("Comment")));
    } else {
        throw EngineError::refused(std::string(cannotLine));
    }

    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = home_->app();
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = false;
    proposal.madeAt = context.now;
    return proposal;
}

std::optional<AccountChoice> IssueChangeAction::pick(std::string_view words, const std::vector<AccountChoice>& states) {
    const std::string said = Orders::reduced(words);
    for (const auto& state : states)
        if (Orders::reduced(state.name) == said) return state;
    if (const auto stage = AppOrders::stage(words))
        for (const auto& state : states)
            if (AppOrders::stage(state.name) == stage) return state;
    return std::nullopt;
}

std::pair<Account, std::string> IssueChangeAction::read(const Proposal& proposal) const {
    const auto choice = proposal.choice("issue");
    const auto* option = choice ? choice->option() : nullptr;
    const auto parts = option ? Orders::parts(option->id) : std::nullopt;
    if (!parts || parts->first.empty() || parts->second.empty()) throw ActionError::refused(std::string(goneLine));
    return {orders_.account(parts->first), parts->second};
}

std::string IssueChangeAction::tokenText(const Proposal& proposal, const Account& account,
                                         const std::string& id) const {
    std::optional<std::string> was;
    if (proposal.choice("state")) was = proposal.text("was");
    return OrderToken(account.id(), id, std::move(was)).text();
}

ActionReceipt IssueChangeAction::perform(const Proposal& proposal, std::stop_token token) {
    const auto [account, id] = read(proposal);
    const auto calendar = RunRequest::newCalendar();
    const auto state = proposal.choice("state");
    const auto* picked = state ? state->option() : nullptr;
    const auto mine = proposal.value("mine");
    const auto* flag = mine ? std::get_if<Proposal::Flag>(&*mine) : nullptr;
    // clang before 16 captures no structured binding: by name.
    orders_.once(
        kind_.words,
        [&, &account = account, &id = id] {
            if (picked) home_->put(id, AccountChoice{picked->id, picked->title, std::nullopt}, account, calendar, token);
            else if (const auto due = proposal.due()) home_->due(id, due->date, account, calendar, token);
            else if (flag && flag->on) home_->mine(id, account, calendar, token);
            else home_->comment(proposal.text("comment"), id, account, token);
        },
        token);
    const auto issue = proposal.choice("issue");
    const auto* option = issue ? issue->option() : nullptr;
    return ActionReceipt(proposal.id, kind_.id, home_->app(), tokenText(proposal, account, id),
                         FoundItem::line(option ? option->title : "", mostReceipt), std::nullopt,
                         platform::Date::now());
}

std::optional<ActionReceipt> IssueChangeAction::alreadyDone(const Proposal& proposal, platform::Date,
                                                            std::stop_token token) {
    const auto [account, id] = read(proposal);
    const auto state = proposal.choice("state");
    const auto* picked = state ? state->option() : nullptr;
    // Nothing on the issue shows whether a due day, an assignment or a
    // comment came from this attempt.
    if (what_ != What::state || !picked) throw ActionError::unknown(kind_.words.unknown);
    std::optional<AppItem> item;
    try {
        item = lookUp(id, account, token);
    } catch (...) {
        if (token.stop_requested()) throw;
        throw ActionError::unknown(kind_.words.unknown);
    }
    if (!item || item->state != picked->title) return std::nullopt;
    return ActionReceipt(proposal.id, kind_.id, home_->app(), tokenText(proposal, account, id),
                         FoundItem::line(item->title, mostReceipt), item->link, platform::Date::now());
}

void IssueChangeAction::undo(const ActionReceipt& receipt, std::stop_token token) {
    const auto order = OrderToken::read(receipt.token);
    if (!order || !order->was || order->was->empty()) throw ActionError::refused(std::string(ActionError::notTakenBack));
    const auto account = orders_.account(order->account);
    AppItem item;
    item.app = home_->app();
    item.account = order->account;
    item.kind = AppItem::Kind::issue;
    item.id = order->id;
    item.key = order->id;
    const auto states = orders_.reading([&] { return home_->states(item, account, token); }, token);
    const AccountChoice* earlier = nullptr;
    for (const auto& state : states)
        if (state.name == *order->was) {
            earlier = &state;
            break;
        }
    if (!earlier) throw ActionError::refused(std::string(ActionError::notTakenBack));
    orders_.once(kind_.words, [&] { home_->put(order->id, *earlier, account, RunRequest::newCalendar(), token); },
                 token);
}

}  // namespace velmoran
