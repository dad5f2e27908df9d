// Roads through the keyboard's runs for orders with a clock time and for asks
// that name a place or a person: the real keyboard-preview binary over its
// scripted world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/KeyboardScript.hpp"

namespace velmoran {
namespace {

using testing::Played;

class ClockTimeRoads : public testing::KeyboardRoads {};
class PlaceOrContactRoads : public testing::KeyboardRoads {};

// The order's closing full stop is trimmed before the time is read: "3 p.m."
// still gives the due time.
TEST_F(ClockTimeRoads, ADottedHalfDayGivesTheDueTime) {
    const Played r = play("remind-ask.jsonl", {{"ASK", "remind me to send the form by 3 p.m."}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "proposed");
    EXPECT_EQ(r.said["proposal"]["title"], "Send the form");
    EXPECT_EQ(r.said["proposal"]["time"], "Tue, Dec 15 3:00\u202fPM, GMT+9");
}

// A name the contacts lack that the map search finds is a place, named as
// the map names it ("Blue Bottle Coffee" for "Blue Bottle"); a name two
// places hold, neither surely, stays with the contacts, and a name among the
// contacts stays with them.
TEST_F(PlaceOrContactRoads, APlaceNotAmongTheContactsAnswersWithItsAddress) {
    const std::string link = "https://maps.apple.com/place?coordinate=37.547800,127.045700&name=Blue%20Bottle%20Coffee";
    struct Case {
        std::string ask;
        std::string phase;
        std::string shown;  // the result, or the panel's line
    };
    const Case cases[] = {
        {"address of Blue Bottle", "result", "Blue Bottle Coffee, 7 Achasan-ro, Seongdong-gu, Seoul\n" + link},
        {"where is Blue Bottle", "result", "Blue Bottle Coffee, 7 Achasan-ro, Seongdong-gu, Seoul"},
        {"directions to Blue Bottle", "result", link},
        {"address of Bottle", "failed", "That name isn't in your contacts."},
        // Jane is a contact: her card answers. The scripted contacts hold no
        // addresses, so the card says it has none.
        {"address of Jane", "failed", "Jane Park has no address in your contacts."},
        {"phone number of Jane", "result", "Jane Park +82 10-1234-5678"},
    };
    for (const Case& c : cases) {
        const Played r = play("place-or-contact.jsonl", {{"ASK", c.ask}});
        ASSERT_EQ(r.status, 0) << c.ask << r.err;
        EXPECT_EQ(r.said["phase"], c.phase) << c.ask << r.said.dump();
        EXPECT_EQ(r.said[c.phase == "result" ? "result" : "panel"], c.shown) << c.ask << r.said.dump();
    }
}

}  // namespace
}  // namespace velmoran
