/*
 * Turns a user's order into one new task, or one ticked-off task, in a connected task app through
 * the ActionPerformer steps. reads picks the order's words out of a draft, propose builds a form,
 * perform writes through the TaskHome, alreadyDone says whether an earlier write took effect, and
 * undo takes the write back. TaskAction adds a task with a title, an optional due date and a
 * chosen list. TaskDoneAction searches every account's open tasks for the words, makes the user
 * choose when several match, and ticks the chosen one off. Both carry the account key and item id
 * forward, first in an option id and then in an OrderToken, so later steps need no new search.
 */
#include "VelmoranKit/Apps/TaskAction.hpp"

#include <chrono>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Random.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// A question about the day's or week's tasks, not an order to add one.
const Find::Pattern tasksQuestion(
    R"(^(?:(?:오늘|내일|모레|이번 ?주|다음 ?주|주말|[월화수목금토일]요일|today|tomorrow|this week|next week)(?: ?(?:에|까지|의))? ?)+(?:할 ?일|태스크|작업|tasks?|to-?dos?)?(?: ?(?:뭐|목록|리스트))?$)");
// Matches a leading Korean task word, optionally after a day word that $1 keeps and before an
// optional particle. The lookahead needs more text after it, so a title made of the task word
// alone is left as it is.
const Find::Pattern leadingTaskWord(R"(^(?:(오늘|내일|모레) )?(?:할 ?일|태스크|작업)(?:로|으로)? (?=\S))");
// Words for a repeating schedule in Korean and English, such as every day or weekday, daily,
// weekly and monthly. propose refuses any task whose words match, since only one task is ever
// added.
const Find::Pattern repeating(
    R"(매주|매일|매달|매월|격주|\b(?:every|each) (?:day|week|month|mon|tue|wed|thu|fri|sat|sun)|\b(?:daily|weekly|monthly)\b)");

// Lengths passed to FoundItem::line and MailText::oneLine: a stored title, a receipt's title, how
// many lists the form offers, and the title a duplicate check compares.
constexpr std::size_t mostTitle = 400;
constexpr std::size_t mostReceipt = 120;
constexpr std::size_t mostOffered = 40;
constexpr std::size_t mostWanted = 200;
// How many open tasks a duplicate or tick check reads, and how many candidates propose asks each
// account for.
constexpr int mostChecked = 20;
constexpr int mostCandidates = 8;
// Deadlines for those reads; the writes take theirs from TaskHome::patience.
constexpr auto checkPatience = std::chrono::seconds(6);
constexpr auto proposePatience = std::chrono::seconds(5);
// Stored as kind_.undo on the adding kind only; TaskDoneAction sets none, and its undo always
// refuses.
constexpr double undoWindow = 600;

// Cuts spaces and tabs from both ends; an empty or all-blank text gives an empty string. Other
// whitespace, such as line breaks, stays.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A search for the user's own open tasks that match the words, capped at most; both the duplicate
// check and the candidate search use it.
AppQuery openTasks(const std::string& words, int most) {
    AppQuery query;
    query.what = AppQuery::Words{words};
    query.most = most;
    query.state = AppQuery::State::open;
    query.role = AppQuery::Role::mine;
    return query;
}

// An item with no stage counts as open, so a reader that reports no stage never hides a task;
// otherwise only waiting and going count.
bool isOpen(const AppItem& item) {
    return !item.stage || item.stage == AppItem::Stage::waiting || item.stage == AppItem::Stage::going;
}

}  // namespace

// ---- adding a task

TaskAction::TaskAction(Orders orders, std::shared_ptr<const TaskHome> home)
    : orders_(std::move(orders)), home_(std::move(home)) {
    const auto app = home_->app();
    kind_.id = app + ".task";
    kind_.app = app;
    kind_.words = ActionWords{Words::shown("Add task"), Words::shown("Adding the task"), Words::shown("Task added"),
                              Words::shown("Task ticked off"), std::string(unknownLine)};
    kind_.undo = undoWindow;
}

// Gives nothing when the app has no known names or the draft is no task order. A clear add order
// from AppOrders::newItem yields the title directly. Otherwise only a sure draft is tried as a
// bare order to the app, and one that only asks about the day's or week's tasks is turned away.
std::optional<ActionAsk> TaskAction::reads(const AskedDraft& draft) const {
    const auto* names = AppAsks::names(home_->app());
    if (!names) return std::nullopt;
    std::string title;
    if (const auto made = AppOrders::newItem(draft.text, *names)) {
        title = made->text;
    } else {
        if (!draft.isSure) return std::nullopt;
        const auto left = AppOrders::ordered(draft.text, *names);
        if (!left) return std::nullopt;
        if (Find::has(tasksQuestion, trimmed(*left))) return std::nullopt;
        title = *left;
    }
    // With a day word, "오늘 할일 X" becomes "오늘 X". With no day word the replacement leaves " X", and
    // trimmed removes the leading space.
    const std::string about = trimmed(Find::replace(leadingTaskWord, title, "$1 "));

    ActionAsk ask;
    ask.kind = kind_.id;
    ask.draft = draft.text;
    ask.language = draft.language;
    // A title that points at copied text needs the draft's copied facts. The ask then carries
    // those facts with an empty about, which propose reads as a task taken from the copy.
    if (Orders::pointsAtCopied(about)) {
        if (!draft.copied) return std::nullopt;
        ask.facts = draft.copied;
        return ask;
    }
    ask.about = about;
    ask.recent = draft.recent;
    return ask;
}

// Offers the lists from Orders::containers and refuses when there are none; Orders::choice picks
// one from the draft among at most 40. A copied ask takes its title from the facts and has no due
// date. Otherwise repeating orders are refused, the due date and title are read from the words,
// and the chosen list's name is taken out of the title.
Proposal TaskAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    auto options = orders_.containers("list", context, token);
    if (options.empty()) throw EngineError::refused(std::string(noListLine));

    auto choice = Orders::choice(std::move(options), ask.draft, mostOffered);

    std::string title;
    std::optional<Proposal::Due> due;
    const bool fromCopied = ask.facts && ask.about.empty();
    if (fromCopied) {
        title = Orders::copied(*ask.facts).first;
    } else {
        if (Find::has(repeating, ask.about)) throw EngineError::refused(std::string(repeatsLine));
        due = Orders::due(ask.about, context);
        // An app without hours keeps only the day: the due moves to the start of its day in the
        // context's calendar and loses its time, so tomorrow at 3pm becomes tomorrow with no time.
        if (due && !home_->hasHours()) {
            due->date = platform::CalendarMath(context.calendar).startOfDay(due->date);
            due->hasTime = false;
        }
        title = Orders::title(ask.about, context);
        if (const auto* list = choice.option()) title = Orders::unplaced(title, list->title);
    }

    Proposal proposal;
    // A fresh id for each proposal; its receipt carries the same id.
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = home_->app();
    proposal.fields.push_back(Proposal::Field::of(Proposal::Field::title, Proposal::Text{title}, true));
    proposal.fields.push_back(Proposal::Field::of(Proposal::Field::due, Proposal::DueValue{due}, false));
    proposal.fields.push_back(
        Proposal::Field::of(Proposal::Field::container, std::move(choice), true, false, Words::shown("List")));
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = fromCopied;
    proposal.madeAt = context.now;
    return proposal;
}

// Checks a filled-in form before any write. The title is shortened to 400 by FoundItem::line, and
// an empty result fails on the title field. A list option whose id Orders::parts can't split into
// a nonempty account key and list id fails on the list field.
TaskAction::Values TaskAction::read(const Proposal& proposal) const {
    Values values;
    values.title = FoundItem::line(proposal.text(Proposal::Field::title), mostTitle);
    if (values.title.empty()) throw ActionError::invalid("title", "Give it a title.");
    const auto choice = proposal.choice(Proposal::Field::container);
    const auto* option = choice ? choice->option() : nullptr;
    const auto parts = option ? Orders::parts(option->id) : std::nullopt;
    if (!parts || parts->first.empty() || parts->second.empty())
        throw ActionError::invalid("container", "Choose a list.");
    values.list = parts->second;
    values.account = orders_.account(parts->first);
    return values;
}

// The token packs the account id and the new item's id, which undo reads back. The title is
// shortened to 120, and the receipt is stamped with the current time.
ActionReceipt TaskAction::receipt(const AppItem& item, const Proposal& proposal, const Account& account) const {
    return ActionReceipt(proposal.id, kind_.id, home_->app(), OrderToken(account.id(), item.id).text(),
                         FoundItem::line(item.title, mostReceipt), item.link, platform::Date::now());
}

// Everything written comes from the checked form, not from propose. A write that answers with no
// usable task is reported with unknownLine, since the task may still exist.
ActionReceipt TaskAction::perform(const Proposal& proposal, std::stop_token token) {
    const auto values = read(proposal);
    const auto calendar = RunRequest::newCalendar();
    const auto item = orders_.once(
        kind_.words,
        [&] { return home_->make(values.title, proposal.due(), values.list, values.account, calendar, token); },
        token);
    if (!item) throw ActionError::unknown(std::string(unknownLine));
    return receipt(*item, proposal, values.account);
}

// Reads up to 20 of the user's open tasks matching the title and looks for one whose title equals
// the form's title cut to one line of 200. A match gives the receipt perform would have given, so
// a retry adds no second task. No reader for the app means nothing is found, and the since date is
// not read.
std::optional<ActionReceipt> TaskAction::alreadyDone(const Proposal& proposal, platform::Date, std::stop_token token) {
    const auto values = read(proposal);
    try {
        const auto source = orders_.connections ? orders_.connections->source(home_->app()) : nullptr;
        if (!source) return std::nullopt;
        const auto found = source->find(openTasks(values.title, mostChecked), values.account,
                                        RunRequest::newCalendar(), orders_.patience(checkPatience), token);
        const std::string wanted = MailText::oneLine(values.title, mostWanted);
        for (const auto& item : found)
            if (item.title == wanted && isOpen(item)) return receipt(item, proposal, values.account);
        return std::nullopt;
    } catch (const platform::Cancelled&) {
        throw;
    } catch (...) {
        if (token.stop_requested()) throw platform::Cancelled{};
        throw ActionError::unknown(std::string(unknownLine));
    }
}

// Takes the task back by ticking it off through TaskHome::finish, using the account and id from
// the receipt's token. An unreadable token is refused as not taken back.
void TaskAction::undo(const ActionReceipt& receipt, std::stop_token token) {
    const auto order = OrderToken::read(receipt.token);
    if (!order) throw ActionError::refused(std::string(ActionError::notTakenBack));
    const auto account = orders_.account(order->account);
    orders_.takeBack(kind_.words, [&] { home_->finish(order->id, account, token); }, token);
}

// ---- ticking a task off

TaskDoneAction::TaskDoneAction(Orders orders, std::shared_ptr<const TaskHome> home)
    : orders_(std::move(orders)), home_(std::move(home)) {
    const auto app = home_->app();
    kind_.id = app + ".done";
    kind_.app = app;
    // The fourth line is empty and no undo window is set, matching an undo that always refuses.
    kind_.words = ActionWords{Words::shown("Tick off"), Words::shown("Ticking it off"), Words::shown("Ticked off"), "",
                              std::string(unknownLine)};
}

// Prefers a clear finish order; otherwise only a sure draft is read as a bare order to the app.
// Unlike adding, there is no copied-text path and no check for questions about the day's tasks.
std::optional<ActionAsk> TaskDoneAction::reads(const AskedDraft& draft) const {
    const auto* names = AppAsks::names(home_->app());
    if (!names) return std::nullopt;
    auto words = AppOrders::finish(draft.text, *names);
    if (!words) {
        if (!draft.isSure) return std::nullopt;
        words = AppOrders::ordered(draft.text, *names);
        if (!words) return std::nullopt;
    }
    ActionAsk ask;
    ask.kind = kind_.id;
    ask.draft = draft.text;
    ask.about = trimmed(*words);
    ask.language = draft.language;
    return ask;
}

// Gathers open tasks matching the words from every account in the context, up to 8 each, inside
// Orders::reading. It then drops any the reader marked as not open.
Proposal TaskDoneAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    auto candidates = orders_.reading(
        [&] {
            std::vector<AppItem> found;
            for (const auto& account : orders_.accounts(&context)) {
                const auto source = orders_.connections->source(home_->app());
                if (!source) continue;
                auto items = source->find(openTasks(ask.about, mostCandidates), account, context.calendar,
                                          orders_.patience(proposePatience), token);
                found.insert(found.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            }
            return found;
        },
        token);
    std::erase_if(candidates, [](const AppItem& item) { return !isOpen(item); });
    if (candidates.empty()) throw EngineError::refused(std::string(noTaskLine));

    // The task is chosen in this order: the user's earlier pick for this kind, matched as
    // account/id; else the only candidate. Otherwise a Choosing listing up to Choosing::limit
    // candidates is thrown, and a later propose finds the user's pick.
    const AppItem* task = nullptr;
    if (const auto picked = context.picked.find(kind_.id); picked != context.picked.end())
        for (const auto& candidate : candidates)
            if (candidate.account + "/" + candidate.id == picked->second.id) {
                task = &candidate;
                break;
            }
    if (!task && candidates.size() == 1) task = &candidates.front();
    if (!task) {
        FindAsk finding;
        finding.app = home_->app();
        finding.words = ask.about;
        finding.want = FindAsk::Want::item;
        finding.draft = ask.draft;
        finding.language = ask.language;
        std::vector<FoundItem> items;
        for (const auto& candidate : candidates) {
            if (items.size() == Choosing::limit) break;
            items.push_back(AppFinder::found(candidate, finding, context.calendar, context.now, true));
        }
        throw Choosing(kind_.id, "Which one?", std::move(items));
    }

    Proposal::Choice choice;
    // The option id joins account key and task id with Orders::separator, and task() splits it
    // again with Orders::parts. The form offers only this one option.
    choice.selected = task->account + std::string(Orders::separator) + task->id;
    choice.options = {Proposal::Choice::Option(choice.selected, task->title, task->place)};
    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = home_->app();
    proposal.fields.push_back(Proposal::Field::of("task", std::move(choice), true, true, Words::shown("Task")));
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.madeAt = context.now;
    return proposal;
}

// Gives nothing when the task field, its option or either id part is missing or empty.
std::optional<std::tuple<std::string, std::string, std::string>> TaskDoneAction::task(const Proposal& proposal) const {
    const auto choice = proposal.choice("task");
    const auto* option = choice ? choice->option() : nullptr;
    const auto parts = option ? Orders::parts(option->id) : std::nullopt;
    if (!parts || parts->first.empty() || parts->second.empty()) return std::nullopt;
    return std::tuple{parts->first, parts->second, option->title};
}

ActionReceipt TaskDoneAction::receipt(const Proposal& proposal, const std::string& accountKey, const std::string& id,
                                      const std::string& title) const {
    return ActionReceipt(proposal.id, kind_.id, home_->app(), OrderToken(accountKey, id).text(),
                         FoundItem::line(title, mostReceipt), std::nullopt, platform::Date::now());
}

// A form that names no usable task is refused as gone. finish returns nothing, so the receipt is
// built from the form and has no link.
ActionReceipt TaskDoneAction::perform(const Proposal& proposal, std::stop_token token) {
    const auto confirmed = task(proposal);
    if (!confirmed) throw ActionError::refused(std::string(goneLine));
    const auto& [key, id, title] = *confirmed;
    const auto account = orders_.account(key);
    // clang before 16 captures no structured binding: by name.
    orders_.once(kind_.words, [&, &id = id] { home_->finish(id, account, token); }, token);
    return receipt(proposal, key, id, title);
}

// Judges a tick by absence. If the id is still among up to 20 open tasks matching its title,
// nothing was done; if it is missing, the receipt is returned.
std::optional<ActionReceipt> TaskDoneAction::alreadyDone(const Proposal& proposal, platform::Date,
                                                         std::stop_token token) {
    const auto confirmed = task(proposal);
    if (!confirmed) return std::nullopt;
    const auto& [key, id, title] = *confirmed;
    const auto account = orders_.account(key);
    const auto source = orders_.connections ? orders_.connections->source(home_->app()) : nullptr;
    // Without a reader nothing shows whether the task was ticked off.
    if (!source) throw ActionError::unknown(std::string(unknownLine));
    std::vector<AppItem> open;
    try {
        open = source->find(openTasks(title, mostChecked), account, RunRequest::newCalendar(),
                            orders_.patience(checkPatience), token);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (...) {
        if (token.stop_requested()) throw platform::Cancelled{};
        throw ActionError::unknown(std::string(unknownLine));
    }
    for (const auto& item : open)
        if (item.id == id && isOpen(item)) return std::nullopt;
    return receipt(proposal, key, id, title);
}

// A tick is never taken back here; every receipt is refused.
void TaskDoneAction::undo(const ActionReceipt&, std::stop_token) {
    throw ActionError::refused(std::string(ActionError::notTakenBack));
}

}  // namespace velmoran
