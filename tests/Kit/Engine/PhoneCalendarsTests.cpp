// The device's calendar and reminder homes over the scripted event store.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include <unicode/timezone.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Engine/PhoneCalendars.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace EventKit = platform::EventKit;
using platform::Date;
using Status = EventKit::AuthorizationStatus;
using Type = EventKit::EntityType;

const Date noon = Date::fromUnix(1772679600);  // Thursday 5 March 2026, 12:00 in Seoul
const Date seoulMidnight = Date::fromUnix(1772636400);  // 5 March, 00:00 in Seoul

// Builds a CalendarInfo that is writable, not subscribed, and has no source or colour unless told
// otherwise. The aggregate takes source and colour before the two flags, so the arguments are
// reordered here.
EventKit::CalendarInfo calendarInfo(std::string id, std::string title, bool writable = true, bool subscribed = false,
                                    std::optional<EventKit::Source> source = std::nullopt,
                                    std::optional<EventKit::Color> color = std::nullopt) {
    return EventKit::CalendarInfo{std::move(id), std::move(title), std::move(source), std::move(color), writable,
                                  subscribed};
}

// The process's zone for one test.
class ZoneHere {
public:
    // createDefault hands back a copy that this object owns until the destructor. adoptDefault
    // takes ownership of the newly created zone, so neither pointer is deleted here.
    explicit ZoneHere(const char* zone) : saved_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    }
    // Giving saved_ back through adoptDefault passes ownership to ICU, so the destructor never
    // deletes it.
    ~ZoneHere() { icu::TimeZone::adoptDefault(saved_); }

private:
    icu::TimeZone* saved_;
};

// Every test starts with full access to events and reminders. There are two event calendars, with
// "work" as the default, and one reminder list, "inbox", with "inbox" as its default. TearDown
// clears the current store and the clock override so neither leaks into the next test.
class PhoneHomes : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EventStore::setCurrent(store);
        store->setStatus(Type::event, Status::fullAccess);
        store->setStatus(Type::reminder, Status::fullAccess);
        store->setCalendars(Type::event, {calendarInfo("work", "Work"), calendarInfo("home", "Home")}, "work");
        store->setCalendars(Type::reminder, {calendarInfo("inbox", "Reminders")}, "inbox");
    }
    void TearDown() override {
        platform::EventStore::setCurrent(nullptr);
        Date::setNowProvider({});
    }
    // Every event made here shares one id and goes to "work", the default calendar that SetUp
    // installs.
    EventToMake event(Proposal::Span span, std::string title = "Lunch") {
        EventToMake e;
        e.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
        e.title = std::move(title);
        e.span = std::move(span);
        e.calendar = "work";
        return e;
    }
    // Returns the ActionError that the call throws, or nullopt when it returns normally. Any other
    // exception passes through and fails the test.
    template <typename Call>
    static std::optional<ActionError> actionError(Call call) {
        try {
            call();
        } catch (const ActionError& error) {
            return error;
        }
        return std::nullopt;
    }

    testing::TempHome home;
    // calendars and reminders are built before SetUp sets this store as current. Later, the access
    // test clears the current store and expects AccessNeeded, so both homes are used as if they
    // look up the current store on each call.
    std::shared_ptr<platform::ScriptedEventStore> store = std::make_shared<platform::ScriptedEventStore>();
    PhoneCalendars calendars;
    PhoneReminders reminders;
};

TEST_F(PhoneHomes, listsWritableCalendarsDefaultFirst) {
    const EventKit::Color red{EventKit::Color::Space::sRGB, {1, 0, 0, 1}};
    // Birthdays is read-only and Holidays is subscribed, so neither may appear among the event
    // calendars. "w" is named as the default.
    store->setCalendars(Type::event,
                        {calendarInfo("b", "Birthdays", false), calendarInfo("h", "Home"),
                         calendarInfo("w", "Work", true, false, EventKit::Source{EventKit::Source::Type::exchange, "Office"}, red),
                         calendarInfo("s", "Holidays", true, true), calendarInfo("a", "apple"),
                         calendarInfo("B", "Banana", true, false, EventKit::Source{EventKit::Source::Type::local, "On My iPhone"})},
                        "w");
    const auto options = calendars.calendars({});
    std::vector<std::string> titles;
    for (const auto& option : options) titles.push_back(option.title);
    // The default comes first whatever its title. "apple" comes after the capitalised titles.
    EXPECT_EQ(titles, (std::vector<std::string>{"Work", "Banana", "Home", "apple"}));
    // The subtitle is the source's title, and pure red in sRGB becomes "#FF0000". Banana's source
    // is local, yet the next lines expect an empty subtitle for it.
    EXPECT_EQ(options[0].subtitle, "Office");
    EXPECT_EQ(options[0].color, "#FF0000");
    EXPECT_EQ(options[0].app, "calendar");
    EXPECT_EQ(options[1].subtitle, "");
    EXPECT_EQ(options[1].color, std::nullopt);

    // No default is given here. Unlike event calendars, a subscribed reminder list is kept, so
    // both come back.
    store->setCalendars(Type::reminder, {calendarInfo("x", "Errands"), calendarInfo("s", "Shared", true, true)});
    const auto lists = reminders.lists({});
    ASSERT_EQ(lists.size(), 2u);  // subscribed lists stay
    EXPECT_EQ(lists[0].app, "reminders");

    // Worked cases follow. 0.5 × 255 = 127.5 gives 0x80. A gray colour spreads its one white
    // component over all three channels. Values outside 0–1 are clamped, and 0.999 still reaches
    // FF. An unknown colour space, or an sRGB colour with only two components, gives no hex.
    const std::pair<EventKit::Color, std::optional<std::string>> colours[] = {
        {{EventKit::Color::Space::sRGB, {0, 0.5, 1}}, "#0080FF"},
        {{EventKit::Color::Space::gray, {0.5, 1}}, "#808080"},
        {{EventKit::Color::Space::sRGB, {1.2, -0.1, 0.999}}, "#FF00FF"},
        {{EventKit::Color::Space::unknown, {1, 0, 0}}, std::nullopt},
        {{EventKit::Color::Space::sRGB, {1, 0}}, std::nullopt},
    };
    for (const auto& [colour, hex] : colours) EXPECT_EQ(PhoneCalendars::hex(colour), hex);
}

TEST_F(PhoneHomes, accessFollowsTheSystemAndGrants) {
    struct Row {
        const char* name;
        Status status;
        bool granted;
        bool allowed;
    };
    // Full access needs no grant. An undecided system status is allowed only after a grant is
    // noted. Denied and write-only are refused even with a grant.
    const Row rows[] = {
        {"system allows", Status::fullAccess, false, true},
        {"undecided without grant", Status::notDetermined, false, false},
        {"undecided with grant", Status::notDetermined, true, true},
        {"denied with grant", Status::denied, true, false},
        {"write-only", Status::writeOnly, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row reconciles grants against a predicate that rejects every app before noting its
        // own grants. This keeps one row's grants from deciding the next row.
        Grants::reconcile([](const std::string&) { return false; });
        store->setStatus(Type::event, row.status);
        store->setStatus(Type::reminder, row.status);
        if (row.granted)
            for (const char* app : {"calendar", "reminders"}) Grants::note(app);
        // Gives the app named by the AccessNeeded that the call throws, or an empty string when
        // the call goes through.
        const auto denied = [](auto call) {
            try {
                call();
            } catch (const AccessNeeded& needed) {
                return needed.app;
            }
            return std::string();
        };
        EXPECT_EQ(denied([&] { calendars.calendars({}); }), row.allowed ? "" : "calendar");
        // Removal checks access first, even for a token that matches nothing.
        EXPECT_EQ(denied([&] { calendars.remove("none", "work", {}); }), row.allowed ? "" : "calendar");
        EXPECT_EQ(denied([&] { reminders.lists({}); }), row.allowed ? "" : "reminders");
    }
    // This machine's store never lets anyone in.
    platform::EventStore::setCurrent(nullptr);
    // With no store installed, making and finding both ask for access instead of failing some
    // other way.
    EXPECT_THROW(calendars.make(event({noon, noon.adding(3600), false, "Asia/Seoul"}), {}), AccessNeeded);
    EXPECT_THROW(reminders.find(ReminderToMake{}, noon, {}), AccessNeeded);
}

TEST_F(PhoneHomes, writesEventsAcrossZones) {
    // Los Angeles stays the process zone until the end of this test. The destructor then puts back
    // the previous zone.
    ZoneHere losAngeles("America/Los_Angeles");
    // A whole day in Seoul is the same calendar day here, start and end at local midnight.
    calendars.make(event({seoulMidnight, seoulMidnight.adding(86400), true, "Asia/Seoul"}), {});
    // A timed span in an unknown zone is floating, its instants unchanged.
    EventToMake timed = event({noon, noon.adding(3600), false, "Mars/Olympus"});
    // The place has no longitude, so the saved location below carries no coordinates. The title
    // joins name and address on two lines.
    timed.place = Place("Cafe", "1 Main St", 37.5, std::nullopt);
    // An alert of 15 (minutes) becomes one alarm 900 seconds before the start: 15 × 60 = 900,
    // stored as -900.
    timed.alert = 15;
    timed.notes = "bring the slides";
    calendars.make(timed, {});
    EventToMake named = event({noon, noon.adding(3600), false, "Asia/Seoul"}, "Coffee");
    // When the name and address are the same, the location title keeps "Cafe" once. With both
    // coordinates present, they travel as a pair.
    named.place = Place("Cafe", "Cafe", 37.5, 127.0);
    calendars.make(named, {});

    const auto saved = store->savedEvents();
    ASSERT_EQ(saved.size(), 3u);
    const Date laMarch5 = Date::fromUnix(1772697600);  // 5 March, 00:00 in Los Angeles
    EXPECT_TRUE(saved[0].allDay);
    // An all-day event is saved without a zone. Its end equals its start for a one-day span, so
    // the store receives the last day itself rather than the following midnight.
    EXPECT_EQ(saved[0].timeZone, std::nullopt);
    EXPECT_EQ(saved[0].start, laMarch5);
    EXPECT_EQ(saved[0].end, laMarch5);
    EXPECT_EQ(saved[1].timeZone, std::nullopt);
    EXPECT_EQ(saved[1].start, noon);
    EXPECT_EQ(saved[1].location, (EventKit::StructuredLocation{"Cafe\n1 Main St", std::nullopt}));
    EXPECT_EQ(saved[1].alarms, (std::vector<EventKit::Alarm>{{-900.0, std::nullopt}}));
    EXPECT_EQ(saved[1].notes, "bring the slides");
    EXPECT_EQ(saved[2].timeZone, "Asia/Seoul");
    // No notes were set, so none are saved, which differs from the timed event above.
    EXPECT_EQ(saved[2].notes, std::nullopt);
    EXPECT_EQ(saved[2].location, (EventKit::StructuredLocation{"Cafe", std::make_pair(37.5, 127.0)}));
    // An unrecognised source zone doesn't stop the conversion. The instant is still read in the
    // target zone.
    EXPECT_EQ(WholeDays::local(seoulMidnight, "Nowhere/Zone", "America/Los_Angeles"),
              Date::fromUnix(1772611200));  // read in Los Angeles: 4 March there
}

TEST_F(PhoneHomes, eventFailuresAreWorded) {
    const auto hour = Proposal::Span{noon, noon.adding(3600), false, "Asia/Seoul"};
    EventToMake gone = event(hour);
    // An id that no calendar has is reported against the "container" field.
    gone.calendar = "vanished";
    EXPECT_EQ(actionError([&] { calendars.make(gone, {}); }),
              ActionError::invalid("container", "That calendar is gone. Choose another."));
    // Once "work" is read-only, writing to it gets the same words as a calendar that no longer
    // exists.
    store->setCalendars(Type::event, {calendarInfo("work", "Work", false)});
    EXPECT_EQ(actionError([&] { calendars.make(event(hour), {}); }),
              ActionError::invalid("container", "That calendar is gone. Choose another."));
    store->setCalendars(Type::event, {calendarInfo("work", "Work")});
    store->setSavesFail(true);
    EXPECT_EQ(actionError([&] { calendars.make(event(hour), {}); }),
              ActionError::refused("The calendar didn't take it. Nothing was added."));
    store->setSavesFail(false);
    // A save that returns no identifier may still have stored the event. The error is therefore
    // "unknown", not "refused".
    store->setSavesWithoutIdentifier(true);
    EXPECT_EQ(actionError([&] { calendars.make(event(hour), {}); }),
              ActionError::unknown("It may have been added. Look in your calendar before you try again."));
    store->setSavesWithoutIdentifier(false);
    // Of the four attempts, only the save without an identifier left an event in the store.
    EXPECT_EQ(store->savedEvents().size(), 1u);

    const Made made = calendars.make(event(hour), {});
    // The removal fails and nothing is taken out, so the next successful remove still has
    // something to delete.
    store->setRemovalsFail(true);
    EXPECT_EQ(actionError([&] { calendars.remove(made.token, "work", {}); }),
              ActionError::refused("It couldn't be taken back. Open the app to change it."));
    store->setRemovalsFail(false);
    calendars.remove(made.token, "work", {});
    calendars.remove(made.token, "work", {});  // gone already: no failure
    // The one left is the event from the save without an identifier, which no token can reach.
    EXPECT_EQ(store->savedEvents().size(), 1u);
}

TEST_F(PhoneHomes, findsWhatAnEarlierAttemptMade) {
    const Date since = Date::fromUnix(1772586000);
    // Every event made in this test is stamped 4 seconds before `since`.
    Date::setNowProvider([since] { return since.adding(-4); });
    // Five thousand other events in the window first.
    for (int i = 0; i < 5000; ++i) calendars.make(event({noon, noon.adding(60), false, "Asia/Seoul"}, "Other"), {});
    const auto hour = Proposal::Span{noon, noon.adding(3600), false, "Asia/Seoul"};
    const Made made = calendars.make(event(hour), {});
    EXPECT_EQ(calendars.find(event(hour), since, {}), made);
    // Checked from since + 2, the event was made 6 seconds earlier, which is outside the window.
    EXPECT_EQ(calendars.find(event(hour), since.adding(2), {}), std::nullopt);  // made more than 5 s before
    EXPECT_EQ(calendars.find(event({noon.adding(1), noon.adding(3600), false, "Asia/Seoul"}), since, {}), std::nullopt);
    // A start that differs by half a second still matches, while a whole second (the line above)
    // does not.
    EXPECT_EQ(calendars.find(event({noon.adding(0.5), noon.adding(3600), false, "Asia/Seoul"}), since, {}), made);
    EXPECT_EQ(calendars.find(event({noon, noon.adding(3600), true, "Asia/Seoul"}), since, {}), std::nullopt);
    // Titles are compared exactly. A trailing space is not trimmed away.
    EXPECT_EQ(calendars.find(event(hour, "Lunch "), since, {}), std::nullopt);
}

TEST_F(PhoneHomes, writesFindsAndRemovesReminders) {
    // In Proposal::Due the flag says whether a time of day counts. `day` is date-only and `timed`
    // has a time.
    const Proposal::Due day{seoulMidnight, false, "Asia/Seoul"};
    const Proposal::Due timed{noon, true, "Asia/Seoul"};
    platform::DateComponents dayParts;
    dayParts.year = 2026;
    dayParts.month = 3;
    dayParts.day = 5;
    dayParts.calendar = "gregorian";
    // A date-only due time becomes year, month and day in the Gregorian calendar, with no hour,
    // minute or zone.
    EXPECT_EQ(PhoneReminders::parts(day), dayParts);
    platform::DateComponents timedParts = dayParts;
    timedParts.hour = 12;
    timedParts.minute = 0;
    timedParts.timeZone = "Asia/Seoul";
    EXPECT_EQ(PhoneReminders::parts(timed), timedParts);

    Date::setNowProvider([] { return noon; });
    // The fields are id, title, due time, notes (empty) and the "inbox" list.
    ReminderToMake reminder{"0F8FAD5B-D9CB-469F-A165-70867728950E", "Call mom", timed, "", "inbox"};
    const Made made = reminders.make(reminder, {});
    ReminderToMake undated = reminder;
    undated.due = day;
    undated.title = "Pay rent";
    reminders.make(undated, {});
    const auto saved = store->savedReminders();
    ASSERT_EQ(saved.size(), 2u);
    // A timed reminder gets one alarm at its due instant, with no relative offset. A date-only
    // reminder gets no alarm.
    EXPECT_EQ(saved[0].alarms, (std::vector<EventKit::Alarm>{{std::nullopt, noon}}));
    EXPECT_TRUE(saved[1].alarms.empty());
    EXPECT_EQ(saved[1].dueDateComponents, dayParts);
    EXPECT_EQ(reminders.find(reminder, noon, {}), made);
    // Made at noon and looked for from six seconds later, the reminder falls outside the window.
    EXPECT_EQ(reminders.find(reminder, noon.adding(6), {}), std::nullopt);

    ReminderToMake gone = reminder;
    gone.list = "vanished";
    EXPECT_EQ(actionError([&] { reminders.make(gone, {}); }),
              ActionError::invalid("container", "That list is gone. Choose another."));
    // Saves stay failing for the rest of the test. The removals below don't save, so they are not
    // affected.
    store->setSavesFail(true);
    EXPECT_EQ(actionError([&] { reminders.make(reminder, {}); }),
              ActionError::refused("Reminders didn't take it. Nothing was added."));
    reminders.remove(made.token, "inbox", {});
    reminders.remove(made.token, "inbox", {});
    // Removing twice is harmless. The date-only "Pay rent" reminder is the one that remains.
    EXPECT_EQ(store->savedReminders().size(), 1u);

    // A fetch whose answer never comes ends only by cancellation.
    store->setDelay(std::nullopt);
    // The stop is requested before find starts. The find still has to end with Cancelled and not
    // wait for the answer that never comes.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(reminders.find(reminder, noon, stop.get_token()), platform::Cancelled);
}

}  // namespace
}  // namespace velmoran
