// A run whose tool box holds the event and reminder actions over the device's
// homes proposes an event; the desk adds it once and takes it back.
#include <gtest/gtest.h>

#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Doing/ReminderAction.hpp"
#include "VelmoranKit/Engine/PhoneCalendars.hpp"
#include "tests/Kit/Engine/FlowsFixture.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace EventKit = platform::EventKit;

// Points the process-wide event store at a scripted store with full access, one "work" calendar
// and one "inbox" list, and gives the runner the reminder and event actions over the device's
// homes.
class DeviceActionsRun : public testing::FlowTest {
protected:
    void SetUp() override {
        // setCurrent is process-wide, so TearDown clears it, and resets the now provider, so that
        // later tests see neither.
        platform::EventStore::setCurrent(store);
        for (auto type : {EventKit::EntityType::event, EventKit::EntityType::reminder})
            store->setStatus(type, EventKit::AuthorizationStatus::fullAccess);
        store->setCalendars(EventKit::EntityType::event,
                            {EventKit::CalendarInfo{"work", "Work", std::nullopt, std::nullopt, true, false}}, "work");
        store->setCalendars(EventKit::EntityType::reminder,
                            {EventKit::CalendarInfo{"inbox", "Reminders", std::nullopt, std::nullopt, true, false}},
                            "inbox");
        runner.tools.actions = {std::make_shared<ReminderAction>(std::make_shared<PhoneReminders>()),
                                std::make_shared<EventAction>(
                                    std::vector<std::shared_ptr<EventHome>>{std::make_shared<PhoneCalendars>()})};
        // The request asks for a calendar event in English under the built-in "auto" skill.
        runner.request = planner::request(planner::builtIn("auto"),
                                          "add lunch with Mina tomorrow at noon to my calendar", std::nullopt, {"en"});
    }
    void TearDown() override {
        platform::EventStore::setCurrent(nullptr);
        platform::Date::setNowProvider({});
    }

    testing::TempHome home;
    std::shared_ptr<platform::ScriptedEventStore> store = std::make_shared<platform::ScriptedEventStore>();
};

TEST_F(DeviceActionsRun, proposesAddsOnceAndTakesBack) {
    // Queues four identical model replies for the model calls the run makes.
    for (int i = 0; i < 4; ++i) model->queue(testing::ScriptedTextModel::says("Lunch with Mina"));
    runner.run(sink.emit(), {});
    std::optional<Proposal> proposal;
    // Keeps the last Propose event the run emitted.
    for (const RunEvent& event : sink.events())
        if (const auto* propose = event.as<RunEvent::Propose>()) proposal = propose->proposal;
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->kind, "calendar.event");
    ASSERT_TRUE(proposal->span());
    EXPECT_EQ(proposal->choice("container")->selected, "work");
    // Proposing saves nothing; only the desk's confirm writes to the store.
    EXPECT_TRUE(store->savedEvents().empty());

    // The desk's clock and the performers' are one, as on a device.
    const platform::Date at = planner::now;
    // Both the performers and the desk read the same fixed time, planner::now.
    platform::Date::setNowProvider([at] { return at; });
    ActionDesk desk(runner.tools.actions, ActionLedger::shared(), [at] { return at; });
    const ActionReceipt receipt = desk.confirm(*proposal);
    // Confirming the same proposal twice returns the same receipt, and the next check shows that
    // only one event was saved.
    EXPECT_EQ(desk.confirm(*proposal), receipt);
    ASSERT_EQ(store->savedEvents().size(), 1u);
    EXPECT_EQ(store->savedEvents()[0].start, proposal->span()->start);
    // The single confirm is the only receipt that can be undone.
    EXPECT_EQ(desk.undoable(), std::vector<ActionReceipt>{receipt});
    // Undo removes the saved event, and after that the proposal is refused instead of being added
    // again.
    desk.undo(receipt);
    EXPECT_TRUE(store->savedEvents().empty());
    // confirm must throw; reaching ADD_FAILURE means it went through again.
    try {
        desk.confirm(*proposal);
        ADD_FAILURE() << "confirmed again";
    } catch (const ActionError& error) {
        EXPECT_EQ(error, ActionError::refused("This was taken back. Ask for it again."));
    }
    // The refused confirm left the store empty.
    EXPECT_TRUE(store->savedEvents().empty());
}

}  // namespace
}  // namespace velmoran
