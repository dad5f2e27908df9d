/*
 * Tests how a reply's notes, the incoming message and optional instructions become a list of asks,
 * and the helpers behind that: issue keys and words, contact, page and place phrases, time zones,
 * and want raw values. The parameterised table runs one `asks` call per case and compares the
 * whole vector, so order, duplicates and extra asks all fail a case. The other tests call each
 * helper directly with a single input and its expected result.
 */
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"

namespace velmoran {
namespace Gathering {

// Sits in the `Gathering` namespace so gtest finds it by argument-dependent lookup and prints a
// failing `Ask` readably. Each variant prints a tag and its key fields; for issues only the count
// of wants is shown, not the wants themselves.
void PrintTo(const Ask& a, std::ostream* out) {
    std::visit(
        [out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Ask::Issue>) *out << "issue " << v.key << " x" << v.wants.size();
            else if constexpr (std::is_same_v<T, Ask::IssueWords>) *out << "issueWords " << v.words << " x" << v.wants.size();
            else if constexpr (std::is_same_v<T, Ask::IssueNumber>) *out << "issueNumber " << v.number;
            else if constexpr (std::is_same_v<T, Ask::Page>) *out << "page " << v.app << " [" << v.words << "] " << v.link;
            else if constexpr (std::is_same_v<T, Ask::Event>) {
                *out << "event";
                // Event wants print by their raw string, the same text `fromEventWantRaw` reads
                // back in the raw-value test.
                for (EventWant w : v.wants) *out << " " << rawValue(w);
            } else if constexpr (std::is_same_v<T, Ask::Free>) *out << "free " << v.count.value_or(-1);
            else if constexpr (std::is_same_v<T, Ask::Contact>) *out << "contact " << v.ask.names.front();
            else if constexpr (std::is_same_v<T, Ask::Place>) *out << "place [" << v.words << "] " << v.phone;
            else *out << "todo " << v.named;
        },
        a.value);
}

}  // namespace Gathering

namespace {

using namespace Gathering;
using Asks = std::vector<Ask>;
using Apps = std::set<std::string, std::less<>>;
using I = IssueWant;
using E = EventWant;

// Builders that keep the case table short for the two most common ask kinds.
Ask issue(std::string key, std::vector<IssueWant> wants) { return Ask{Ask::Issue{std::move(key), std::move(wants)}}; }
Ask event(std::vector<EventWant> wants) { return Ask{Ask::Event{std::move(wants)}}; }

// `name` becomes the test-name suffix through `caseName`, so each must be unique and made only of
// letters, digits and underscores, as gtest requires. `apps` is the set of connected apps that
// issue and page asks need.
struct Case {
    const char* name;
    const char* notes;
    std::optional<std::string> message;
    Apps apps;
    Asks asks;
};

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class GatheringAsks : public testing::TestWithParam<Case> {};

TEST_P(GatheringAsks, FromNotesAndMessages) {
    const Case& c = GetParam();
    // The third argument is the instructions slot, which `InstructionsCountAsAsked` fills.
    // Streaming the notes names the failing input.
    EXPECT_EQ(asks(c.notes, c.message, std::nullopt, c.apps), c.asks) << c.notes;
}

// The apps set gates asks: IssueNeedsItsApp and PageNeedsItsApp expect nothing without the right
// app. At most three keys are taken: AB-4 and the message's CD-9 are dropped. Notes without keys
// fall back to the message's keys (KeysOfTheMessage). The *ToAsk cases expect empty lists.
// EmptyNotes expects nothing even with a message and apps.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatheringAsks,
    testing::Values(
        Case{"IssueState", "상태 알려줘", "ABC-12 is blocked", {"linear"}, {issue("ABC-12", {I::state})}},
        Case{"IssueNeedsItsApp", "상태 알려줘", "ABC-12 is blocked", {"notion"}, {}},
        Case{"IssueLookedUp", "ABC-12 확인해서 답장", std::nullopt, {"jira"}, {issue("ABC-12", {I::state, I::due})}},
        Case{"ThreeKeysAtMost", "AB-1 AB-2 AB-3 AB-4 상태", "CD-9", {"jira"},
             {issue("AB-1", {I::state}), issue("AB-2", {I::state}), issue("AB-3", {I::state})}},
        Case{"KeysOfTheMessage", "who is on it and when is it due", "XY-7 and XY-8", {"linear"},
             {issue("XY-7", {I::due, I::person}), issue("XY-8", {I::due, I::person})}},
        Case{"IssueWords", "status?", "The Login Crash bug is back, Hey", {"linear"},
             {Ask{Ask::IssueWords{"Login Crash", {I::state}}}}},
        Case{"IssueNumber", "1234 이슈 상태", std::nullopt, {"linear"}, {Ask{Ask::IssueNumber{"1234", {I::state}}}}},
        Case{"NoNumberWithACounter", "1234개 이슈 상태", std::nullopt, {"linear"}, {}},
        Case{"Page", "노션에 있는 3분기 로드맵 문서 보고 답장", "", {"notion"}, {Ask{Ask::Page{"notion", "3분기 로드맵", false}}}},
        Case{"PageLinkLeavesTheEventLink", "노션 3분기 로드맵 링크 보내줘", "회의 링크?", {"notion"},
             {Ask{Ask::Page{"notion", "3분기 로드맵", true}}}},
        Case{"PageNeedsItsApp", "노션에 있는 3분기 로드맵 문서 보고 답장", "", {"linear"}, {}},
        Case{"Contact", "김민수 과장님 전화번호 알려줘", std::nullopt, {},
             {Ask{Ask::Contact{*ContactAsk::parse("김민수 과장님 전화번호")}}}},
        Case{"ContactToAsk", "김민수 과장님 전화번호 물어봐", std::nullopt, {}, {}},
        Case{"FreeTwo", "빈 시간 두 개 제안해줘", std::nullopt, {}, {Ask{Ask::Free{2}}}},
        Case{"FreeAny", "free time", std::nullopt, {}, {Ask{Ask::Free{std::nullopt}}}},
        Case{"FreeToAskSkipsTime", "빈 시간 물어봐 몇 시였지", "hi", {}, {}},
        Case{"Place", "강남역 스타벅스 주소 보내줘", std::nullopt, {}, {Ask{Ask::Place{"강남역 스타벅스", false}}}},
        Case{"PlacePhone", "스타벅스 전화번호", std::nullopt, {}, {Ask{Ask::Place{"스타벅스", true}}}},
        Case{"EventTime", "미팅 몇 시였지?", "see you", {}, {event({E::time})}},
        Case{"EventTimeToAsk", "미팅 시간 물어봐", "see you", {}, {}},
        Case{"BareAddress", "주소", "where?", {}, {event({E::address, E::place})}},
        Case{"BareLink", "링크", "join", {}, {event({E::link})}},
        Case{"BareTimeWord", "시간", "when?", {}, {event({E::time})}},
        Case{"EndAndPlace", "끝나는 시간이랑 장소 알려줘", "ok", {}, {event({E::time, E::end, E::place})}},
        Case{"WeekdayPairs", "월/수 미팅 몇 시였지", "hi", {}, {event({E::time})}},
        Case{"IssueOnly", "ABC-12 status and time", "hey", {"jira"}, {issue("ABC-12", {I::state})}},
        Case{"IssueAndMeeting", "ABC-12 status and meeting time", "hey", {"jira"}, {issue("ABC-12", {I::state}), event({E::time})}},
        Case{"TodoNamed", "todo 마감 확인", std::nullopt, {}, {Ask{Ask::Todo{true}}}},
        Case{"TodoUnnamed", "보고서 마감 언제까지인지 확인해서 답장", "hi", {}, {Ask{Ask::Todo{false}}}},
        Case{"MessageOnlyTime", "확인해서 답장", "몇 시에 만나?", {}, {event({E::time})}},
        Case{"EmptyNotes", "", "몇 시에 만나?", {"linear", "notion"}, {}},
        Case{"NothingToGather", "고마워요", std::nullopt, {}, {}}),
    caseName);

TEST(GatheringAsksRules, InstructionsCountAsAsked) {
    // Instructions are read like notes: with empty notes and no message, the key and "status" in
    // them still give one issue ask.
    EXPECT_EQ(asks("", std::nullopt, std::string("check the status of ABC-3"), {"linear"}), (Asks{issue("ABC-3", {I::state})}));
}

TEST(GatheringKeys, UpperCaseOnlyOnceEach) {
    // Keys are kept in first-seen order and each appears once. Lowercase keys, a key with a very
    // long number, and a key glued to a preceding letter are all rejected, so only ABC-12 and IJ-5
    // remain.
    EXPECT_EQ(keys("ABC-12 and ABC-12, abc-12, DEF-34567890, xGH-77, IJ-5"), (std::vector<std::string>{"ABC-12", "IJ-5"}));
    // Regex metacharacters and "C++" in the text produce no keys and must not break matching.
    EXPECT_EQ(keys("(a+)+$ \\E C++ sync"), std::vector<std::string>{});
    EXPECT_EQ(issueWords("hey there"), std::nullopt);
    // The expectation keeps each capitalised word once, in first-seen order, and leaves out the
    // greeting name and "Search".
    EXPECT_EQ(issueWords("Hi John, the Payment Page and Payment API and Search are down"), "Payment Page API");
}

TEST(GatheringContact, InsideNotes) {
    EXPECT_EQ(contact("답장 쓰고 Anna Kim's email 넣어줘"), ContactAsk::parse("Anna Kim's email"));
    // When the notes hold two contact phrases for one person, the expected result is the second,
    // the phone one, not the first.
    EXPECT_EQ(contact("김민수 주소 보내고 김민수 전화번호 알려줘"), ContactAsk::parse("김민수 전화번호"));
    EXPECT_EQ(contact("오늘 날씨 좋네"), std::nullopt);
}

// `names(app)` is dereferenced, so only app names that `AppAsks` knows may be passed.
std::string called(const char* app) { return AppAsks::names(app)->called(); }

TEST(GatheringWords, PageWords) {
    struct Row {
        const char* notes;
        const char* app;
        std::optional<std::string> words;
    };
    const Row rows[] = {
        {"노션에 있는 3분기 로드맵 문서 보고 답장", "notion", "3분기 로드맵"},
        {"in Notion Q3 roadmap and reply politely", "notion", "Q3 roadmap"},
        {"the Q3 roadmap in Notion", "notion", std::nullopt},
        {"팀 채널에 3분기 계획 노션에서 찾아서 공유", "notion", "3분기 계획"},
        {"confluence one two three four five six", "confluence", "one two three four"},
        {"노션", "notion", std::nullopt},
    };
    // The rows show that words must follow the app name (the English row with Notion at the end
    // yields nothing), that at most four words are kept (the confluence row), and that a bare app
    // name yields nothing.
    for (const Row& r : rows) EXPECT_EQ(pageWords(r.notes, called(r.app)), r.words) << r.notes;
    // A string that is not an app's called name gives no words.
    EXPECT_EQ(pageWords("notion roadmap", "not an app"), std::nullopt);
}

TEST(GatheringWords, PlaceWords) {
    struct Row {
        const char* notes;
        std::optional<PlaceWords> words;
    };
    const Row rows[] = {
        {"강남역 스타벅스 주소 보내줘", PlaceWords{"강남역 스타벅스", false}},
        {"스타벅스 전화번호", PlaceWords{"스타벅스", true}},
        {"내일 저녁 모임 장소 주소", std::nullopt},
        {"본사 3층 위치", PlaceWords{"본사", false}},
        {"민지 주소", std::nullopt},
        {"민지한테 Blue Bottle address 보내줘", PlaceWords{"Blue Bottle", false}},
        {"주소", std::nullopt},
    };
    // The phone flag is set by a phone word. A person's name ("민지") or a vague gathering place
    // gives nothing, and a floor such as "3층" is dropped from the place.
    for (const Row& r : rows) EXPECT_EQ(placeWords(r.notes), r.words) << r.notes;
}

TEST(GatheringWords, Zones) {
    struct Row {
        const char* text;
        std::optional<std::string> id;
    };
    // "뉴욕 출장" has a city but no time cue, so it yields nothing. "est" matches as a whole word but
    // "best" does not. In the PST row the named Singapore team wins.
    const Row rows[] = {
        {"뉴욕 시간으로 3시", "America/New_York"},
        {"뉴욕 출장", std::nullopt},
        {"3pm PST with the Singapore team", "Asia/Singapore"},
        {"est", "America/New_York"},
        {"best", std::nullopt},
        {"London time please", "Europe/London"},
        {"실리콘밸리 기준 10시", "America/Los_Angeles"},
    };
    for (const Row& r : rows) {
        const auto z = zone(r.text);
        // Only the id is compared here; the full `Zone` is checked below.
        EXPECT_EQ(z ? std::optional<std::string>(z->id) : std::nullopt, r.id) << r.text;
    }
    const auto ny = zone("뉴욕 시간으로 3시");
    ASSERT_TRUE(ny);
    // A `Zone` also carries the place's Korean and English names.
    EXPECT_EQ(*ny, (Zone{"America/New_York", "뉴욕", "New York"}));
}

TEST(GatheringWords, EveryZoneIsKnownToIcu) {
    // The list is pinned at 12, so adding a zone must update this count.
    ASSERT_EQ(zones().size(), 12u);
    for (const Zone& z : zones()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString canonical;
        UBool system = false;
        // ICU sets `system` only for IDs in its system zone database, so a misspelled or made-up
        // id fails even if ICU accepts its syntax.
        icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(z.id), canonical, system, status);
        EXPECT_TRUE(U_SUCCESS(status) && system) << z.id;
    }
}

TEST(GatheringWants, RawValues) {
    // Every want must survive a round trip through its raw string.
    for (const IssueWant w : {I::state, I::due, I::person}) EXPECT_EQ(fromIssueWantRaw(rawValue(w)), w);
    for (const EventWant w : {E::time, E::end, E::place, E::address, E::link}) EXPECT_EQ(fromEventWantRaw(rawValue(w)), w);
    EXPECT_EQ(rawValue(E::address), "address");
    // Unknown or empty raw strings give nullopt rather than a default want.
    EXPECT_EQ(fromEventWantRaw("when"), std::nullopt);
    EXPECT_EQ(fromIssueWantRaw(""), std::nullopt);
}

}  // namespace
}  // namespace velmoran
