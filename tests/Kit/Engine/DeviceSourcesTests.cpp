// The device's calendar, reminders and contacts sources over the scripted
// stores, and over this machine's stores, which grant nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Device/EventStore.hpp"
#include "Platform/Device/LocationManager.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Simulation/ScriptedContactStore.hpp"
#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Engine/AddressBook.hpp"
#include "VelmoranKit/Engine/DeviceTools.hpp"
#include "VelmoranKit/Engine/EventKitCalendar.hpp"
#include "VelmoranKit/Engine/EventKitReminders.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/CoreLocationPlace.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace EventKit = platform::EventKit;
namespace Contacts = platform::Contacts;
using platform::Date;
using Status = EventKit::AuthorizationStatus;
using ContactStatus = Contacts::AuthorizationStatus;

const Date day = Date::fromUnix(1741910400);  // 2025-03-14 00:00 UTC

Date at(double hours) { return day.adding(hours * 3600); }

// Fresh grants and scripted stores for each test; this machine's stores again after.
class DeviceSources : public ::testing::Test {
protected:
    void SetUp() override {
        Grants::reconcile([](const std::string&) { return false; });
        platform::EventStore::setCurrent(events);
        platform::ContactStore::setCurrent(contacts);
    }
    void TearDown() override {
        platform::EventStore::setCurrent(nullptr);
        platform::ContactStore::setCurrent(nullptr);
        Grants::reconcile([](const std::string&) { return false; });
    }

    template <class Read>
    static std::string refusal(Read read) {
        try {
            read();
        } catch (const AccessNeeded& needed) {
            return needed.app;
        }
        return "";
    }

    testing::TempHome home;
    std::shared_ptr<platform::ScriptedEventStore> events = std::make_shared<platform::ScriptedEventStore>();
    std::shared_ptr<platform::ScriptedContactStore> contacts = std::make_shared<platform::ScriptedContactStore>();
};

// --- who may read -----------------------------------------------------------

TEST_F(DeviceSources, authorizationMatrix) {
    struct Row {
        const char* name;
        Status events;
        ContactStatus contacts;
        bool granted;
        bool allowed;
    };
    const Row rows[] = {
        {"system allows", Status::fullAccess, ContactStatus::authorized, false, true},
        {"undecided without grant", Status::notDetermined, ContactStatus::notDetermined, false, false},
        {"undecided with grant", Status::notDetermined, ContactStatus::notDetermined, true, true},
        {"denied with grant", Status::denied, ContactStatus::denied, true, false},
        {"restricted with grant", Status::restricted, ContactStatus::restricted, true, false},
        {"write-only or limited", Status::writeOnly, ContactStatus::limited, true, false},
    };
    EventKitCalendar calendar;
    EventKitReminders reminders;
    AddressBook book;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Grants::reconcile([](const std::string&) { return false; });
        events->setStatus(EventKit::EntityType::event, row.events);
        events->setStatus(EventKit::EntityType::reminder, row.events);
        contacts->setStatus(row.contacts);
        if (row.granted)
            for (const char* app : {"calendar", "reminders", "contacts"}) Grants::note(app);
        EXPECT_EQ(EventKitCalendar::authorized(), row.allowed);
        EXPECT_EQ(EventKitReminders::authorized(), row.allowed);
        EXPECT_EQ(AddressBook::authorized(), row.allowed);
        const int readsBefore = events->reads();
        const std::string expectCalendar = row.allowed ? "" : "calendar";
        EXPECT_EQ(refusal([&] { calendar.events(at(0), at(24), {}); }), expectCalendar);
        EXPECT_EQ(refusal([&] { calendar.busy(at(0), at(24), {}); }), expectCalendar);
        EXPECT_EQ(refusal([&] { reminders.open({}); }), row.allowed ? "" : "reminders");
        EXPECT_EQ(refusal([&] { book.find("Ana Lee", {}); }), row.allowed ? "" : "contacts");
        // Without access nothing in the store is read.
        if (!row.allowed) {
            EXPECT_EQ(events->reads(), readsBefore);
        }
    }
    EXPECT_EQ(contacts->loaded().size(), 0u);
}

TEST_F(DeviceSources, requestAccessNotesTheGrantOnlyOnYes) {
    using EventKit::EntityType;
    EventKitCalendar calendar;
    EventKitReminders reminders;
    AddressBook book;

    events->setRequestAnswer(EntityType::event, false);
    events->setRequestAnswer(EntityType::reminder, false);
    contacts->setRequestAnswer(false);
    EXPECT_FALSE(calendar.requestAccess());
    EXPECT_FALSE(reminders.requestAccess());
    EXPECT_FALSE(book.requestAccess());
    for (const char* app : {"calendar", "reminders", "contacts"}) EXPECT_FALSE(Grants::contains(app)) << app;

    events->setRequestAnswer(EntityType::event, true);
    events->setRequestAnswer(EntityType::reminder, true);
    contacts->setRequestAnswer(true);
    EXPECT_TRUE(calendar.requestAccess());
    EXPECT_TRUE(reminders.requestAccess());
    EXPECT_TRUE(book.requestAccess());
    for (const char* app : {"calendar", "reminders", "contacts"}) EXPECT_TRUE(Grants::contains(app)) << app;
}

TEST_F(DeviceSources, aFailedCalendarRequestThrowsWhileRemindersAndContactsReadAsNo) {
    events->setRequestFailure(std::make_exception_ptr(std::runtime_error("store broke")));
    contacts->setRequestFailure(std::make_exception_ptr(Contacts::StoreError("store broke")));
    EventKitCalendar calendar;
    // The calendar's failure comes out unchanged; the others read as no.
    EXPECT_THROW(calendar.requestAccess(), std::runtime_error);
    EXPECT_FALSE(EventKitReminders().requestAccess());
    EXPECT_FALSE(AddressBook().requestAccess());
    contacts->setStatus(ContactStatus::authorized);
    EXPECT_TRUE(AddressBook().requestAccess());  // the status, whatever the request did
    EXPECT_FALSE(Grants::contains("calendar"));
    EXPECT_FALSE(Grants::contains("reminders"));
    EXPECT_TRUE(Grants::contains("contacts"));
}

TEST_F(DeviceSources, requestThatNeverAnswersEndsOnlyByCancellation) {
    events->setDelay(std::nullopt);
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_THROW(EventKitReminders().requestAccess(stop.get_token()), platform::Cancelled);
    canceller.join();
}

// --- calendar ---------------------------------------------------------------

EventKit::Event event(std::string title, double from, double to) {
    EventKit::Event e;
    e.title = std::move(title);
    e.start = at(from);
    e.end = at(to);
    return e;
}

EventKit::Participant me(EventKit::ParticipantStatus status) { return {"Me", true, status}; }

TEST_F(DeviceSources, eventsLeaveOutCancelledAndDeclinedAndKeepStoreOrderOnTies) {
    using P = EventKit::ParticipantStatus;
    events->setStatus(EventKit::EntityType::event, Status::fullAccess);
    auto late = event("Late", 15, 16);
    auto cancelled = event("Cancelled", 9, 10);
    cancelled.status = EventKit::EventStatus::canceled;
    auto declined = event("Declined", 10, 11);
    declined.attendees = {{"Ana", false, P::accepted}, me(P::declined)};
    auto pending = event("Pending", 11, 12);
    pending.attendees = {me(P::pending)};
    auto notMine = event("Not mine", 11, 12);
    notMine.attendees = {{"Ana", false, P::declined}};
    auto backwards = event("Backwards", 13, 12);
    auto call = event("Call", 14, 15);
    call.url = "https://docs.google.com/document/d/1";
    call.notes = "dial https://zoom.us/j/555";
    auto silent = event("Silent notes", 14.5, 15);
    silent.notes = std::string();
    auto doc = event("", 8, 9);
    doc.location = "www.zoom.us/j/1 or https://www.figma.com/file/x";
    events->setEvents({late, cancelled, declined, pending, notMine, backwards, call, silent, doc});

    const auto found = EventKitCalendar().events(at(0), at(24), {});
    std::vector<std::string> titles;
    for (const auto& e : found) titles.push_back(e.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"", "Pending", "Not mine", "Backwards", "Call", "Silent notes", "Late"}));
    EXPECT_EQ(found[0].link, "http://www.zoom.us/j/1");
    EXPECT_EQ(found[0].location, "www.zoom.us/j/1 or https://www.figma.com/file/x");
    EXPECT_EQ(found[3].end, found[3].start);  // an end before the start is a moment
    EXPECT_EQ(found[4].link, "https://zoom.us/j/555");
    EXPECT_EQ(found[5].link, std::nullopt);
}

TEST_F(DeviceSources, busyKeepsOnlyTimesTheUserIsTaken) {
    using P = EventKit::ParticipantStatus;
    events->setStatus(EventKit::EntityType::event, Status::fullAccess);
    auto allDay = event("Holiday", 0, 24);
    allDay.isAllDay = true;
    auto free = event("Free", 9, 10);
    free.availability = EventKit::Availability::free;
    auto cancelled = event("Cancelled", 10, 11);
    cancelled.status = EventKit::EventStatus::canceled;
    auto declined = event("Declined", 11, 12);
    declined.attendees = {me(P::declined)};
    auto tentative = event("Tentative", 13, 14);
    tentative.status = EventKit::EventStatus::tentative;
    tentative.availability = EventKit::Availability::tentative;
    auto backwards = event("Backwards", 16, 15);
    auto plain = event("Plain", 12, 13);
    events->setEvents({allDay, free, cancelled, declined, tentative, backwards, plain});
    EXPECT_EQ(EventKitCalendar().busy(at(0), at(24), {}),
              (std::vector<DateInterval>{{at(13), at(14)}, {at(16), at(16)}, {at(12), at(13)}}));
}

// --- reminders --------------------------------------------------------------

EventKit::Reminder reminder(std::string title, std::optional<platform::DateComponents> due = std::nullopt,
                            std::optional<std::string> list = std::string("Home")) {
    return EventKit::Reminder{std::move(title), std::move(due), std::move(list)};
}

platform::DateComponents parts(int month, int dayOfMonth, std::optional<int> hour = std::nullopt,
                               std::optional<std::string> zone = std::nullopt,
                               std::optional<std::string> calendar = std::nullopt) {
    platform::DateComponents c;
    c.year = 2025;
    c.month = month;
    c.day = dayOfMonth;
    c.hour = hour;
    c.timeZone = std::move(zone);
    c.calendar = std::move(calendar);
    return c;
}

TEST_F(DeviceSources, remindersSortedWithUndatedLastAndDueFromZonedParts) {
    events->setStatus(EventKit::EntityType::reminder, Status::fullAccess);
    events->setReminders(std::vector<EventKit::Reminder>{
        reminder("Undated one"),
        reminder("Seoul at nine", parts(3, 14, 9, "Asia/Seoul")),
        reminder("", parts(1, 1)),
        reminder("Month thirteen", parts(13, 1, 10)),
        reminder("Lunar calendar", parts(3, 13, std::nullopt, "UTC", "dangi"), std::nullopt),
        reminder("Undated two"),
        reminder("Device zone day", parts(3, 15)),
    });
    const auto items = EventKitReminders().open({});
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Lunar calendar", "Seoul at nine", "Device zone day", "Undated one",
                                                "Month thirteen", "Undated two"}));
    EXPECT_EQ(items[0].due, Date::fromUnix(1741824000));  // 13 March, read as Gregorian
    EXPECT_EQ(items[0].list, "");
    EXPECT_FALSE(items[0].dueHasTime);
    EXPECT_EQ(items[1].due, Date::fromUnix(1741910400));  // 09:00 in Seoul is midnight UTC
    EXPECT_TRUE(items[1].dueHasTime);
    DateParts deviceDay{2025, 3, 15, {}, {}, {}, {}, {}};
    EXPECT_EQ(items[2].due, DueDate::date(deviceDay));
    EXPECT_EQ(items[4].due, std::nullopt);  // no such month: no instant
    EXPECT_EQ(items[4].list, "Home");
}

TEST_F(DeviceSources, remindersWithoutAnAnswerAreNoneAndASilentStoreWaitsForCancellation) {
    events->setStatus(EventKit::EntityType::reminder, Status::fullAccess);
    events->setReminders(std::nullopt);
    EXPECT_TRUE(EventKitReminders().open({}).empty());

    events->setDelay(std::nullopt);
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_THROW(EventKitReminders().open(stop.get_token()), platform::Cancelled);
    canceller.join();
}

// --- contacts ---------------------------------------------------------------

Contacts::Contact person(std::string id, std::string given, std::string family) {
    Contacts::Contact c;
    c.identifier = std::move(id);
    c.givenName = std::move(given);
    c.familyName = std::move(family);
    return c;
}

TEST_F(DeviceSources, thirteenAtTheBestScoreGiveTheFirstTwelveSortedByName) {
    contacts->setStatus(ContactStatus::authorized);
    std::vector<Contacts::Contact> list;
    const char* families[] = {"Mmm", "Bbb", "Zzz", "Aaa", "Kkk", "Ccc", "Yyy",
                              "Ddd", "Xxx", "Eee", "Www", "Fff", "Aab"};
    list.push_back(person("partial", "Annabel", "Lee"));  // a lower grade never comes along
    for (int i = 0; i < 13; ++i) list.push_back(person("p" + std::to_string(i), "Anna", families[i]));
    contacts->setContacts(list);
    const auto cards = AddressBook().find("anna", {});
    ASSERT_EQ(cards.size(), 12u);
    std::vector<std::string> names;
    for (const auto& card : cards) names.push_back(card.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Anna Aaa", "Anna Bbb", "Anna Ccc", "Anna Ddd", "Anna Eee", "Anna Fff",
                                        "Anna Kkk", "Anna Mmm", "Anna Www", "Anna Xxx", "Anna Yyy", "Anna Zzz"}));
    for (const auto& card : cards) EXPECT_TRUE(card.isExact);
    EXPECT_EQ(contacts->loaded().size(), 12u);  // only the chosen are loaded in full
}

TEST_F(DeviceSources, cardsCarryTheirEntriesAndExactnessFollowsTheBestScore) {
    contacts->setStatus(ContactStatus::authorized);
    auto ana = person("ana", "Ana", "Lee");
    ana.phoneNumbers = {{std::string(Contacts::labelMobile), "+1 555 0100"}, {std::nullopt, "+1 555 0101"}};
    ana.emailAddresses = {{std::string("gym buddy"), "ana@example.com"}};
    ana.postalAddresses = {{std::string(Contacts::labelHome),
                            Contacts::PostalAddress{"1 Main St\nApt 2", "Springfield", "IL", "62701", ""}}};
    ana.birthday = platform::DateComponents{std::nullopt, 5, 17, {}, {}, {}, {}, {}};
    auto failing = person("broken", "Ben", "Lee");
    auto works = Contacts::Contact{};
    works.identifier = "org";
    works.organizationName = "Lee Works";
    auto hangul = person("kr", "길동", "홍");
    auto noise = person("noise", "!!!", "\u200B\u200B");
    contacts->setContacts({ana, failing, works, hangul, noise});
    contacts->failToLoad("broken");

    const auto cards = AddressBook().find("Lee", {});  // a family name alone: 60
    ASSERT_EQ(cards.size(), 1u);
    const auto& card = cards[0];
    EXPECT_FALSE(card.isExact);
    EXPECT_EQ(card.name, "Ana Lee");
    EXPECT_EQ(card.phones, (std::vector<Labelled>{{"mobile", "+1 555 0100"}, {"", "+1 555 0101"}}));
    EXPECT_EQ(card.emails, (std::vector<Labelled>{{"gym buddy", "ana@example.com"}}));
    EXPECT_EQ(card.addresses, (std::vector<Labelled>{{"home", "1 Main St, Apt 2, Springfield IL 62701"}}));
    ASSERT_TRUE(card.birthday);
    EXPECT_EQ(card.birthday->year, std::nullopt);
    EXPECT_EQ(card.birthday->month, 5);

    const auto org = AddressBook().find("lee works", {});
    ASSERT_EQ(org.size(), 1u);
    EXPECT_EQ(org[0].name, "Lee Works");
    const auto korean = AddressBook().find("홍길동", {});
    ASSERT_EQ(korean.size(), 1u);
    EXPECT_EQ(korean[0].name, "홍길동");
    EXPECT_TRUE(korean[0].isExact);
    EXPECT_TRUE(AddressBook().find("!!! \u200B", {}).empty());
}

TEST_F(DeviceSources, aFailingPassIsThrownUnchanged) {
    contacts->setStatus(ContactStatus::authorized);
    contacts->setContacts({person("a", "Ana", "Lee"), person("b", "Ben", "Lee")});
    contacts->failEnumerationAfter(1);
    EXPECT_THROW(AddressBook().find("Ana Lee", {}), Contacts::StoreError);
}

TEST_F(DeviceSources, tenThousandContacts) {
    contacts->setStatus(ContactStatus::authorized);
    std::vector<Contacts::Contact> list;
    for (int i = 0; i < 10000; ++i) list.push_back(person(std::to_string(i), "Given" + std::to_string(i), "Family"));
    list[7777].givenName = "Sol";
    contacts->setContacts(std::move(list));
    const auto cards = AddressBook().find("Sol Family", {});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].name, "Sol Family");
    EXPECT_EQ(contacts->enumerated(), 10000u);
}

TEST_F(DeviceSources, aStoppedRunStopsTheScan) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto slow = std::make_shared<platform::ScriptedContactStore>(clock);
    platform::ContactStore::setCurrent(slow);
    slow->setStatus(ContactStatus::authorized);
    std::vector<Contacts::Contact> list;
    for (int i = 0; i < 100; ++i) list.push_back(person(std::to_string(i), "Ana", "Lee"));
    slow->setContacts(std::move(list));
    slow->setPause(std::chrono::seconds(1));

    AddressBook book;
    std::stop_source stop;
    std::exception_ptr outcome;
    std::thread run([&] {
        try {
            book.find("Ana Lee", stop.get_token());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(std::chrono::seconds(1));
    // The first sleeper counts until it wakes: wait for the first contact,
    // so the sleeper waited for next is the pause before the second.
    for (int i = 0; i < 1000 && slow->enumerated() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(clock->waitForSleepers(1));
    stop.request_stop();
    clock->advance(std::chrono::seconds(1));
    run.join();
    ASSERT_TRUE(outcome);
    EXPECT_THROW(std::rethrow_exception(outcome), platform::Cancelled);
    EXPECT_LE(slow->enumerated(), 3u);
    EXPECT_TRUE(slow->loaded().empty());
}

// --- this machine -------------------------------------------------------------

TEST_F(DeviceSources, thisMachineGrantsNothing) {
    platform::EventStore::setCurrent(nullptr);
    platform::ContactStore::setCurrent(nullptr);
    platform::LocationServices::setCurrent(nullptr);
    for (const char* app : {"calendar", "reminders", "contacts", "location", "music"}) {
        EXPECT_FALSE(AppCatalog::systemAllows(app)) << app;
        EXPECT_FALSE(AppCatalog::systemUndecided(app)) << app;
    }
    // A grant noted earlier does not open a store the system restricts.
    Grants::note("calendar");
    const ToolBox tools = deviceToolBox();
    ASSERT_TRUE(tools.calendar && tools.events && tools.contacts && tools.reminders && tools.place);
    EXPECT_EQ(refusal([&] { tools.calendar->busy(at(0), at(1), {}); }), "calendar");
    EXPECT_EQ(refusal([&] { tools.events->events(at(0), at(1), {}); }), "calendar");
    EXPECT_EQ(refusal([&] { tools.contacts->find("Ana Lee", {}); }), "contacts");
    EXPECT_EQ(refusal([&] { tools.reminders->open({}); }), "reminders");
    EXPECT_EQ(refusal([&] { tools.place->currentPlace({}); }), "location");
    EXPECT_EQ(tools.place->lastKnown(), std::nullopt);
    EXPECT_FALSE(tools.contacts->isLimited());

    EXPECT_FALSE(EventKitCalendar().requestAccess());
    EXPECT_FALSE(EventKitReminders().requestAccess());
    EXPECT_FALSE(AddressBook().requestAccess());
    EXPECT_FALSE(Grants::contains("reminders"));
    EXPECT_FALSE(Grants::contains("contacts"));
}

}  // namespace
}  // namespace velmoran
