#include "VelmoranKit/Apps/IssueAction.hpp"

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern forMe(R"(나한테|내 ?앞으로|내가 ?할|\b(?:to|for) me\b)");

constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostTyped = 120;
constexpr std::size_t mostReceipt = 120;
constexpr std::size_t mostOffered = 40;
constexpr std::size_t mostWords = 10;
constexpr double undoWindow = 600;

std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') inWord = false;
        else if (!inWord) inWord = true, ++count;
    }
    return count;
}

}  // namespace

IssueAction::IssueAction(Orders orders, std::shared_ptr<const IssueHome> home)
    : orders_(std::move(orders)), home_(std::move(home)) {
    const auto app = home_->app();
    kind_.id = app + ".issue";
    kind_.app = app;
    kind_.words = ActionWords{Words::shown("Create issue"), Words::shown("Creating the issue"),
                              Words::shown("Issue created"),
                              Words::shown(app == "github" ? "Issue closed" : "Issue canceled"),
                              std::string(unknownLine)};
    if (app != "jira") kind_.undo = undoWindow;
}

std::string IssueAction::containerName() const {
    const auto container = home_->container();
    if (container == "team") return Words::shown("Team");
    if (container == "project") return Words::shown("Project");
    return Words::shown("Repository");
}

std::optional<ActionAsk> IssueAction::reads(const AskedDraft& draft) const {
    const auto* names = AppAsks::names(home_->app());
    if (!names) return std::nullopt;
    std::optional<std::string> asked;
    if (const auto made = AppOrders::newItem(draft.text, *names)) asked = made->text;
    else if (draft.isSure) asked = AppOrders::ordered(draft.text, *names);
    if (!asked) return std::nullopt;

    ActionAsk ask;
    ask.kind = kind_.id;
    ask.draft = draft.text;
    ask.language = draft.language;
    if (Orders::pointsAtCopied(*asked)) {
        if (!draft.copied) return std::nullopt;
        ask.facts = draft.copied;
        return ask;
    }
    ask.about = *asked;
    ask.recent = draft.recent;
    return ask;
}

Proposal IssueAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    auto options = orders_.containers(home_->container(), context, token);
    if (options.empty()) throw EngineError::refused(std::string(nowhereLine));
    auto choice = Orders::choice(std::move(options), ask.draft, mostOffered);

    std::string title;
    std::string notes;
    std::optional<Proposal::Due> due;
    if (!ask.facts || !ask.about.empty()) {
        if (home_->hasDue()) {
            due = Orders::due(ask.about, context);
            title = Orders::title(ask.about, context);
        } else {
            title = FoundItem::line(ask.about, mostTyped);
        }
        if (const auto* place = choice.option()) title = Orders::unplaced(title, place->title);
        // A long order is a description: a short title stands for it.
        if (wordCount(title) > mostWords) {
            title = context.title(title, ask.language, token);
            notes = ask.about;
        }
    } else {
        std::tie(title, notes) = Orders::copied(*ask.facts);
    }

    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = home_->app();
    proposal.fields.push_back(Proposal::Field::of(Proposal::Field::title, Proposal::Text{title}, true));
    proposal.fields.push_back(
        Proposal::Field::of(Proposal::Field::container, std::move(choice), true, false, containerName()));
    if (home_->hasDue())
        proposal.fields.push_back(Proposal::Field::of(Proposal::Field::due, Proposal::DueValue{due}, false));
    if (home_->hasMine())
        proposal.fields.push_back(
            Proposal::Field::of("mine", Proposal::Flag{Find::has(forMe, ask.draft)}, false, false,
                                Words::shown("Assign to me")));
    if (!notes.empty())
        proposal.fields.push_back(Proposal::Field::of(Proposal::Field::notes, Proposal::Long{notes}, false));
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = ask.about.empty() && ask.facts.has_value();
    proposal.madeAt = context.now;
    return proposal;
}

IssueAction::Values IssueAction::read(const Proposal& proposal) const {
    Values values;
    values.title = FoundItem::line(proposal.text(Proposal::Field::title), mostTitle);
    if (values.title.empty()) throw ActionError::invalid("title", "Give it a title.");
    const auto choice = proposal.choice(Proposal::Field::container);
    const auto parts = choice && !choice->selected.empty() ? Orders::parts(choice->selected) : std::nullopt;
    if (!parts || parts->first.empty() || parts->second.empty())
        throw ActionError::invalid("container", "Choose where it goes.");
    values.container = parts->second;
    if (const auto mine = proposal.value("mine"))
        if (const auto* flag = std::get_if<Proposal::Flag>(&*mine)) values.mine = flag->on;
    values.notes = proposal.text(Proposal::Field::notes);
    values.account = orders_.account(parts->first);
    if (const auto due = proposal.due()) values.due = due->date;
    return values;
}

ActionReceipt IssueAction::receipt(const AppItem& item, const Proposal& proposal, const Account& account) const {
    const std::string shown = item.key.empty() ? item.title : item.key + " " + item.title;
    return ActionReceipt(proposal.id, kind_.id, home_->app(), OrderToken(account.id(), item.id).text(),
                         FoundItem::line(shown, mostReceipt), item.link, platform::Date::now());
}

ActionReceipt IssueAction::perform(const Proposal& proposal, std::stop_token token) {
    const auto values = read(proposal);
    const auto calendar = RunRequest::newCalendar();
    const auto item = orders_.once(
        kind_.words,
        [&] {
            return home_->make(values.title, values.notes, values.container, values.due, values.mine, values.account,
                               calendar, token);
        },
        token);
    if (item) return receipt(*item, proposal, values.account);
    if (auto earlier = alreadyDone(proposal, proposal.madeAt, token)) return *earlier;
    throw ActionError::unknown(std::string(unknownLine));
}

std::optional<ActionReceipt> IssueAction::alreadyDone(const Proposal& proposal, platform::Date since,
                                                      std::stop_token token) {
    const auto values = read(proposal);
    std::optional<AppItem> item;
    try {
        item = home_->made(values.title, values.container, since, values.account, RunRequest::newCalendar(), token);
    } catch (...) {
        if (token.stop_requested()) throw;
        throw ActionError::unknown(std::string(unknownLine));
    }
    if (!item) return std::nullopt;
    return receipt(*item, proposal, values.account);
}

void IssueAction::undo(const ActionReceipt& receipt, std::stop_token token) {
    const auto order = OrderToken::read(receipt.token);
    if (!order) throw ActionError::refused(std::string(ActionError::notTakenBack));
    const auto account = orders_.account(order->account);
    orders_.takeBack(kind_.words, [&] { home_->takeBack(order->id, account, token); }, token);
}

}  // namespace velmoran
