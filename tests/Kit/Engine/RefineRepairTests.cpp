/*
 * Tests RefineRepair, which cleans a model's result against the RefineGiven request. plain strips
 * an echoed label and undoes bold, dashes, semicolons, added clock suffixes and repeated links,
 * unless the user's own text already had them. mend applies the repair for the kind, such as
 * bullet marking or the emoji step. longer drops made-up sentences, brings back lost ones and
 * keeps the result within 2.5 times the text's characters. formal and friendlier adjust register,
 * and the parts namespace exposes helpers such as stems, restates and capitals. The last test runs
 * odd inputs through mend, fuller and sentenceList.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/RefineRepair.hpp"

namespace velmoran {
namespace {

using Kind = Refinement::Kind;
using Stems = std::set<std::string>;
namespace parts = RefineRepair::parts;

// Sets text and whole to the same string and gives languages only the one code; tone defaults to
// yo.
RefineGiven given(Kind kind, std::string text, std::string language, KoreanTone tone = KoreanTone::yo) {
    RefineGiven g;
    g.kind = kind;
    g.text = text;
    g.whole = text;
    g.language = std::move(language);
    g.languages = {g.language};
    g.tone = tone;
    return g;
}

// Counts with platform::characterCount, so length bounds on Korean and emoji text are compared in
// the same unit as the repairs use.
std::size_t count(std::string_view text) { return platform::characterCount(text); }

// --- the shared clean-up --------------------------------------------------------------

struct PlainCase {
    // Used as the generated test name; text is the user's text, result the model output, expected
    // what plain must return.
    std::string name;
    std::string language;
    std::string text;
    std::string result;
    std::string expected;
};

class RefineRepairPlain : public testing::TestWithParam<PlainCase> {};

// Every plain case runs as Kind::again.
TEST_P(RefineRepairPlain, Cleans) {
    const PlainCase& c = GetParam();
    EXPECT_EQ(RefineRepair::plain(c.result, given(Kind::again, c.text, c.language)), c.expected);
}

// Most changes have an "OfTheText" twin in which the user's text already has the feature, so it is
// kept. A label is stripped only at the start, and a dash in Chinese stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefineRepairPlain,
    testing::Values(
        PlainCase{"labelLine", "en", "thx", "The message, friendlier:\nThanks so much!", "Thanks so much!"},
        PlainCase{"labelWithLanguage", "de", "danke", "The message, friendlier, in German:\nDanke!", "Danke!"},
        PlainCase{"koreanLabel", "ko", "고마워", "다정하게 고친 메시지(반말): 고마워!", "고마워!"},
        PlainCase{"labelInTheMiddle", "en", "ok", "Sure. The list: milk", "Sure. The list: milk"},
        PlainCase{"bold", "en", "call me", "**Important**: call me", "Important: call me"},
        PlainCase{"boldOfTheText", "en", "**call** me", "**Important**: call me", "**Important**: call me"},
        PlainCase{"dash", "en", "sure", "Sure — see you then", "Sure, see you then"},
        PlainCase{"dashOfTheText", "en", "sure — fine", "Sure — see you then", "Sure — see you then"},
        PlainCase{"dashInChinese", "zh", "好", "好 — 明天见", "好 — 明天见"},
        PlainCase{"semicolon", "en", "can't", "I can't; sorry", "I can't, sorry"},
        PlainCase{"semicolonOfTheText", "en", "can't; sorry", "I can't; sorry", "I can't; sorry"},
        PlainCase{"clockSuffix", "en", "See you at 3 tomorrow", "See you at 3 p.m. tomorrow", "See you at 3 tomorrow"},
        PlainCase{"clockSuffixWithMinutes", "en", "See you at 3 tomorrow", "See you at 3:00pm", "See you at 3"},
        PlainCase{"clockMinutesOfTheText", "en", "See you at 3:00 tomorrow", "See you at 3:00pm", "See you at 3:00"},
        PlainCase{"clockSuffixOfTheText", "en", "See you at 3pm", "See you at 3 p.m.", "See you at 3 p.m."},
        PlainCase{"repeatedLink", "en", "See https://a.example/x", "See https://a.example/x or https://a.example/x",
                  "See https://a.example/x or"}),
    [](const testing::TestParamInfo<PlainCase>& info) { return info.param.name; });

// The emoji is added back only when the text ended with it; one at the start is not restored.
TEST(RefineRepair, EmojiComesBackOnlyWhereItEndedTheText) {
    EXPECT_EQ(RefineRepair::mend("Thanks a lot!", given(Kind::friendlier, "Thanks 🙂", "en")), "Thanks a lot! 🙂");
    EXPECT_EQ(RefineRepair::mend("Thanks a lot!", given(Kind::friendlier, "🙂 thanks", "en")), "Thanks a lot!");
    // Formal and list results never get the emoji step.
    EXPECT_EQ(RefineRepair::mend("Thank you.", given(Kind::formal, "Thanks 🙂", "en")), "Thank you.");
    // For bullets, mend adds list marks and never adds the emoji.
    EXPECT_EQ(RefineRepair::mend("Milk\nEggs", given(Kind::bullets, "milk, eggs 🙂", "en")), "- Milk\n- Eggs");
}

TEST(RefineRepair, Bullets) {
    // Numbers like "1." or "2)" and "•" marks become "- " and blank lines are dropped. A line
    // already marked stays as it is, and whitespace-only input gives an empty string.
    EXPECT_EQ(RefineRepair::bullets("1. Milk\n\n2) Eggs\n• Bread"), "- Milk\n- Eggs\n- Bread");
    EXPECT_EQ(RefineRepair::bullets("- Milk"), "- Milk");
    EXPECT_EQ(RefineRepair::bullets("  \n\t\n"), "");
}

TEST(RefineRepair, SentenceList) {
    // At least two sentences are needed, otherwise nullopt. Closing stops are dropped, and the
    // ideographic stop also splits sentences.
    EXPECT_EQ(RefineRepair::sentenceList("Buy milk. Call mom."), "- Buy milk\n- Call mom");
    EXPECT_EQ(RefineRepair::sentenceList("Buy milk."), std::nullopt);
    EXPECT_EQ(RefineRepair::sentenceList(""), std::nullopt);
    EXPECT_EQ(RefineRepair::sentenceList("우유 사기。 엄마한테 전화。"), "- 우유 사기\n- 엄마한테 전화");
}

// When every sentence is an addition with its own words, the result stays as it was. Otherwise
// additions that restate nothing, like "Parking is free.", are dropped.
TEST(RefineRepair, Fuller) {
    const RefineGiven g = given(Kind::longer, "The workshop starts at 10. Bring lunch.", "en");
    // Every sentence an addition with words of its own: the cleaned result as it was.
    EXPECT_EQ(RefineRepair::fuller("Weather looks lovely. Parking is free.", g), "Weather looks lovely. Parking is free.");
    EXPECT_EQ(RefineRepair::fuller("The workshop really starts at 10. Parking is free. Please bring lunch along.", g),
              "The workshop really starts at 10. Please bring lunch along.");
}

// --- the longer repair --------------------------------------------------------------

TEST(RefineRepairLonger, Stems) {
    // "Meeting" is reduced to "meet" and short words such as "at" and "OK" vanish. Korean endings
    // are removed, and unspaced Japanese stays one whole stem.
    EXPECT_EQ(parts::stems("Meeting at 3pm, OK?"), (Stems{"meet", "3pm"}));
    EXPECT_EQ(parts::stems("내일 회의는"), (Stems{"내일", "회의"}));
    EXPECT_EQ(parts::stems("난 집"), Stems{});
    EXPECT_EQ(parts::stems("会議は五階"), Stems{"会議は五階"});
}

TEST(RefineRepairLonger, Restates) {
    const Stems three = parts::stems("meeting tomorrow morning");
    EXPECT_TRUE(parts::restates("meeting elsewhere lately", three));  // 1 of 3 shares: 0.9 rounds up to 1
    EXPECT_FALSE(parts::restates("!!!", three));
    const Stems ten = parts::stems("alpha bravo charlie delta echoes foxtrot golfer hotel india juliet");
    // Two shared stems out of ten fail and three pass, which matches three tenths rounded up, as
    // in the 0.9 case above.
    EXPECT_FALSE(parts::restates("alpha bravo kilo lima mike novem oscar papa quebec romeo", ten));
    EXPECT_TRUE(parts::restates("alpha bravo charlie lima mike novem oscar papa quebec romeo", ten));
    EXPECT_TRUE(parts::restates("会議は五階です", parts::stems("会議は五階")));
}

// Promises and apologies the text never made are removed, while the sentence that restates the
// text stays.
TEST(RefineRepairLonger, MadeUpPromisesAndApologiesGo) {
    const RefineGiven g = given(Kind::longer, "The meeting moved to room 5.", "en");
    const std::string r = RefineRepair::longer(
        "Just so you know, the meeting has moved to room 5. I'll always be there for you. Sorry for the trouble.", g);
    EXPECT_EQ(r.find("always"), std::string::npos);
    EXPECT_EQ(r.find("Sorry for the trouble"), std::string::npos);
    EXPECT_NE(r.find("room 5"), std::string::npos);
}

// A sentence of the text that no result sentence restates is appended at the end.
TEST(RefineRepairLonger, LostSentenceComesBack) {
    const RefineGiven g = given(Kind::longer, "The workshop starts at 10. We'll bring lunch.", "en");
    EXPECT_EQ(RefineRepair::longer("Hi everyone, the workshop is going to start at 10 sharp.", g),
              "Hi everyone, the workshop is going to start at 10 sharp. We'll bring lunch.");
}

// One added line of gratitude is kept and the second is dropped.
TEST(RefineRepairLonger, RepeatedThanksGoes) {
    const RefineGiven g = given(Kind::longer, "Thanks for dinner last night, it was lovely.", "en");
    EXPECT_EQ(RefineRepair::longer(
                  "Thanks for dinner last night, it was lovely and fun. I'm really grateful. Much appreciated, truly.", g),
              "Thanks for dinner last night, it was lovely and fun. I'm really grateful.");
}

// Trimming brings the result within 2.5 times the text's characters (integer division), and the
// day and the number survive.
TEST(RefineRepairLonger, TrimsButKeepsNumbersAndDays) {
    const RefineGiven g = given(Kind::longer, "See you on Friday at 6.", "en");
    const std::string r = RefineRepair::longer(
        "See you on Friday at 6, as planned. It will be a lovely evening with the whole team together. Looking "
        "forward to catching up with everybody over a long dinner. Have a wonderful week until then.",
        g);
    EXPECT_LE(count(r), count(g.text) * 5 / 2) << r;
    EXPECT_NE(r.find("Friday"), std::string::npos);
    EXPECT_NE(r.find('6'), std::string::npos);
}

// When trimming cannot reach the bound, the result falls back to starting with the user's text.
TEST(RefineRepairLonger, FarTooLongFallsBackToTheText) {
    // Every sentence restates something new of the text, so nothing can be trimmed.
    const RefineGiven g = given(Kind::longer, "Call Anna about the budget and the venue on Monday.", "en");
    const std::string r = RefineRepair::longer(
        "Please do call Anna, she is waiting. Ask her about things in detail. The budget is quite tight. The venue "
        "needs booking. Monday works best.",
        g);
    EXPECT_TRUE(r.starts_with("Call Anna about the budget and the venue on Monday.")) << r;
    EXPECT_LE(count(r), count(g.text) * 5 / 2);
}

// The third argument is passed as 3.0 or 1.3. The result gains at most two lines after the cleaned
// input, and a full stop closes it first.
TEST(RefineRepairLonger, ExtendedAddsAtMostTwoLines) {
    const RefineGiven g = given(Kind::longer, "Can you send me the file?", "en");
    const std::string r = RefineRepair::extended("Send me the file", g, 3.0);
    EXPECT_TRUE(r.starts_with("Send me the file.")) << r;
    EXPECT_GT(count(r), count("Send me the file"));
    EXPECT_LE(count(r), count(g.text) * 5 / 2);
    // Already closed with a mark, a laugh or a link: no full stop is added.
    EXPECT_TRUE(RefineRepair::extended("Send me the file ㅋ", g, 1.3).starts_with("Send me the file ㅋ "));
    EXPECT_TRUE(RefineRepair::extended("Get it at https://x.example/f", g, 3.0).starts_with("Get it at https://x.example/f "));
    // Japanese lines follow without a space.
    const RefineGiven ja = given(Kind::longer, "資料を送ってください。", "ja");
    const std::string jr = RefineRepair::extended("資料を送ってください。", ja, 1.3);
    EXPECT_TRUE(jr.starts_with("資料を送ってください。")) << jr;
    EXPECT_EQ(jr.find("。 "), std::string::npos) << jr;
}

// With courtesy off, the wordy addition goes but the short "Ok!" stays; both Chinese sentences are
// kept.
TEST(RefineRepairLonger, KeptWithoutCourtesyDropsWordyAdditions) {
    const RefineGiven g = given(Kind::longer, "The workshop starts at 10.", "en");
    const auto list = RefineRepair::kept(Sentences::split("The workshop starts at 10 sharp. Parking is free. Ok!"), g,
                                         false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "The workshop starts at 10 sharp.");
    EXPECT_EQ(list[1].text, "Ok!");
    const RefineGiven zh = given(Kind::longer, "会议十点开始。", "zh");
    EXPECT_EQ(RefineRepair::kept(Sentences::split("会议十点开始。停车免费。"), zh, false).size(), 2u);
}

// --- register repairs --------------------------------------------------------------

struct RegisterCase {
    // kind chooses between formal and friendlier in the parameterised test.
    std::string name;
    Kind kind;
    std::string language;
    KoreanTone tone;
    std::string text;
    std::string result;
    std::string expected;
};

class RefineRepairRegister : public testing::TestWithParam<RegisterCase> {};

TEST_P(RefineRepairRegister, Repairs) {
    const RegisterCase& c = GetParam();
    const RefineGiven g = given(c.kind, c.text, c.language, c.tone);
    // Every case that is not formal is sent to friendlier.
    const std::string r = c.kind == Kind::formal ? RefineRepair::formal(c.result, g) : RefineRepair::friendlier(c.result, g);
    EXPECT_EQ(r, c.expected);
}

// formal turns Hey into Hello, expands contractions, capitalizes a lone i and closes with a single
// full stop. It keeps a real ellipsis and drops emoji even when the text had them. friendlier adds
// warmth only when the result matches the text and is not grief.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefineRepairRegister,
    testing::Values(
        RegisterCase{"formalHey", Kind::formal, "en", KoreanTone::yo, "hey", "Hey Team, can't make it!!",
                     "Hello Team, cannot make it."},
        RegisterCase{"formalHeyComma", Kind::formal, "en", KoreanTone::yo, "hey", "hey, how are you?",
                     "Hello, how are you?"},
        RegisterCase{"formalExpansions", Kind::formal, "en", KoreanTone::yo, "x", "It's been great and it's done",
                     "It has been great and it is done"},
        RegisterCase{"formalWould", Kind::formal, "en", KoreanTone::yo, "x", "I'd like that", "I would like that"},
        RegisterCase{"formalLowerI", Kind::formal, "en", KoreanTone::yo, "x", "i will call", "I will call"},
        RegisterCase{"formalDoubleStop", Kind::formal, "en", KoreanTone::yo, "x", "Wait.. ok", "Wait. Ok"},
        RegisterCase{"formalEllipsis", Kind::formal, "en", KoreanTone::yo, "x", "Wait...", "Wait..."},
        RegisterCase{"formalSpanish", Kind::formal, "es", KoreanTone::yo, "x", "¡Gracias!!", "Gracias."},
        RegisterCase{"formalEmojiEverywhere", Kind::formal, "de", KoreanTone::yo, "Danke 😊", "Danke 😊", "Danke"},
        RegisterCase{"formalKorean", Kind::formal, "ko", KoreanTone::yo, "x", "고마워요 ㅋㅋ!", "고맙습니다."},
        RegisterCase{"friendlierSorrySame", Kind::friendlier, "en", KoreanTone::yo, "I am sorry to hear that.",
                     "I am sorry to hear that.", "I am so sorry to hear that."},
        RegisterCase{"friendlierSorryOpening", Kind::friendlier, "en", KoreanTone::yo, "Sorry, I can't come.",
                     "Sorry, I can't come.", "So sorry, I can't come."},
        RegisterCase{"friendlierReworded", Kind::friendlier, "en", KoreanTone::yo, "Sorry, I can't come.",
                     "Sorry, I won't make it.", "Sorry, I won't make it."},
        RegisterCase{"friendlierStatement", Kind::friendlier, "en", KoreanTone::yo, "See you at 5.", "See you at 5.",
                     "See you at 5!"},
        RegisterCase{"friendlierQuestion", Kind::friendlier, "en", KoreanTone::yo, "Can you send it?",
                     "Can you send it?", "Can you send it? Thanks!"},
        RegisterCase{"friendlierContracts", Kind::friendlier, "en", KoreanTone::yo, "I will not attend.",
                     "I will not be there, it is a pity.", "I won't be there, it's a pity."},
        RegisterCase{"friendlierGerman", Kind::friendlier, "de", KoreanTone::yo, "Morgen geht nicht.",
                     "Morgen klappt es leider nicht 😊", "Morgen klappt es leider nicht"},
        RegisterCase{"friendlierKoreanSorry", Kind::friendlier, "ko", KoreanTone::yo, "늦어서 죄송해요.",
                     "늦어서 죄송해요.", "늦어서 죄송해요 ㅠㅠ"},
        RegisterCase{"friendlierKoreanSorryCried", Kind::friendlier, "ko", KoreanTone::yo, "늦어서 죄송해요 ㅠ",
                     "늦어서 죄송해요 ㅠ", "늦어서 죄송해요 ㅠ"},
        RegisterCase{"friendlierKoreanQuestion", Kind::friendlier, "ko", KoreanTone::yo, "내일 시간 괜찮아요?",
                     "내일 시간 괜찮아요?", "내일 시간 괜찮아요~?"},
        RegisterCase{"friendlierJapanese", Kind::friendlier, "ja", KoreanTone::yo, "ありがとうございます。",
                     "ありがとうございます。", "ありがとうございます！"},
        RegisterCase{"friendlierGrief", Kind::friendlier, "en", KoreanTone::yo, "I'm sorry for your loss.",
                     "I'm sorry for your loss.", "I'm sorry for your loss."}),
    [](const testing::TestParamInfo<RegisterCase>& info) { return info.param.name; });

TEST(RefineRepairRegister, Capitals) {
    // Capitalizes after a sentence stop and after a newline, but not a letter behind an opening
    // quote; empty input stays empty.
    EXPECT_EQ(parts::capitals("hello. world\nnew line"), "Hello. World\nNew line");
    EXPECT_EQ(parts::capitals("\"quoted start"), "\"quoted start");
    EXPECT_EQ(parts::capitals(""), "");
}

// --- bad input --------------------------------------------------------------------------

TEST(RefineRepairInput, NothingCrashesAndLongerStaysBounded) {
    std::string laughs;
    for (int i = 0; i < 4000; ++i) laughs += "ㅋ";
    std::string draft;
    // Builds 100 numbered sentences; the answer below repeats each number twice across 200
    // sentences.
    for (int i = 0; i < 100; ++i) draft += "Please send the report " + std::to_string(i) + ". ";
    std::string answer;
    for (int i = 0; i < 200; ++i) answer += "I would kindly ask you to send the report " + std::to_string(i / 2) + ". ";
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"", ""}, {laughs, laughs}, {"!!! ???", "..."}, {"내일 가", "내일 가"}, {draft, answer},
        {"See `ls -la` at https://Example.com/Anna", "See https://Example.com/Anna and https://Example.com/Anna"}};
    for (const auto& [text, result] : inputs) {
        // Measured in bytes, this is true for the laughs and the draft texts; for those only two
        // kinds and two languages run.
        const bool longInput = text.size() > 1000;
        const std::vector<Kind> kinds = longInput ? std::vector<Kind>{Kind::longer, Kind::friendlier}
                                                  : std::vector<Kind>(RefinementKinds::allCases.begin(),
                                                                      RefinementKinds::allCases.end());
        const std::vector<std::string> languages =
            longInput ? std::vector<std::string>{"ko", "en"} : std::vector<std::string>{"ko", "en", "ja", ""};
        for (const Kind kind : kinds) {
            for (const std::string& language : languages) {
                const RefineGiven g = given(kind, text, language, KoreanTone::casual);
                const std::string mended = RefineRepair::mend(result, g);
                // The length bound applies only to longer with non-empty text, with one extra
                // character allowed.
                if (kind == Kind::longer && !text.empty()) {
                    EXPECT_LE(static_cast<double>(count(mended)), 2.5 * static_cast<double>(count(text)) + 1);
                }
                (void)RefineRepair::fuller(result, g);
                (void)RefineRepair::sentenceList(result);
            }
        }
    }
}

}  // namespace
}  // namespace velmoran
