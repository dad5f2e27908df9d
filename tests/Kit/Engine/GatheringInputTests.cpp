// Bad and hostile input for the gathering, contact, reminder and app
// readers: metacharacters are text, long input ends, nothing throws.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"

namespace velmoran {
namespace {

using namespace Gathering;

const platform::Date now = platform::Date::fromUnix(1797382800.0);
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
const std::set<std::string, std::less<>> everyApp{"linear", "jira", "notion", "confluence", "google-drive", "onedrive"};

// Each string mixes pattern syntax, escape sequences, a replacement token and unbalanced brackets;
// every reader below must treat it as plain text, and any throw reports the string that caused it.
const char* const hostile[] = {"C++ sync", "(a+)+$", "\\E", "$1", "\\", "[", "(?i)", "\\Q.*", "ABC-1)", "#(x)"};

TEST(GatheringInput, MetacharactersAreText) {
    for (const char* h : hostile) {
        // The hostile string stands before, inside and after the app-and-document phrase, so the
        // page-word reader meets it at each position.
        const std::string notes = std::string(h) + " 노션에 있는 " + h + " 문서 보고 " + h + " 주소 알려줘";
        EXPECT_NO_THROW((void)asks(notes, std::string(h), std::string(h), everyApp)) << h;
        EXPECT_NO_THROW((void)contact(std::string(h) + "'s email")) << h;
        EXPECT_NO_THROW((void)zone(h)) << h;
        // Every row of the app table is tried, so each app's own names are combined with every
        // hostile string.
        for (const AppAsks::Names& row : AppAsks::table()) {
            EXPECT_NO_THROW((void)AppAsks::read(std::string(h) + " 상태 뭐야", row.app, now, seoul)) << h;
            EXPECT_NO_THROW((void)AppOrders::left(h, row, true)) << h;
            EXPECT_NO_THROW((void)AppOrders::newItem(std::string("add ") + h + " to my " + row.names.front(), row)) << h;
        }
    }
    // Words with metacharacters come back as they were written.
    EXPECT_EQ(pageWords("노션에 있는 C++ (a+)+$ 문서 보고", AppAsks::names("notion")->called()), "C++ (a+)+$");
    EXPECT_EQ(AppOrders::newItem("add \\E $1 to my todoist", *AppAsks::names("todoist")), (AppOrders::New{"\\E $1", ""}));
    EXPECT_EQ(AppOrders::finish("complete (a+)+$ in todoist", *AppAsks::names("todoist")), "(a+)+$");
}

TEST(GatheringInput, NotesWithoutMessageAndTheReverse) {
    // Empty notes yield no asks whether the message is absent or empty; notes alone can still give
    // an event-time ask with no apps connected, while a message with an item key but no notes
    // gives nothing.
    EXPECT_EQ(asks("", std::nullopt, std::nullopt, everyApp), std::vector<Ask>{});
    EXPECT_EQ(asks("", std::string(""), std::string(""), everyApp), std::vector<Ask>{});
    EXPECT_EQ(asks("미팅 몇 시였지?", std::nullopt, std::nullopt, {}), (std::vector<Ask>{Ask{Ask::Event{{EventWant::time}}}}));
    EXPECT_EQ(asks("", std::string("ABC-12 is blocked"), std::nullopt, everyApp), std::vector<Ask>{});
}

TEST(GatheringInput, LongTextsEnd) {
    std::string longNotes;
    // Four hundred repetitions mixing names, a backtracking pattern, contact, free-time and
    // item-key words make a text tens of thousands of bytes long, so any reader that scans or
    // backtracks must still finish.
    for (int i = 0; i < 400; ++i) longNotes += "김민수 과장님 (a+)+$ 주소 link 빈 시간 ABC-" + std::to_string(i) + " 상태 ";
    const std::vector<Ask> read = asks(longNotes, longNotes, std::nullopt, everyApp);
    EXPECT_FALSE(read.empty());
    EXPECT_NO_THROW((void)pageWords(longNotes, AppAsks::names("notion")->called()));
    EXPECT_NO_THROW((void)withoutLooking(longNotes));
    // Input this long gives no contact ask and no usable order.
    EXPECT_EQ(ContactAsk::parse(longNotes), std::nullopt);
    EXPECT_EQ(AppOrders::usable(longNotes), std::nullopt);
    const Found found{{"x"}, {Found::Fact{"오후 3시", {"3시 반"}, {"오후 회의"}, std::nullopt}}, {}};
    EXPECT_NO_THROW((void)found.mend(longNotes));
}

}  // namespace
}  // namespace velmoran
