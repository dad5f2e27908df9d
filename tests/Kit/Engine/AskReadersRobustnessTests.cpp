// Bad and awkward input for every reader of requests: nothing throws, nothing
// cuts a character in half, and a useless request reads as nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

const platform::Date now = platform::Date::fromUnix(1797382800.0);
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

std::string times(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // ZWJ family
const std::string accented = "e\xCC\x81";                                                              // e + combining acute

// Every reader of this family over one text; the text's results, joined, for
// the UTF-8 check.
std::string readAll(const std::string& text) {
    std::string out;
    auto add = [&](const std::optional<std::string>& s) {
        if (s) out += *s + "|";
    };
    if (auto t = JobPlan::translation(text)) out += t->text + "|" + t->language + "|";
    add(JobPlan::languageNamedIn(text));
    add(JobPlan::languageWantedBy(text));
    add(JobPlan::translationOfCopy(text));
    add(JobPlan::foreign(text, {"ko", "en"}));
    add(JobPlan::shortenAsked(text));
    if (auto s = JobPlan::styleAsked(text)) out += s->instructions + "|" + s->text + "|";
    (void)JobPlan::proofreads(text);
    (void)JobPlan::spokenToSomeone(text);
    add(JobPlan::replyAsked(text));
    (void)JobPlan::eventAsked(text);
    add(JobPlan::composeAsked(text, true));
    add(JobPlan::composeAsked(text, false));
    (void)JobPlan::briefed(text);
    (void)JobPlan::pieceFirst(text);
    add(Asking::whenFree(text));
    if (auto p = Asking::plain(text, now, seoul)) {
        out += p->text + "|";
        (void)Asking::events(*p);
        (void)Asking::freeTime(*p);
        (void)Terse::events(*p);
        (void)Terse::reminders(*p);
    }
    return out;
}

TEST(AskReadersRobustness, UselessRequestsReadAsNothing) {
    const std::vector<std::string> texts{
        "", "   ", "\n\r\n\r", "\t", times("ㅋ", 4000), times("a", 4000), times("가나다 ", 1000), "¤ ◷ ¤", "¤", "◷◷",
        times("¤", 80), times(family, 50), times(accented, 200), "\xFF\xFE broken \xC3",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_NO_THROW({
            const std::string out = readAll(text);
            EXPECT_TRUE(platform::isValidUtf8(out) || !platform::isValidUtf8(text));
        });
        EXPECT_FALSE(JobPlan::translation(text));
        EXPECT_FALSE(JobPlan::replyAsked(text));
        EXPECT_FALSE(JobPlan::composeAsked(text, true));
        EXPECT_FALSE(JobPlan::composeAsked(text, false));
        EXPECT_FALSE(Asking::whenFree(text));
    }
    // A request of markers alone is a plain question no calendar reader takes.
    const auto markers = Asking::plain("¤ ◷", now, seoul);
    ASSERT_TRUE(markers);
    EXPECT_FALSE(Asking::events(*markers));
    EXPECT_FALSE(Asking::freeTime(*markers));
    EXPECT_FALSE(Terse::reminders(*markers));
}

// "\r\n" and a lone "\r" are one line break each, like "\n".
TEST(AskReadersRobustness, EveryLineBreakCounts) {
    for (const char* br : {"\n", "\r\n", "\r"}) {
        const std::string two = std::string("are you free") + br + "tomorrow?";
        EXPECT_FALSE(Asking::whenFree(two)) << two;
        EXPECT_FALSE(Asking::plain(std::string("my agenda") + br + "tomorrow", now, seoul));
        const auto t = JobPlan::translation(std::string("translate to French") + br + "good morning" + br + "all");
        ASSERT_TRUE(t) << br;
        EXPECT_EQ(t->text, "good morning\nall");
    }
}

TEST(AskReadersRobustness, LongTextsKeepTheirAsk) {
    const std::string body = times("the quick brown fox jumps ", 160);  // 4,160 characters on one line
    const auto t = JobPlan::translation("translate to French: " + body);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->language, "fr");
    EXPECT_EQ(t->text, std::string(platform::trimWhitespace(body)));
    // An order at the end of a long Korean text is read from its last window.
    const std::string ko = times("오늘 회의는 오후 세시에 시작합니다 ", 120) + "영어로 번역해줘";
    const auto k = JobPlan::translation(ko);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->language, "en");
    EXPECT_EQ(JobPlan::shortenAsked("tl;dr: " + body), std::string(platform::trimWhitespace(body)));
}

// Windows of 70 characters never split a character: an emoji or an accented
// letter on the window's edge stays whole in the text handed back.
TEST(AskReadersRobustness, WindowsCutBetweenCharacters) {
    for (std::size_t pad = 40; pad < 56; ++pad) {
        const std::string ask = "translate to French: ";  // 21 characters
        for (const std::string& mark : {family, accented}) {
            const std::string text = ask + std::string(pad, 'x') + mark + mark + " and more";
            const auto t = JobPlan::translation(text);
            ASSERT_TRUE(t) << pad;
            EXPECT_TRUE(platform::isValidUtf8(t->text));
            EXPECT_EQ(t->text, std::string(pad, 'x') + mark + mark + " and more");
        }
    }
    // The order's window at the end starts on an emoji's edge.
    for (std::size_t pad = 50; pad < 66; ++pad) {
        const std::string text = family + family + std::string(pad, 'x') + "입니다 영어로 번역해줘";
        const auto t = JobPlan::translation(text);
        ASSERT_TRUE(t) << pad;
        EXPECT_EQ(t->text, family + family + std::string(pad, 'x') + "입니다");
    }
}

TEST(AskReadersRobustness, GatesAtTheirEdges) {
    // 300 characters for the how-to-say questions.
    const std::string ask = "how do you say hi in Korean";
    EXPECT_TRUE(JobPlan::translation(ask + std::string(300 - ask.size(), '?')));
    EXPECT_FALSE(JobPlan::translation(ask + std::string(301 - ask.size(), '?')));
    // 40 characters for the bare English reply ask.
    EXPECT_EQ(JobPlan::replyAsked("reply to this message." + std::string(18, '!')), std::nullopt);
    // 8 and 16 words and 30 characters belong to the planner; the Korean
    // bare send ask stops at 30 characters.
    EXPECT_EQ(JobPlan::replyAsked("답장 해줘"), "");
    // 120 characters for content before an unquoted reply ask.
    const std::string points = std::string(114, 'a');  // with " 답장 써줘": 120 characters
    EXPECT_EQ(JobPlan::replyAsked(points + " 답장 써줘"), points);
    EXPECT_EQ(JobPlan::replyAsked(points + "a 답장 써줘"), std::nullopt);
}

TEST(AskReadersRobustness, EveryPatternOfTheseReadersCompiles) {
    std::size_t checked = 0;
    for (const Find::Registered& p : Find::registered()) {
        const bool ours = p.file.find("Engine/JobPlan") != std::string::npos ||
                          p.file.find("Engine/Asking") != std::string::npos ||
                          p.file.find("Text/AskText") != std::string::npos ||
                          p.file.find("Engine/Terse") != std::string::npos;
        if (!ours) continue;
        ++checked;
        ASSERT_NE(Find::cached(p.text, p.exactly), nullptr) << p.file << ":" << p.line << " " << p.text;
    }
    EXPECT_GT(checked, 150u);
    const std::string names = "^(?:" + JobPlan::languageNames() + ")$";
    ASSERT_NE(Find::cached(names), nullptr);
    for (const char* name : {"english", "한국어", "español", "português", "튀르키예어", "French"}) {
        EXPECT_TRUE(Find::has(names, name)) << name;
    }
    EXPECT_FALSE(Find::has(names, "englishman"));
}

}  // namespace
}  // namespace velmoran
