// Two real processes over one file-backed event store: the first is killed
// after the store saved its event and before the desk noted it done; the
// second, 21 s later by its clock, finds that event instead of adding another.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Engine/PhoneCalendars.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace EventKit = platform::EventKit;
using platform::Date;

// Environment variable that tells a spawned child which role to play; when it is empty, the child
// test was run directly and skips.
constexpr const char* roleVariable = "VELMORAN_TEST_ROLE";
// Base clock in seconds; the clock file holds this plus an offset.
constexpr double start = 800000000;

// Reads the clock file on every call, so the parent moves both children's time by rewriting the
// file between runs; a missing or unreadable file gives Date{0}.
Date clockOf(const std::filesystem::path& home) {
    std::ifstream in(home / "clock");
    double seconds = 0;
    in >> seconds;
    return Date{seconds};
}

// The device's calendars, but the process dies as soon as the store has the event.
class DyingCalendars : public PhoneCalendars {
public:
    // Lets the real make save the event, then raises SIGKILL, which cannot be caught, so the desk
    // never learns the result; the return below is never reached.
    Made make(const EventToMake& event, std::stop_token token) override {
        PhoneCalendars::make(event, token);
        ::raise(SIGKILL);
        return {};
    }
};

Proposal lunch() {
    Proposal p;
    p.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    p.kind = "calendar.event";
    p.app = "calendar";
    p.language = "en";
    p.madeAt = Date{start};
    // The span runs from one day (86400 s) after start to 90000 s after it, so the event lasts one
    // hour.
    p.fields = {{"title", Proposal::Text{"Lunch with Mina"}, true, false, false, {}},
                {"when", Proposal::Span{Date{start + 86400}, Date{start + 90000}, false, "Asia/Seoul"}, true, false,
                 false, {}},
                {"container", Proposal::Choice{"work", {Proposal::Choice::Option("work", "Work", "", std::string("calendar"))}},
                 true, false, false, {}}};
    return p;
}

TEST(DeviceActionsChild, confirmsTheEvent) {
    const std::string role = testing::childSetting(roleVariable);
    // The child only runs when the parent launches it with a role.
    if (role.empty()) GTEST_SKIP() << "run by DeviceActionsProcesses";
    const std::filesystem::path home = testing::childSetting("VELMORAN_HOME");
    auto store = std::make_shared<platform::ScriptedEventStore>();
    store->setStatus(EventKit::EntityType::event, EventKit::AuthorizationStatus::fullAccess);
    store->setCalendars(EventKit::EntityType::event,
                        {EventKit::CalendarInfo{"work", "Work", std::nullopt, std::nullopt, true, false}}, "work");
    // This store and the parent's store share this file, so the event saved before the kill
    // outlives the child.
    store->shareFile(home / "events.json");
    platform::EventStore::setCurrent(store);
    // The performers and the desk below both read the same clock file.
    Date::setNowProvider([home] { return clockOf(home); });
    // The "die" role swaps in the calendars that kill the process after saving.
    std::shared_ptr<EventHome> calendars = role == "die" ? std::make_shared<DyingCalendars>()
                                                         : std::make_shared<PhoneCalendars>();
    ActionDesk desk({std::make_shared<EventAction>(std::vector<std::shared_ptr<EventHome>>{calendars})},
                    ActionLedger::shared(), [home] { return clockOf(home); });
    const ActionReceipt receipt = desk.confirm(lunch());
    // The receipt token is written for the parent to read; the killed child never gets this far.
    platform::AtomicFile::write(home / "receipt", receipt.token);
}

TEST(DeviceActionsProcesses, aKilledAttemptsEventIsFoundNotAddedAgain) {
    testing::TempHome home;
    // Writes start plus the given offset as the shared clock.
    const auto at = [&](double seconds) {
        platform::AtomicFile::write(home.path() / "clock", std::to_string(start + seconds));
    };
    const auto child = [&](const char* role) {
        testing::SelfProcess process("DeviceActionsChild.confirmsTheEvent",
                                     {{roleVariable, role}, {"VELMORAN_HOME", home.path().string()}});
        return process.wait();
    };
    at(0);
    // The killed child must exit nonzero.
    EXPECT_NE(child("die"), 0);
    auto store = std::make_shared<platform::ScriptedEventStore>();
    store->shareFile(home.path() / "events.json");
    // A fresh store over the same file sees the one event saved before the kill.
    ASSERT_EQ(store->savedEvents().size(), 1u);
    const std::string made = *store->savedEvents()[0].eventIdentifier;

    // Moves the shared clock 21 s on before the second attempt.
    at(21);
    EXPECT_EQ(child("confirm"), 0);
    std::ifstream receipt(home.path() / "receipt");
    std::string token;
    std::getline(receipt, token);
    // The token is the existing event's identifier, a 0x1F separator, then the calendar id "work",
    // so the second run reported the first run's event.
    EXPECT_EQ(token, made + "\x1F" "work");
    // Still one event, so the confirm found it and did not save another.
    EXPECT_EQ(store->savedEvents().size(), 1u);
}

}  // namespace
}  // namespace velmoran
