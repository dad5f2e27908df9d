// The facts of people, places and tasks: contact fields, a place's address
// or phone number, to-dos and their due dates.
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "../../support/ToolDoubles.hpp"
#include "GatheringDoubles.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "tests/support/Refusals.hpp"

namespace velmoran {
namespace {

using testing::FunctionFinder;
using testing::item;
using Field = ContactAsk::Field;

using testing::expectRefused;

// Cards by the name asked, as given; records the names asked.
class ScriptedContacts : public ContactsSource {
public:
    explicit ScriptedContacts(std::map<std::string, std::vector<ContactCard>> cards) : cards_(std::move(cards)) {}
    // Each name is recorded before the lookup, so asked shows both the order of search and where
    // it stopped. A name with no entry gives an empty list.
    std::vector<ContactCard> find(const std::string& name, std::stop_token) override {
        asked.push_back(name);
        const auto found = cards_.find(name);
        return found == cards_.end() ? std::vector<ContactCard>{} : found->second;
    }
    std::vector<std::string> asked;

private:
    std::map<std::string, std::vector<ContactCard>> cards_;
};

// phones defaults to empty, so a card made without numbers has none to show.
ContactCard card(std::string name, bool exact, std::vector<Labelled> phones = {}) {
    ContactCard c;
    c.name = std::move(name);
    c.isExact = exact;
    c.phones = std::move(phones);
    return c;
}

ContactAsk askFor(Field field, std::vector<std::string> names) {
    ContactAsk ask;
    ask.field = field;
    ask.names = std::move(names);
    return ask;
}

// runnerAt() gives the default clock, and only the contacts tool is set.
Runner withContacts(std::shared_ptr<ScriptedContacts> contacts) {
    Runner runner = testing::runnerAt();
    runner.tools.contacts = std::move(contacts);
    return runner;
}

// --- contacts

TEST(ContactFacts, lineFactAndPutOfTheOneExactCard) {
    // "김민수 과장" yields only a non-exact card, so the search moves on to "김민수", whose card is exact
    // and has two numbers.
    auto contacts = std::make_shared<ScriptedContacts>(std::map<std::string, std::vector<ContactCard>>{
        {"김민수 과장", {card("김민수", false)}},
        {"김민수", {card("김민수", true, {{"home", "010-1234-5678"}, {"work", "02-555-0100"}})}}});
    const Runner runner = withContacts(contacts);
    const ContactAsk ask = askFor(Field::phone, {"김민수 과장", "김민수"});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.contactField(ask, false, found, {emitted.emit(), {}});

    // Names in order: the first finds only a looser match.
    EXPECT_EQ(contacts->asked, (std::vector<std::string>{"김민수 과장", "김민수"}));
    // The expected text comes from ask.values itself, so the test does not fix the phone format.
    // Two numbers come back as two lines.
    const auto value = ask.values(card("김민수", true, {{"home", "010-1234-5678"}, {"work", "02-555-0100"}}), false);
    ASSERT_TRUE(value);
    ASSERT_NE(value->find('\n'), std::string::npos) << "two numbers are two lines";
    const std::string first = value->substr(0, value->find('\n'));
    std::string shown = *value;
    // Each newline becomes ", " to build the text the line shows.
    for (auto at = shown.find('\n'); at != std::string::npos; at = shown.find('\n')) shown.replace(at, 1, ", ");
    EXPECT_EQ(found.lines, (std::vector<std::string>{"김민수 phone: " + shown}));
    ASSERT_EQ(found.facts.size(), 1u);
    EXPECT_EQ(found.facts[0].said, first);
    // The fact's way is the first number from its first digit or plus sign, which drops any label
    // before it.
    EXPECT_EQ(found.facts[0].ways, (std::vector<std::string>{first.substr(first.find_first_of("0123456789+"))}));
    ASSERT_EQ(found.puts.size(), 1u);
    EXPECT_EQ(found.puts[0].value, first);
    EXPECT_FALSE(found.puts[0].replaces);
    // The put adds a number where the text asks for one. It leaves text alone that already shows a
    // number in parentheses.
    EXPECT_TRUE(Find::has(found.puts[0].pattern, "전화번호 알려줘"));
    EXPECT_FALSE(Find::has(found.puts[0].pattern, "phone (010)"));
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working contacts Looking in your contacts",
                                                         "done contacts Looked in your contacts"}));
}

TEST(ContactFacts, koreanBirthdayAndOrganisationNames) {
    // The card's name is empty, and the line is headed with the organisation name.
    ContactCard company = card("", true);
    company.organization = "Blue Bottle Seongsu";
    company.birthday = DateParts{1990, 5, 4, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const Runner runner = withContacts(
        std::make_shared<ScriptedContacts>(std::map<std::string, std::vector<ContactCard>>{{"블루보틀", {company}}}));
    const ContactAsk ask = askFor(Field::birthday, {"블루보틀"});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.contactField(ask, true, found, {emitted.emit(), {}});
    const auto value = ask.values(company, true);
    ASSERT_TRUE(value);
    EXPECT_EQ(found.lines, (std::vector<std::string>{"Blue Bottle Seongsu 생일: " + *value}));
}

TEST(ContactFacts, refusals) {
    ContactCard longName = card(std::string(50, 'x'), true);
    auto contacts = std::make_shared<ScriptedContacts>(std::map<std::string, std::vector<ContactCard>>{
        {"Kim", {card("Kim Minsu", true), card("Kim Mina", true)}},
        {"Minsu", {card("Kim Minsu", true)}},
        {"Loose", {card("Loose One", false)}},
        {"Long", {longName}}});
    const Runner runner = withContacts(contacts);
    Gathering::Found found;
    testing::Emitted emitted;

    // Two exact cards for the first name: refused, the later name unsearched.
    expectRefused([&] { runner.contactField(askFor(Field::phone, {"Kim", "Minsu"}), false, found, {emitted.emit(), {}}); },
                  "More than one person fits: " + Contact::names({card("Kim Minsu", true), card("Kim Mina", true)}) +
                      ". Write more of the name.");
    EXPECT_EQ(contacts->asked, (std::vector<std::string>{"Kim"}));
    // A name that matches only loosely refuses as if it were not there.
    expectRefused([&] { runner.contactField(askFor(Field::phone, {"Loose"}), false, found, {emitted.emit(), {}}); },
                  "That name isn't in your contacts.");
    // The refusal for a card lacking the field is the sentence ContactAsk::missing gives for that
    // card.
    expectRefused([&] { runner.contactField(askFor(Field::email, {"Minsu"}), false, found, {emitted.emit(), {}}); },
                  askFor(Field::email, {"Minsu"}).missing(card("Kim Minsu", true)));

    // No names: nothing searched, both steps, the refusal.
    testing::Emitted noNames;
    // With no names, both steps are still emitted before the refusal.
    expectRefused([&] { runner.contactField(askFor(Field::phone, {}), false, found, {noNames.emit(), {}}); },
                  "That name isn't in your contacts.");
    EXPECT_EQ(noNames.steps().size(), 2u);
    EXPECT_TRUE(found.lines.empty());

    Runner skipped = withContacts(contacts);
    skipped.request.skippedApps = {"contacts"};
    testing::Emitted none;
    expectRefused([&] { skipped.contactField(askFor(Field::phone, {"Minsu"}), false, found, {none.emit(), {}}); },
                  "Velmoran can't know that without your contacts.");
    EXPECT_TRUE(none.events.empty());

    const Runner helper = testing::runnerAt();
    testing::Emitted open;
    // As with the calendar, a runner without contacts throws AccessNeeded after the working step
    // alone.
    EXPECT_THROW(helper.contactField(askFor(Field::phone, {"Minsu"}), false, found, {open.emit(), {}}), AccessNeeded);
    EXPECT_EQ(open.steps(), (std::vector<std::string>{"working contacts Looking in your contacts"}));
}

// --- places

TEST(PlaceFacts, withoutAMapAPlaceIsRefusedQuotingTheQuery) {
    Gathering::Found found;
    testing::Emitted emitted;
    Runner runner = testing::runnerAt();
    // Without a map tool the place query refuses, quoting the query as given.
    expectRefused([&] { runner.placeField("강남역 스타벅스", false, "강남역 스타벅스 주소 보내줘", "ko", found, {emitted.emit(), {}}); },
                  "Apple Maps has no “강남역 스타벅스”.");

    // Location skipped and no saved places: nothing, no error.
    runner.request.skippedApps = {"location"};
    // Once location is skipped and there are no saved places, the same call returns quietly with
    // no lines.
    runner.placeField("강남역 스타벅스", false, "강남역 스타벅스 주소 보내줘", "ko", found, {emitted.emit(), {}});
    EXPECT_TRUE(found.lines.empty());

    // With saved places a saved place the notes name is what is looked up,
    // and its address is what the reply gets.
    SavedPlace office;
    office.id = "A";
    office.kind = SavedPlace::Kind::work;
    office.name = "Studio Hanbit";
    office.place = Place("Studio Hanbit", "서울 중구 한빛로 12");
    runner.tools.saved = std::make_shared<testing::MemorySavedPlaces>(std::vector<SavedPlace>{office});
    // The query says "the office", but the notes name the saved place Studio Hanbit. That saved
    // place is used, and its address appears in the line.
    runner.placeField("the office", false, "send the Studio Hanbit address", "en", found, {emitted.emit(), {}});
    ASSERT_EQ(found.lines.size(), 1u);
    EXPECT_NE(found.lines[0].find("서울 중구 한빛로 12"), std::string::npos) << found.lines[0];

    // With a map service, a place the map finds.
    auto maps = std::make_shared<testing::ScriptedMaps>();
    Place station("스타벅스 강남역점", "서울 강남구 강남대로 390", 37.4979, 127.0276);
    station.origin = Place::Origin::maps;
    // Both the short and the full query are scripted to return the same station.
    maps->answer("스타벅스", {station});
    maps->answer("강남역 스타벅스", {station});
    Runner mapped = testing::runnerAt();
    mapped.tools.maps = maps;
    Gathering::Found onMap;
    mapped.placeField("강남역 스타벅스", false, "강남역 스타벅스 주소 보내줘", "ko", onMap, {emitted.emit(), {}});
    ASSERT_EQ(onMap.lines.size(), 1u);
    EXPECT_NE(onMap.lines[0].find("서울 강남구 강남대로 390"), std::string::npos) << onMap.lines[0];
}

TEST(PlaceFacts, addressWays) {
    // A Korean address with a city and district prefix also yields its street-and-number tail. One
    // without a prefix repeats itself, and the English address yields only itself.
    EXPECT_EQ(Gathering::addressWays("서울 중구 한빛로 12"), (std::vector<std::string>{"서울 중구 한빛로 12", "한빛로 12"}));
    EXPECT_EQ(Gathering::addressWays("테헤란로7길 22-3"), (std::vector<std::string>{"테헤란로7길 22-3", "테헤란로7길 22-3"}));
    EXPECT_EQ(Gathering::addressWays("1 Infinite Loop, Cupertino"), (std::vector<std::string>{"1 Infinite Loop, Cupertino"}));
}

// --- to-dos

Runner withTasks(std::vector<ReminderItem> reminders, std::vector<std::shared_ptr<FindSource>> finders = {}) {
    // Reminders come from the given list, and the finders are the task apps searched.
    Runner runner = testing::runnerAt();
    runner.tools.reminders = std::make_shared<testing::MemoryReminders>(std::move(reminders));
    runner.tools.finders = std::move(finders);
    return runner;
}

TEST(TodoFacts, aTimedReminderGivesTheDayAndTheTime) {
    const platform::Date due = testing::tuesdayMorning().adding(2 * 86400.0 + 5 * 3600.0);  // Thursday 15:00
    for (const bool korean : {false, true}) {
        const Runner runner = withTasks({ReminderItem{"Quarterly report", due, true, "Work"}});
        Gathering::Found found;
        testing::Emitted emitted;
        runner.todo(false, "when is the quarterly report due?", std::nullopt, korean, found, {emitted.emit(), {}});
        const std::string day = Say::day(due, korean, testing::seoul());
        const std::string time = Say::time(due, korean, testing::seoul());
        EXPECT_EQ(found.lines, (std::vector<std::string>{korean ? "할 일 “Quarterly report” 마감: " + day + " " + time
                                                                : "To-do “Quarterly report” due " + day + " " + time}));
        // A timed reminder gives a fact for the day with the time and one for the time alone.
        ASSERT_EQ(found.facts.size(), 2u);
        EXPECT_EQ(found.facts[0].said, day + " " + time);
        EXPECT_EQ(found.facts[1].said, time);
        EXPECT_EQ(found.puts.size(), 5u);
        EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working reminders Checking your reminders",
                                                             "done reminders Checked your reminders"}));
    }
}

TEST(TodoFacts, taskAppsAreAskedInKoreanAndTheirDatesHaveNoTime) {
    FoundItem task = item("Renew passport");
    task.date = testing::tuesdayMorning().adding(86400.0 + 3600.0);
    task.forms = {{FoundItem::Form::Kind::date, "Mar 11"}};
    auto todoist = std::make_shared<FunctionFinder>(
        "todoist", [](const FindAsk&, std::stop_token) -> std::vector<FoundItem> { throw ConnectionError(ConnectionError::unreachable); });
    auto tasks = std::make_shared<FunctionFinder>("google-tasks", testing::byWords({{"", {}}}));
    auto microsoft = std::make_shared<FunctionFinder>(
        "microsoft-todo", [task](const FindAsk&, std::stop_token) { return std::vector<FoundItem>{task}; });
    Runner runner = withTasks({}, {microsoft, tasks, todoist});
    // With reminders skipped, only the task apps are searched.
    runner.request.skippedApps = {"reminders"};
    Gathering::Found found;
    testing::Emitted emitted;
    runner.todo(false, "renew passport by when?", std::nullopt, false, found, {emitted.emit(), {}});
    // The task's date becomes a day with no time, and there is a single fact.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"To-do “Renew passport” due " +
                                                     Say::day(*task.date, false, testing::seoul())}));
    EXPECT_EQ(found.facts.size(), 1u);
    // A failing app still closes its step, and the others follow in order.
    EXPECT_EQ(emitted.steps(),
              (std::vector<std::string>{"working todoist Looking in Todoist", "done todoist Looked in Todoist",
                                        "working google-tasks Looking in " + tasks->name(),
                                        "done google-tasks Looked in " + tasks->name(),
                                        "working microsoft-todo Looking in " + microsoft->name(),
                                        "done microsoft-todo Looked in " + microsoft->name()}));
    // The request sent to the app is Korean even though the reply wording asked for is English.
    EXPECT_EQ(todoist->asked()[0].draft, "todoist 할 일 뭐 있지");
    EXPECT_EQ(todoist->asked()[0].language, "ko");
}

TEST(TodoFacts, noDueDateAndNothingChosen) {
    const Runner runner = withTasks({ReminderItem{"Call the bank", std::nullopt, false, ""}});
    Gathering::Found found;
    testing::Emitted emitted;
    // Passing true makes a miss refuse (683), while false returns an empty Found (682). A reminder
    // with no due date gives a line but no facts or puts.
    runner.todo(true, "did I call the bank?", std::nullopt, true, found, {emitted.emit(), {}});
    EXPECT_EQ(found.lines, (std::vector<std::string>{"할 일 “Call the bank”: 마감일 없음"}));
    EXPECT_TRUE(found.facts.empty());
    EXPECT_TRUE(found.puts.empty());

    Gathering::Found none;
    runner.todo(false, "something else entirely", std::nullopt, false, none, {emitted.emit(), {}});
    EXPECT_EQ(none, Gathering::Found{});
    expectRefused([&] { runner.todo(true, "something else entirely", std::nullopt, false, none, {emitted.emit(), {}}); },
                  "There's no task like that.");

    // A failing reminders store ends the gatherer, its step left open.
    class Broken : public RemindersSource {
        // Broken throws AccessNeeded from open(), which ends the gatherer with its working step
        // never closed.
        std::vector<ReminderItem> open(std::stop_token) override { throw AccessNeeded("reminders"); }
    };
    Runner broken = testing::runnerAt();
    broken.tools.reminders = std::make_shared<Broken>();
    testing::Emitted open;
    EXPECT_THROW(broken.todo(true, "x", std::nullopt, false, none, {open.emit(), {}}), AccessNeeded);
    EXPECT_EQ(open.steps(), (std::vector<std::string>{"working reminders Checking your reminders"}));
}

TEST(TodoFacts, aStoppedRunEndsTheTaskAppsAsStopped) {
    std::stop_source stop;
    auto todoist = std::make_shared<FunctionFinder>("todoist", [&stop](const FindAsk&, std::stop_token) -> std::vector<FoundItem> {
        stop.request_stop();
        throw std::runtime_error("aborted");
    });
    auto tasks = std::make_shared<FunctionFinder>("google-tasks");
    const Runner runner = withTasks({}, {todoist, tasks});
    Gathering::Found found;
    testing::Emitted emitted;
    EXPECT_THROW(runner.todo(true, "x", std::nullopt, false, found, {emitted.emit(), stop.get_token()}),
                 platform::Cancelled);
    EXPECT_TRUE(tasks->asked().empty());
}

// --- due-date puts

std::string applied(const Gathering::Found::Put& put, const std::string& text) {
    // A replacing put swaps each match for its escaped value. Any other put substitutes "$0", the
    // match itself, so the text is unchanged.
    return Find::replace(put.pattern, text, put.replaces ? Find::escapedTemplate(put.value) : "$0");
}

TEST(DuePuts, wordsOfTheDueDateBecomeTheDate) {
    Gathering::Found found;
    // putDue adds five puts for the given due text.
    Gathering::putDue("금요일(3/13)", found);
    ASSERT_EQ(found.puts.size(), 5u);
    // The first put turns both 그날 and "By Then" into the date, whatever their case.
    EXPECT_EQ(applied(found.puts[0], "그날 보자, By Then done"), "금요일(3/13) 보자, 금요일(3/13) done");
    EXPECT_EQ(applied(found.puts[1], "그 전에 줄게"), "금요일(3/13) 전에 줄게");
    // The lead-in about checking the due date is removed only when a date follows it. Otherwise
    // the text stays (725).
    EXPECT_EQ(applied(found.puts[2], "마감일이 언제인지 확인해서 금요일(3/13)까지 줄게"), "금요일(3/13)까지 줄게");
    EXPECT_EQ(applied(found.puts[2], "마감일이 언제인지 확인해서 알려줘"), "마감일이 언제인지 확인해서 알려줘");
    EXPECT_EQ(applied(found.puts[3], "마감일까지 줄게"), "금요일(3/13)까지 줄게");
    // A deadline word already followed by the date is not matched again.
    EXPECT_FALSE(Find::has(found.puts[3].pattern, "마감일까지, 즉 금요일(3/13)"));
    EXPECT_TRUE(Find::has(found.puts[4].pattern, "what's the Deadline?"));
    EXPECT_FALSE(Find::has(found.puts[4].pattern, "마감(금요일)"));
    EXPECT_FALSE(Find::has(found.puts[4].pattern, "마감 금요일(3/13)"));
}

TEST(DuePuts, aDueTextIsMatchedAsItStandsWhateverItHolds) {
    // Each due text is full of pattern syntax. The puts must still compile and match the due text
    // only as literal characters.
    for (const std::string due : {"\\E(a+)+$", "a\\Qb\\E.*", "(3/13) [x] {2}", "$1 \\\\"}) {
        Gathering::Found found;
        Gathering::putDue(due, found);
        for (const auto& put : found.puts) EXPECT_NE(Find::cached(put.pattern), nullptr) << put.pattern;
        // Followed later by the due text itself: the deadline word is left alone.
        EXPECT_FALSE(Find::has(found.puts[4].pattern, "마감 " + due)) << due;
        // Followed by anything else, even text the due text would match as a pattern.
        EXPECT_TRUE(Find::has(found.puts[4].pattern, "마감 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")) << due;
    }
}

}  // namespace
}  // namespace velmoran
