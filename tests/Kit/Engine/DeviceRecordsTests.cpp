// Due dates of reminders, and contacts found by name at scale.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Engine/DueDate.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace {

using velmoran::DateParts;
using velmoran::platform::Date;
namespace DueDate = velmoran::DueDate;

TEST(DueDate, readsPartsInTheirOwnZoneAsGregorian) {
    DateParts seoul;
    seoul.year = 2025;
    seoul.month = 3;
    seoul.day = 14;
    seoul.hour = 9;
    seoul.timeZone = "Asia/Seoul";
    EXPECT_EQ(DueDate::date(seoul), Date::fromUnix(1741910400));  // 2025-03-14 00:00 UTC

    DateParts lunar = seoul;
    lunar.calendar = "dangi";
    EXPECT_EQ(DueDate::date(lunar), DueDate::date(seoul));

    DateParts dayOnly;
    dayOnly.year = 2025;
    dayOnly.month = 3;
    dayOnly.day = 14;
    dayOnly.timeZone = "UTC";
    EXPECT_EQ(DueDate::date(dayOnly), Date::fromUnix(1741910400));

    DateParts impossible = dayOnly;
    impossible.month = 2;
    impossible.day = 30;
    EXPECT_EQ(DueDate::date(impossible), std::nullopt);
    DateParts noDay;
    noDay.year = 2025;
    EXPECT_EQ(DueDate::date(noDay), std::nullopt);
}

TEST(MemoryContacts, bestGradeOnlyAtMostTwelveSortedByName) {
    std::vector<velmoran::testing::MemoryContact> contacts;
    for (int i = 0; i < 10000; ++i) {
        velmoran::testing::MemoryContact contact;
        contact.given = i % 500 == 0 ? "Mina" : "Person" + std::to_string(i);
        contact.family = i % 500 == 0 ? "Kim" + std::to_string(20 - i / 500) : "!!";
        contact.card.name = contact.given + " " + contact.family;
        contacts.push_back(std::move(contact));
    }
    velmoran::testing::MemoryContacts source(std::move(contacts), true);
    const auto cards = source.find("Mina", {});
    ASSERT_EQ(cards.size(), 12u);
    EXPECT_TRUE(cards.front().isExact);
    EXPECT_TRUE(std::is_sorted(cards.begin(), cards.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    EXPECT_EQ(cards.front().name, "Mina Kim10");
    EXPECT_TRUE(source.isLimited());
    EXPECT_TRUE(source.find("?", {}).empty());
    EXPECT_FALSE(source.find("Pers", {}).front().isExact);
}

}  // namespace
