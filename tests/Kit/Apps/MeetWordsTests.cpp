// The readers of meeting-link and scheduling requests.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/CalendlyWords.hpp"
#include "VelmoranKit/Apps/MeetWords.hpp"
#include "VelmoranKit/Apps/MeetingWords.hpp"

namespace velmoran {

namespace MeetWords {
// Prints which request a MeetWords::Read holds, plus its named flag, in googletest failures. It is
// defined in the MeetWords namespace so that argument-dependent lookup finds it.
void PrintTo(const Read& read, std::ostream* out) {
    *out << "{";
    // The if constexpr chain prints fields only for the alternatives it lists; any other
    // alternative prints just the braces and the named flag.
    std::visit(
        [&](const auto& ask) {
            using T = std::decay_t<decltype(ask)>;
            if constexpr (std::is_same_v<T, Next>) *out << "next meetOnly " << ask.meetOnly;
            if constexpr (std::is_same_v<T, Day>) *out << "day '" << ask.day << "' meetOnly " << ask.meetOnly;
            if constexpr (std::is_same_v<T, Meeting>) *out << "meeting '" << ask.name << "'";
            if constexpr (std::is_same_v<T, Records>) *out << "records '" << ask.name << "'";
        },
        read.ask);
    *out << " | named " << read.named << "}";
}
}  // namespace MeetWords

namespace CalendlyWords {
// The same printer for CalendlyWords::Read, which names each of its five alternatives, with the
// text or span where one is held.
void PrintTo(const Read& read, std::ostream* out) {
    *out << "{";
    std::visit(
        [&](const auto& ask) {
            using T = std::decay_t<decltype(ask)>;
            if constexpr (std::is_same_v<T, Page>) *out << "page";
            if constexpr (std::is_same_v<T, Kinds>) *out << "kinds";
            if constexpr (std::is_same_v<T, Next>) *out << "next";
            if constexpr (std::is_same_v<T, Kind>) *out << "kind '" << ask.text << "'";
            if constexpr (std::is_same_v<T, Booked>) *out << "booked '" << ask.span << "'";
        },
        read.ask);
    *out << " | named " << read.named << "}";
}
}  // namespace CalendlyWords

namespace {

// plain lowercases and trims, and turns spelled durations into minutes: "half an hour" gives 30,
// "an hour" gives 60 and "45-minute" gives "45 min". It also expands "tmrw", drops the possessive
// after a curly apostrophe, drops exclamation marks and the tilde, and squeezes spaces. A comma
// and a question mark stay.
TEST(MeetingWordsPlain, SpellingsUnified) {
    EXPECT_EQ(MeetingWords::plain("  Half an hour, TMRW!! "), "30 min, tomorrow");
    EXPECT_EQ(MeetingWords::plain("Today\u2019s  45-minute call"), "today 45 min call");
    EXPECT_EQ(MeetingWords::plain("an hour  sync~"), "60 min sync");
    EXPECT_EQ(MeetingWords::plain("15-min chat?"), "15 min chat?");
    // taken returns the first entry that is present, nonempty and not "all", or nothing when no
    // entry qualifies.
    EXPECT_EQ(MeetingWords::taken({std::string("all"), std::nullopt, std::string(""), std::string("x")}), "x");
    EXPECT_EQ(MeetingWords::taken({std::string("all"), std::nullopt}), std::nullopt);
}

// named is true when the meeting service itself is named, in English, Korean or Japanese. Next
// asks for one link, Day for all of a day's links, Meeting for one named meeting, and Records for
// its recording or transcript. A trailing "?", a request phrased as a question, another service, a
// line feed, "next" or "lunch" as the name, and a 77-character name all give nothing. A
// 40-character name and regex characters are kept as they are.
TEST(MeetWordsRead, GroupsInOrder) {
    using namespace MeetWords;
    struct Case {
        std::string text;
        std::optional<Read> want;
    };
    const std::vector<Case> cases{
        {"meet link", Read{Next{true}, true}},
        {"google meet", Read{Next{true}, true}},
        {"what's my next meet link", Read{Next{true}, true}},
        {"what's my next meet link?", std::nullopt},
        {"미트 링크 알려줘", Read{Next{true}, true}},
        {"次のミートのリンクを教えて", Read{Next{true}, true}},
        {"next meeting link", Read{Next{false}, false}},
        {"link for my next call", Read{Next{false}, false}},
        {"다음 회의 링크", Read{Next{false}, false}},
        {"tmrw's meet links", Read{Day{"tomorrow", true}, true}},
        {"오늘 미트 링크 보내줘", Read{Day{"오늘", true}, true}},
        {"今日のミートのリンク", Read{Day{"今日", true}, true}},
        {"meeting links", Read{Day{"", false}, false}},
        {"links for friday's meetings", Read{Day{"friday", false}, false}},
        {"내일 회의 링크들", Read{Day{"내일", false}, false}},
        {"transcript of the weekly sync", Read{Records{"weekly sync"}, false}},
        {"weekly sync meet recording", Read{Records{"weekly sync"}, true}},
        {"주간회의 녹화본 찾아줘", Read{Records{"주간회의"}, false}},
        {"meet link for standup", Read{Meeting{"standup"}, true}},
        {"design review meet link", Read{Meeting{"design review"}, true}},
        {"meet link for next", std::nullopt},
        {"link for the design review", Read{Meeting{"design review"}, false}},
        {"standup 링크", Read{Meeting{"standup"}, false}},
        {"link for lunch", std::nullopt},
        {"standup zoom link", std::nullopt},
        {"can you send me the meet link", std::nullopt},
        {"did they send the meet link", std::nullopt},
        {"meet\nlink", std::nullopt},
        {"meet link for " + std::string(40, 'x'), Read{Meeting{std::string(40, 'x')}, true}},
        {"meet link for " + std::string(77, 'x'), std::nullopt},
        {"meet link for (a+)+$ sync", Read{Meeting{"(a+)+$ sync"}, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(MeetWords::read(c.text), c.want) << c.text;
}

// made yields the lowercased name for a new link, an empty string when no name is given, and
// nothing for a plain link ask or a question. bare strips the article, the service words and
// "link" from a meeting name.
TEST(MeetWordsMade, NameOfTheNewLink) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases{
        {"make a meet link for the retro", "the retro"},
        {"new meet link", ""},
        {"create a quick google meet called Design Sync", "design sync"},
        {"미트 링크 만들어줘", ""},
        {"회의용 미트 링크 만들어 줘", "회의"},
        {"새 미트 링크", ""},
        {"ミートのリンクを作成して", ""},
        {"定例のミートを作って", "定例"},
        {"meet link", std::nullopt},
        {"can you make a meet link", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MeetWords::made(c.text), c.want) << c.text;
    EXPECT_EQ(MeetWords::bare("the weekly sync meet link"), "weekly sync");
    EXPECT_EQ(MeetWords::bare("구글 미트 주간회의 링크"), "주간회의");
}

// named is true when the booking service is named in any of the three languages. "half an hour"
// gives Kind "30 min", matching what plain makes of it. A question that does not name the service,
// overlong text, a line feed, and a statement that asks for nothing all give nothing.
TEST(CalendlyWordsRead, RulesInOrder) {
    using namespace CalendlyWords;
    struct Case {
        std::string text;
        std::optional<Read> want;
    };
    const std::vector<Case> cases{
        {"calendly", Read{Page{}, true}},
        {"calendly booking link", Read{Page{}, true}},
        {"send my booking link", Read{Page{}, false}},
        {"a link to book a call", Read{Page{}, false}},
        {"30 min calendly link", Read{Kind{"30 min"}, true}},
        {"calendly 30 min", Read{Kind{"30 min"}, true}},
        {"30 min link", Read{Kind{"30 min"}, false}},
        {"half an hour calendly link", Read{Kind{"30 min"}, true}},
        {"30분 링크", Read{Kind{"30분"}, false}},
        {"캘린들리 링크", Read{Page{}, true}},
        {"예약 링크", Read{Page{}, false}},
        {"30分のリンク", Read{Kind{"30分"}, false}},
        {"カレンドリーのリンクを教えて", Read{Page{}, true}},
        {"予約用のリンク", Read{Page{}, false}},
        {"show my event types", Read{Kinds{}, false}},
        {"이벤트 종류", Read{Kinds{}, false}},
        {"who booked me next", Read{Next{}, false}},
        {"my next calendly booking", Read{Next{}, true}},
        {"다음 예약자는", Read{Next{}, false}},
        {"次の予約は誰ですか", Read{Next{}, false}},
        {"bookings for tomorrow", Read{Booked{"tomorrow"}, false}},
        {"upcoming bookings", Read{Booked{""}, false}},
        {"이번 주 캘린들리 예약", Read{Booked{"이번 주"}, true}},
        {"캘린들리 예약 목록", Read{Booked{""}, true}},
        {"calendly link for intro call", Read{Kind{"intro call"}, true}},
        {"intro calendly link", Read{Kind{"intro"}, true}},
        {"캘린들리 커피챗 링크", Read{Kind{"커피챗"}, true}},
        {"did anyone book my calendly", std::nullopt},
        {"what did they book", std::nullopt},
        {"booking link?", std::nullopt},
        // A question naming the service passes the guard, but no rule reads a "?".
        {"calendly link?", std::nullopt},
        {std::string(79, 'x') + " calendly link", std::nullopt},
        {"calendly\nlink", std::nullopt},
        {"calendly is down", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CalendlyWords::read(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace velmoran
