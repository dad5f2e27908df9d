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

// A name the contacts lack that the map search finds is a place; a name among
// the contacts stays with the contacts.
TEST_F(PlaceOrContactRoads, APlaceNotAmongTheContactsAnswersWithItsAddress) {
    const Played place = play("place-or-contact.jsonl", {{"ASK", "address of Blue Bottle"}});
    ASSERT_EQ(place.status, 0) << place.err;
    EXPECT_EQ(place.said["phase"], "result");
    EXPECT_EQ(place.said["result"],
              "Blue Bottle, 7 Achasan-ro, Seongdong-gu, Seoul\n"
              "https://maps.apple.com/place?coordinate=37.547800,127.045700&name=Blue%20Bottle");

    // Jane is a contact: her card answers, and the map is not asked for her.
    // The scripted contacts hold no addresses, so the card says it has none.
    const Played person = play("place-or-contact.jsonl", {{"ASK", "address of Jane"}});
    ASSERT_EQ(person.status, 0) << person.err;
    EXPECT_EQ(person.said["phase"], "failed");
    EXPECT_EQ(person.said["panel"], "Jane Park has no address in your contacts.");
    const Played phone = play("place-or-contact.jsonl", {{"ASK", "phone number of Jane"}});
    ASSERT_EQ(phone.status, 0) << phone.err;
    EXPECT_EQ(phone.said["result"], "Jane Park +82 10-1234-5678");
}

}  // namespace
}  // namespace velmoran
