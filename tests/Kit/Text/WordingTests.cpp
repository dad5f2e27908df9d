#include "VelmoranKit/Engine/Wording.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

const platform::Calendar wordingSeoul{"gregorian", "Asia/Seoul", "ko_KR"};

// Three in the afternoon, Seoul time, of the given day.
Wording::Dating dating(int month, int day, bool plain = false) {
    const platform::CalendarMath math(wordingSeoul);
    return {math.date(2026, month, day).value().adding(15 * 3600), wordingSeoul, plain};
}

const std::vector<std::string> korean = {"ko-KR", "en-US"};

struct WordingCase {
    const char* text;
    const char* to;
    std::optional<Wording::Dating> dated;
    const char* expected;
};

TEST(Wording, ReadiesKoreanRequests) {
    const WordingCase cases[] = {
        // Into Korean: no relative days, but clocks and half hours.
        {"오전 12시에 보자", "ko", std::nullopt, "0:00에 보자"},
        {"3시 반에 보자", "ko", std::nullopt, "3시 30분에 보자"},
        {"모레 3시 반에 보자", "ko", std::nullopt, "모레 3시 30분에 보자"},
        {"담주 월욜에 보자", "ko", std::nullopt, "다음 주 월요일에 보자"},
        {"3쪽부터 읽어", "ko", std::nullopt, "3페이지부터 읽어"},
        {"마늘 3쪽 넣어", "ko", std::nullopt, "마늘 3쪽 넣어"},
        {"귤 2쪽 먹어", "ko", std::nullopt, "귤 2쪽 먹어"},
        // 낼 only before a plan, a time or a particle; never inside a word.
        {"낼 3시에 보자", "ko-KR", std::nullopt, "내일 3시에 보자"},
        {"이거 보낼 거야", "ko", std::nullopt, "이거 보낼 거야"},
        // Relative days in the target's words.
        {"낼모레 보자", "en", std::nullopt, "the day after tomorrow 보자"},
        {"다다음 주 월요일에 봐", "en-US", std::nullopt, "the week after next 월요일에 봐"},
        {"그글피랑 글피", "en", std::nullopt, "four days from now랑 three days from now"},
        {"그저께 봤어", "ja", std::nullopt, "一昨日 봤어"},
        {"모레 봐", "ru", std::nullopt, "모레 봐"},
        // Dated: the week after next counts from its Monday.
        {"다다음 주 월요일에 봐", "en", dating(4, 1), "April 13에 봐"},
        {"다다음 주 월요일에 봐", "en", dating(4, 5), "April 13에 봐"},
        {"다다음 주 수요일에 봐", "en", dating(4, 1), "April 15에 봐"},
        {"모레 봐", "ru", dating(4, 1), "3 апреля 봐"},
        {"그끄저께 봤어", "ru", dating(4, 1), "29 марта 봤어"},
        // Plain: the week words stay, the days are dated in the source's locale.
        {"다다음 주랑 모레", "en", dating(4, 1, true), "다다음 주랑 4월 3일"},
        // Midnight and noon for English.
        {"밤 12시 반에 자정에", "en", std::nullopt, "12:30 AM에 midnight에"},
        {"점심 12시에", "fr", std::nullopt, "12:00에"},
    };
    for (const WordingCase& c : cases) {
        const Wording w = Wording::ready(c.text, c.to, korean, c.dated);
        EXPECT_EQ(w.text, c.expected) << c.text << " -> " << c.to;
        if (std::string_view(c.to).starts_with("ko") || std::string_view(c.to) == "ru") {
            EXPECT_TRUE(w.put.empty()) << c.text;
        }
    }
}

TEST(Wording, ReadyCollectsRomanisedNames) {
    const Wording w = Wording::ready("강남역에서 만나요", "en", korean);
    EXPECT_FALSE(w.put.empty());
    EXPECT_EQ(w.text.find("강남"), std::string::npos) << w.text;
    EXPECT_TRUE(Wording::ready("강남역에서 만나요", "ko", korean).put.empty());
}

TEST(Wording, ReadiesOtherSources) {
    const std::vector<std::string> vietnamese = {"vi"};
    EXPECT_EQ(Wording::ready("Đợi mình 5p nhé, mình đang đi", "en", vietnamese).text,
              "Đợi mình 5 phút nhé, mình đang đi");
    EXPECT_EQ(Wording::ready("Hẹn gặp lúc 10:5p nhé, mình đang đi", "en", vietnamese).text,
              "Hẹn gặp lúc 10:5p nhé, mình đang đi");
    EXPECT_EQ(Wording::ready("Mình cần 15px nữa nhé, bạn ơi", "en", vietnamese).text,
              "Mình cần 15px nữa nhé, bạn ơi");
    const std::vector<std::string> english = {"en-US"};
    EXPECT_EQ(Wording::ready("Let's meet the day after tomorrow at the station", "de", english).text,
              "Let's meet übermorgen at the station");
    EXPECT_EQ(Wording::ready("Let's meet the day after tomorrow at the station", "en", english).text,
              "Let's meet the day after tomorrow at the station");
}

TEST(Wording, Clocks) {
    struct Case {
        const char* text;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {"밤 12시 반", "en", "12:30 AM"},
        {"밤 12시 반", "ja", "0:30"},
        {"점심 12시", "en", "12 PM"},
        {"점심 12시", "de", "12:00"},
        {"오후 12시 5분", "en", "12:05 PM"},
        {"새벽 12시", "en", "12 AM"},
        {"밤 12시간 동안", "en", "밤 12시간 동안"},
        {"자정에 정오까지", "en", "midnight에 noon까지"},
        {"자정에", "ja", "자정에"},
        {"자정", "en", "자정"},
        {"오전 12시, 오후 12시", "fr", "0:00, 12:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wording::clocks(c.text, c.to), c.expected) << c.text;
}

TEST(Wording, Halfless) {
    struct Case {
        const char* result;
        std::vector<std::string> sources;
        const char* expected;
    };
    const Case cases[] = {
        {"오후 3시에 뵙겠습니다", {"3시에 보자고 해줘"}, "3시에 뵙겠습니다"},
        {"오후 3시에 뵙겠습니다", {"낮에 3시쯤 보자"}, "오후 3시에 뵙겠습니다"},
        {"오후 3시에 뵙겠습니다", {"내일 보자"}, "오후 3시에 뵙겠습니다"},
        {"오후 3시, 저녁 7시", {"3시", "저녁 7시"}, "3시, 저녁 7시"},
        {"오후 3시와 오후 3시", {"3시"}, "3시와 3시"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wording::halfless(c.result, c.sources), c.expected) << c.result;
}

TEST(Wording, Addressed) {
    struct Case {
        const char* result;
        const char* request;
        const char* expected;
    };
    const Case cases[] = {
        {"언제 오시는지 물어봐 주세요.", "택배", "언제 오시는지 여쭤봅니다."},
        {"괜찮을지 좀 여쭤봐주세요", "x", "괜찮을지 여쭤봅니다."},
        {"안녕하세요, 윗집 302호입니다.", "윗집에 소음 좀 줄여 달라고 써줘", "안녕하세요, 아랫집입니다."},
        {"안녕하세요, 아랫집이에요.", "아랫집 사람한테 물 샌다고 말해줘", "안녕하세요, 윗집이에요."},
        {"안녕하세요, 옆집 201호입니다.", "옆집에 택배 왔다고 알려줘", "안녕하세요, 옆집입니다."},
        {"안녕하세요, 윗집 302호입니다.", "소음 좀 줄여 달라고 써줘", "안녕하세요, 윗집 302호입니다."},
    };
    for (const Case& c : cases) EXPECT_EQ(Wording::addressed(c.result, c.request), c.expected) << c.result;
}

TEST(Wording, Keeping) {
    struct Case {
        const char* result;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"Press 123 to confirm.", "확인하려면 123# 누르세요", "Press 123# to confirm."},
        {"Press #123 to confirm.", "확인하려면 123# 누르세요", "Press 123# to confirm."},
        // Another number holding the code's digits is left alone.
        {"Call 0123 or press 123.", "확인하려면 123# 누르세요", "Call 0123 or press 123#."},
        // Only the text of the first match goes back, as it was cased.
        {"Order 12AB, not 12ab.", "주문번호 #12ab", "Order #12ab, not 12ab."},
        {"Your order is ready.", "주문번호 #1234A", "Your order is ready. (#1234A)"},
        {"Your order is ready.", "주문번호 #1234A 확인", "Your order is ready."},
        {"See the page.", "페이지 https://example.com/a 참고", "See the page. https://example.com/a"},
        {"See the page.\nThanks", "페이지 https://example.com/a 참고", "See the page.\nThanks\nhttps://example.com/a"},
        {"See both.", "https://a.example/x https://b.example/y", "See both."},
        {"See it.", "https://a.example/x 그리고 https://a.example/x", "See it. https://a.example/x"},
        {"Thank you", "고마워요 🙏", "Thank you 🙏"},
        {"Thank you", "🙏 고마워요", "Thank you"},
        {"Thank you 🙏", "고마워요 🙏", "Thank you 🙏"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wording::keeping(c.result, c.source), c.expected) << c.result;
}

TEST(Wording, Commit) {
    struct Case {
        const char* result;
        const char* draft;
        const char* expected;
    };
    const Case cases[] = {
        {"Fix(ui)!: Fixed the crash", "crash", "fix(ui)!: the crash"},
        {"login page", "로그인 페이지 추가", "feat: login page"},
        {"feat: login page", "로그인 버그 고침", "fix: login page"},
        {"chore: bump", "update deps", "chore: bump"},
        {"style: format", "고침", "style: format"},
        {"type: update readme", "", "docs: update readme"},
        {"Rename the helper", "", "refactor: Rename the helper"},
        {"cover the parser with tests", "", "test: cover the parser with tests"},
        {"bump version", "", "chore: bump version"},
        {"fix: fixes: crash on launch", "", "fix: crash on launch"},
        {"feat(api): add list\n\nbody line", "", "feat(api): add list\n\nbody line"},
        {"  wording  \nbody", "버그", "fix: wording\nbody"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13", "추가", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wording::commit(c.result, c.draft), c.expected) << c.result;
}

TEST(Wording, TablesKeepEveryLanguage) {
    EXPECT_EQ(Wording::said().size(), 10u);
    EXPECT_EQ(Wording::days().size(), 15u);
}

TEST(Wording, BadInputStaysWhole) {
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "낼 3시 반에 오후 12시 모레 #12" + std::to_string(i) + "# 🙏 ";
    const std::string broken = "\xff 낼 3시\xc3";
    for (const std::string& text : {big, broken, std::string()}) {
        EXPECT_EQ(Wording::ready(text, "en", korean, dating(4, 1)).text.empty(), text.empty());
        // What the source itself holds is never taken out or put back twice.
        EXPECT_EQ(Wording::halfless(text, {text}), text);
        EXPECT_EQ(Wording::addressed(text, text), text);
        EXPECT_NO_THROW(Wording::keeping("", text));
        EXPECT_NO_THROW(Wording::commit(text, text));
    }
    EXPECT_EQ(Wording::keeping(big, big), big);
    EXPECT_EQ(Wording::commit("", ""), "");
    EXPECT_EQ(Wording::commit(" \n ", "fix the crash"), " \n ");
    // Broken bytes may come back repaired, but the words around them stay.
    EXPECT_NE(Wording::keeping(broken, broken).find(" 낼 3시"), std::string::npos);
}

}  // namespace
}  // namespace velmoran
