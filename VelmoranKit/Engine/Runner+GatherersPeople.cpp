// The facts of people, places and tasks: a contact's field, a place's
// address or phone number, and the open to-do the notes mean with its due
// date.
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Find/PlaceMention.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

using Found = Gathering::Found;

// Where a text asks for a contact's number or address, whatever the field.
const Find::Pattern contactWords{
    R"((?:전화 ?번호|폰 ?번호|휴대폰 ?번호|번호|연락처|이메일(?: ?주소)?|메일 ?주소)(?!\()|(?i)\b(?:e-?mail|phone(?: number)?|number)\b(?! \())"};
const Find::Pattern placePhoneWords{R"(전화 ?번호(?!\()|번호(?!\()|(?i)\bphone(?: number)?\b(?! \())"};
const Find::Pattern placeAddressWords{R"(주소(?!\()|위치(?!\()|(?i)\baddress\b(?! \())"};
// What stands before the number of "Mobile: 010-1234-5678".
const Find::Pattern leadingLabel{"^[^0-9+]*(?=[0-9+])"};
const std::vector<std::string> taskApps{"todoist", "google-tasks", "microsoft-todo"};

// Birthday leaves the switch and takes the return below it.
std::string label(ContactAsk::Field field, bool korean) {
    switch (field) {
        case ContactAsk::Field::phone: return korean ? "전화번호" : "phone";
        case ContactAsk::Field::email: return korean ? "이메일" : "email";
        case ContactAsk::Field::address: return korean ? "주소" : "address";
        case ContactAsk::Field::birthday: break;
    }
    return korean ? "생일" : "birthday";
}

// timed is set only from a reminder's due time; tasks from apps are always untimed.
struct Task {
    std::string title;
    std::optional<platform::Date> due;
    bool timed = false;
};

}  // namespace

void Runner::contactField(const ContactAsk& ask, bool korean, Found& into, const RunContext& run) const {
    if (request.skippedApps.contains("contacts"))
        throw EngineError::refused("Velmoran can't know that without your contacts.");
    run.emit(RunEvent::step("contacts", "Looking in your contacts", RunStep::State::working));
    if (!tools.contacts) throw AccessNeeded("contacts");

    std::vector<ContactCard> cards;
    // Names are tried in order, keeping only exact matches, and the first name that finds any card
    // stops the search.
    for (const auto& name : ask.names) {
        for (auto& card : tools.contacts->find(name, run.token))
            if (card.isExact) cards.push_back(std::move(card));
        if (!cards.empty()) break;
    }
    run.emit(RunEvent::step("contacts", "Looked in your contacts", RunStep::State::done));

    if (cards.empty()) throw EngineError::refused("That name isn't in your contacts.");
    // Several exact cards are refused with their names rather than choosing one.
    if (cards.size() > 1)
        throw EngineError::refused(
            Words::filled("More than one person fits: %@. Write more of the name.", {Contact::names(cards)}));
    const ContactCard& card = cards.front();
    const auto value = ask.values(card, korean);
    if (!value) throw EngineError::refused(ask.missing(card));

    // The first line of a value of several (two numbers, an address on lines).
    std::string first = *value;
    // Skips empty lines to the first line with text; "\n010-1\n010-2" gives "010-1", and a value
    // of only newlines stays whole.
    for (std::size_t start = 0; start < value->size();) {
        const auto end = std::min(value->find('\n', start), value->size());
        if (end > start) {
            first = value->substr(start, end - start);
            break;
        }
        start = end + 1;
    }

    // The line shows every value, with line breaks written as ", ", while the fact and the put
    // hold only the first.
    into.lines.push_back(Contact::name(card) + " " + label(ask.field, korean) + ": " + platform::replacedAll(*value, "\n", ", "));
    into.facts.push_back({first, {Find::replace(leadingLabel, first, "")}, {}, std::nullopt});
    into.puts.push_back({contactWords.text(), first, false});
}

void Runner::placeField(const std::string& words, bool phone, const std::string& notes, const std::string& language,
                        Found& into, const RunContext& run) const {
    // Returns without gathering anything when location is skipped and there are no saved places to
    // look in.
    if (request.skippedApps.contains("location") && !tools.saved) return;
    const auto saved = tools.saved ? tools.saved->all() : std::vector<SavedPlace>{};
    // A saved place mentioned in the notes replaces the words passed in as the search query.
    const auto mention = PlaceMention::find(notes, saved);
    const std::string query = mention ? mention->words : words;

    const PlaceFinder finder(tools, request.now, request.calendar, request.picked, request.recent, tools.links(),
                             run.emit, PlaceFinder::currentRegion());
    const auto outcome = finder.find(query, true, run.token);
    if (!outcome.found || !outcome.found->place) throw EngineError::refused(reads::mapsHaveNo(query));
    const FoundItem& item = *outcome.found;
    const Place& place = *item.place;
    const bool korean = language == "ko";

    // Shows the place's name, else the found item's title, and the query when cleaning leaves
    // nothing.
    const std::string shown =
        Events::plainWords(place.name.empty() ? item.title : place.name).value_or(query);
    if (phone) {
        if (!place.phone || place.phone->empty()) throw EngineError::refused("Apple Maps has no phone number for it.");
        into.lines.push_back(shown + " " + label(ContactAsk::Field::phone, korean) + ": " + *place.phone);
        into.facts.push_back({*place.phone, {*place.phone}, {}, std::nullopt});
        into.puts.push_back({placePhoneWords.text(), *place.phone, false});
        return;
    }
    const auto address = place.address.empty() ? std::nullopt : Events::plainWords(place.address);
    if (!address) throw EngineError::refused("It has no address to write.");
    into.lines.push_back(shown + " " + label(ContactAsk::Field::address, korean) + ": " + *address);
    into.facts.push_back({*address, Gathering::addressWays(*address), {}, std::nullopt});
    into.puts.push_back({placeAddressWords.text(), *address, false});
}

void Runner::todo(bool named, const std::string& notes, const std::optional<std::string>& message, bool korean,
                  Found& into, const RunContext& run) const {
    std::vector<Task> tasks;
    // Device reminders come first, then each task app from taskApps that has a finder and is not
    // skipped.
    if (tools.reminders && !request.skippedApps.contains("reminders")) {
        run.emit(RunEvent::step("reminders", "Checking your reminders", RunStep::State::working));
        for (const auto& reminder : tools.reminders->open(run.token))
            tasks.push_back({reminder.title, reminder.due, reminder.dueHasTime});
        run.emit(RunEvent::step("reminders", "Checked your reminders", RunStep::State::done));
    }
    for (const auto& app : taskApps) {
        std::shared_ptr<FindSource> finder;
        // Takes the first finder whose app matches this task app.
        for (const auto& candidate : tools.finders)
            if (candidate && candidate->app() == app) {
                finder = candidate;
                break;
            }
        if (!finder || request.skippedApps.contains(app)) continue;
        run.emit(reads::looking(*finder));
        const auto* row = AppAsks::names(app);
        const std::string called = row && !row->names.empty() ? row->names.front() : app;
        // Each app is asked in Korean, using the first name AppAsks lists for it, else the app id.
        const FindAsk ask{app, "", std::nullopt, FindAsk::Want::item, called + " 할 일 뭐 있지", "ko"};
        // One task app that fails leaves the others and the device's reminders.
        const auto items = reads::orDropped(run.token, std::vector<FoundItem>{},
                                            [&] { return finder->find(ask, request.now, run.token); });
        for (const auto& item : items)
            tasks.push_back({item.title, item.form(FoundItem::Form::Kind::date) ? item.date : std::nullopt, false});
        run.emit(reads::looked(*finder));
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> titles;
    titles.reserve(tasks.size());
    for (const auto& task : tasks) titles.emplace_back(task.title, std::nullopt);
    const auto index = Gathering::todo(titles, notes, message);
    // An index outside the tasks counts as no match; only a named task refuses, otherwise nothing
    // is gathered.
    if (!index || *index >= tasks.size()) {
        if (named) throw EngineError::refused("There's no task like that.");
        return;
    }
    const Task& task = tasks[*index];
    const std::string title = Events::plainWords(task.title).value_or("");
    const std::string prefix = korean ? "할 일 " : "To-do ";
    // A task without a due date gets a line but no facts or puts.
    if (!task.due) {
        into.lines.push_back(prefix + "“" + title + "”: " + (korean ? "마감일 없음" : "no due date"));
        return;
    }
    std::string due = Say::day(*task.due, korean, request.calendar);
    // The time is added only for a reminder whose due date has a time, and only then is a clock
    // fact added.
    if (task.timed) due += " " + Say::time(*task.due, korean, request.calendar);
    into.lines.push_back(prefix + "“" + title + "” " + (korean ? "마감: " : "due ") + due);
    into.facts.push_back({due, Gathering::dayWays(*task.due, request.now, request.calendar), {}, std::nullopt});
    Gathering::putDue(due, into);
    if (task.timed) {
        const std::string time = Say::time(*task.due, korean, request.calendar);
        into.facts.push_back({time, Gathering::clockWays(*task.due, request.calendar), {}, std::nullopt});
    }
}

}  // namespace velmoran
