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
#include "VelmoranKit/Engine/Events.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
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
// A Korean road-name address ("한빛로 12", "테헤란로7길 22-3").
const Find::Pattern roadAddress{"([가-힣0-9]+(?:로|길)[0-9]*(?:번?길)? ?[0-9]+(?:-[0-9]+)?)"};

// The due-date puts. The due text goes in quoted, so that every character of
// it matches itself whatever it holds.
const Find::Pattern thatDay{R"(그날|그때|(?i)\bthat day\b|\bby then\b)"};
const Find::Pattern beforeThen{"그 ?전(?=에)"};
constexpr std::string_view dueCheckStart =
    R"((?:마감(?:일)?|기한)(?:이|은|는|을|를)? ?(?:언제(?:인)?(?:지)?)? ?(?:(?:확인|체크)(?:해서|하고|해 ?보고)|보고)\s?(?=.*(?:)";
constexpr std::string_view dueCheckEnd = "))";
constexpr std::string_view dueUntilStart = "(?:마감(?:일)?|기한)(?=까지)(?!.*(?:";
constexpr std::string_view dueUntilEnd = "))";
constexpr std::string_view dueWordStart = R"((?:마감(?:일)?|기한)(?!\()(?!.*(?:)";
constexpr std::string_view dueWordEnd = R"())|(?i)\b(?:due date|deadline)\b(?! \())";

const std::vector<std::string> taskApps{"todoist", "google-tasks", "microsoft-todo"};

std::string label(ContactAsk::Field field, bool korean) {
    switch (field) {
        case ContactAsk::Field::phone: return korean ? "전화번호" : "phone";
        case ContactAsk::Field::email: return korean ? "이메일" : "email";
        case ContactAsk::Field::address: return korean ? "주소" : "address";
        case ContactAsk::Field::birthday: break;
    }
    return korean ? "생일" : "birthday";
}

struct Task {
    std::string title;
    std::optional<platform::Date> due;
    bool timed = false;
};

}  // namespace

void Runner::contactField(const ContactAsk& ask, bool korean, Found& into, const Emit& emit,
                          std::stop_token token) const {
    if (request.skippedApps.contains("contacts"))
        throw EngineError::refused("Velmoran can't know that without your contacts.");
    emit(RunEvent::step("contacts", "Looking in your contacts", RunStep::State::working));
    if (!tools.contacts) throw AccessNeeded("contacts");

    std::vector<ContactCard> cards;
    for (const auto& name : ask.names) {
        for (auto& card : tools.contacts->find(name, token))
            if (card.isExact) cards.push_back(std::move(card));
        if (!cards.empty()) break;
    }
    emit(RunEvent::step("contacts", "Looked in your contacts", RunStep::State::done));

    if (cards.empty()) throw EngineError::refused("That name isn't in your contacts.");
    if (cards.size() > 1)
        throw EngineError::refused(
            Words::filled("More than one person fits: %@. Write more of the name.", {Contact::names(cards)}));
    const ContactCard& card = cards.front();
    const auto value = ask.values(card, korean);
    if (!value) throw EngineError::refused(ask.missing(card));

    // The first line of a value of several (two numbers, an address on lines).
    std::string first = *value;
    for (std::size_t start = 0; start < value->size();) {
        const auto end = std::min(value->find('\n', start), value->size());
        if (end > start) {
            first = value->substr(start, end - start);
            break;
        }
        start = end + 1;
    }

    into.lines.push_back(Contact::name(card) + " " + label(ask.field, korean) + ": " + platform::replacedAll(*value, "\n", ", "));
    into.facts.push_back({first, {Find::replace(leadingLabel, first, "")}, {}, std::nullopt});
    into.puts.push_back({contactWords.text(), first, false});
}

void Runner::placeField(const std::string& words, bool phone, const std::string& notes, const std::string& language,
                        Found& into, const Emit& emit, std::stop_token token) const {
    if (request.skippedApps.contains("location") && !tools.saved) return;
    const auto saved = tools.saved ? tools.saved->all() : std::vector<SavedPlace>{};
    const auto mention = PlaceMention::find(notes, saved);
    const std::string query = mention ? mention->words : words;

    const PlaceFinder finder(tools, request.now, request.calendar, request.picked, request.recent, tools.links(), emit,
                             PlaceFinder::currentRegion());
    const auto outcome = finder.find(query, true, token);
    if (!outcome.found || !outcome.found->place) throw EngineError::refused(reads::mapsHaveNo(query));
    const FoundItem& item = *outcome.found;
    const Place& place = *item.place;
    const bool korean = language == "ko";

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
    into.facts.push_back({*address, addressWays(*address), {}, std::nullopt});
    into.puts.push_back({placeAddressWords.text(), *address, false});
}

std::vector<std::string> Runner::addressWays(const std::string& address) {
    std::vector<std::string> ways{address};
    if (const auto match = Find::first(roadAddress, address); match && match->size() > 1 && (*match)[1])
        ways.push_back(*(*match)[1]);
    return ways;
}

void Runner::putDue(const std::string& due, Found& into) {
    const std::string quoted = Find::escapedPattern(due);
    into.puts.push_back({thatDay.text(), due, true});
    into.puts.push_back({beforeThen.text(), due + " 전", true});
    into.puts.push_back({std::string(dueCheckStart) + quoted + std::string(dueCheckEnd), "", true});
    into.puts.push_back({std::string(dueUntilStart) + quoted + std::string(dueUntilEnd), due, true});
    into.puts.push_back({std::string(dueWordStart) + quoted + std::string(dueWordEnd), due, false});
}

void Runner::todo(bool named, const std::string& notes, const std::optional<std::string>& message, bool korean,
                  Found& into, const Emit& emit, std::stop_token token) const {
    std::vector<Task> tasks;
    if (tools.reminders && !request.skippedApps.contains("reminders")) {
        emit(RunEvent::step("reminders", "Checking your reminders", RunStep::State::working));
        for (const auto& reminder : tools.reminders->open(token))
            tasks.push_back({reminder.title, reminder.due, reminder.dueHasTime});
        emit(RunEvent::step("reminders", "Checked your reminders", RunStep::State::done));
    }
    for (const auto& app : taskApps) {
        std::shared_ptr<FindSource> finder;
        for (const auto& candidate : tools.finders)
            if (candidate && candidate->app() == app) {
                finder = candidate;
                break;
            }
        if (!finder || request.skippedApps.contains(app)) continue;
        emit(reads::looking(*finder));
        const auto* row = AppAsks::names(app);
        const std::string called = row && !row->names.empty() ? row->names.front() : app;
        const FindAsk ask{app, "", std::nullopt, FindAsk::Want::item, called + " 할 일 뭐 있지", "ko"};
        // One task app that fails leaves the others and the device's reminders.
        const auto items =
            reads::orDropped(token, std::vector<FoundItem>{}, [&] { return finder->find(ask, request.now, token); });
        for (const auto& item : items)
            tasks.push_back({item.title, item.form(FoundItem::Form::Kind::date) ? item.date : std::nullopt, false});
        emit(reads::looked(*finder));
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> titles;
    titles.reserve(tasks.size());
    for (const auto& task : tasks) titles.emplace_back(task.title, std::nullopt);
    const auto index = Gathering::todo(titles, notes, message);
    if (!index || *index >= tasks.size()) {
        if (named) throw EngineError::refused("There's no task like that.");
        return;
    }
    const Task& task = tasks[*index];
    const std::string title = Events::plainWords(task.title).value_or("");
    const std::string prefix = korean ? "할 일 " : "To-do ";
    if (!task.due) {
        into.lines.push_back(prefix + "“" + title + "”: " + (korean ? "마감일 없음" : "no due date"));
        return;
    }
    std::string due = Say::day(*task.due, korean, request.calendar);
    if (task.timed) due += " " + Say::time(*task.due, korean, request.calendar);
    into.lines.push_back(prefix + "“" + title + "” " + (korean ? "마감: " : "due ") + due);
    into.facts.push_back({due, Gathering::dayWays(*task.due, request.now, request.calendar), {}, std::nullopt});
    putDue(due, into);
    if (task.timed) {
        const std::string time = Say::time(*task.due, korean, request.calendar);
        into.facts.push_back({time, Gathering::clockWays(*task.due, request.calendar), {}, std::nullopt});
    }
}

}  // namespace velmoran
