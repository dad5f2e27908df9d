// Sentences, message aims and Korean tone.
#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/MessageAim.hpp"
#include "VelmoranKit/Engine/Sentences.hpp"

namespace velmoran {
namespace {

using Sentences::Sentence;

// One split expectation: the input, and the exact Sentence list split must return. Each Sentence
// pairs its text with the gap that followed it.
struct SplitCase {
    const char* text;
    std::vector<Sentence> sentences;
};

TEST(Sentences, SplitKeepsTheGaps) {
    // The cases expect no sentences for blank input. Dr., 3.5 and p.m. do not end a sentence.
    // Punctuation after an emoji goes into the gap. CJK stops end a sentence with an empty gap.
    const SplitCase cases[] = {
        {"", {}},
        {"  \n \n", {}},
        {"Hello. How are you?", {{"Hello.", " "}, {"How are you?", ""}}},
        {"Line one\nLine two", {{"Line one", "\n"}, {"Line two", ""}}},
        {"Thanks! 😊. See you", {{"Thanks!", " 😊. "}, {"See you", ""}}},
        {"Thanks! 😊 See you", {{"Thanks!", " "}, {"😊 See you", ""}}},
        {"Call the Dr. at 3.5 p.m. today.", {{"Call the Dr. at 3.5 p.m.", " "}, {"today.", ""}}},
        {"Am 3. Mai komme ich.", {{"Am 3. Mai komme ich.", ""}}},
        {"Done. !!", {{"Done.", " !!"}}},
        {"Done. 😊", {{"Done. 😊", ""}}},
        {"...", {{"...", ""}}},
        {"今日は。明日は", {{"今日は。", ""}, {"明日は", ""}}},
        {"行く！！そう」", {{"行く！！", ""}, {"そう」", ""}}},
        {"\n\nHi", {{"Hi", ""}}},
        {"wait...no Hi!!ok", {{"wait...no Hi!!ok", ""}}},
        {"e.g. this", {{"e.g. this", ""}}},
        {"He said \"go. now", {{"He said \"go.", " "}, {"now", ""}}},
        {"A.\n\n\nB", {{"A.", "\n\n\n"}, {"B", ""}}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(Sentences::split(c.text), c.sentences) << c.text;
}

TEST(Sentences, JoinGivesTheTextBack) {
    for (const char* text : {"Hello. How are you?", "Line one\nLine two", "Thanks! 😊. See you", "今日は。明日は",
                             "  Padded.  Text here.\n", "Done. 😊", "A.\n\n\nB", "a\r\nb", "。", "!! ok", "Done. !!",
                             "Thanks! 😊.", "Hi. ... \n"}) {
        // Joining a split must give back the input trimmed at both ends. So inner gaps, including
        // \r\n and runs of newlines, must survive the round trip.
        EXPECT_EQ(Sentences::join(Sentences::split(text)), platform::trimWhitespaceAndNewlines(text)) << text;
    }
    EXPECT_EQ(Sentences::join({}), "");
    // Pieces with empty gaps get one space between them for Latin text, and nothing between them
    // after CJK full stops.
    EXPECT_EQ(Sentences::join({{"One.", ""}, {"Two.", ""}}), "One. Two.");
    EXPECT_EQ(Sentences::join({{"一。", ""}, {"二。", ""}}), "一。二。");
}

// One aim case: message text, its language code, and the aims in the order MessageAims::of returns
// them.
struct AimCase {
    const char* text;
    const char* language;
    std::vector<MessageAim> aims;
};

TEST(MessageAim, ReadsTheAimsInTestOrder) {
    using A = MessageAim;
    // Order matters here: question comes before request, and thanks before joy. The cases expect
    // an ok followed by thanks or a question to give only the latter. Empty text gives view for ko
    // but notice for fr.
    const AimCase cases[] = {
        {"OK, sounds good.", "en", {A::ok}},
        {"Okay, that sounds good to me. Thanks!", "en", {A::thanks}},
        {"네, 알겠어요.", "ko", {A::ok}},
        {"네, 알겠어요. 그런데 내일 회의 자료는 언제 보내 주실 수 있을까요?", "ko", {A::question}},
        {"Can't come tonight, sorry.", "en", {A::sorry}},
        {"Can you send me the file?", "en", {A::question, A::request}},
        {"The meeting moved to room 5.", "en", {A::notice}},
        {"Today was rough.", "en", {A::view}},
        {"¿Me mandas el archivo?", "es", {A::question}},
        {"Hola a todos", "es", {A::notice}},
        {"https://example.com/a", "en", {A::view}},
        {"", "ko", {A::view}},
        {"", "fr", {A::notice}},
        {"6시에 역에서 보자.", "ko", {A::meet}},
        {"사진 보냈어.", "ko", {A::sent}},
        {"사진 안 보냈어.", "ko", {A::view}},
        {"생일 축하해!", "ko", {A::wish}},
        {"Thanks so much, I got the job!", "en", {A::thanks, A::joy}},
    };
    for (const AimCase& c : cases) EXPECT_EQ(MessageAims::of(c.text, c.language), c.aims) << c.text;
}

TEST(MessageAim, RawValuesAreTheCaseNames) {
    // Every aim must round-trip through its raw string. Raw names are case-sensitive, so
    // "Question" gives nullopt.
    for (MessageAim aim : MessageAims::allCases) EXPECT_EQ(fromMessageAimRaw(rawValue(aim)), aim);
    EXPECT_EQ(rawValue(MessageAim::ok), "ok");
    EXPECT_EQ(fromMessageAimRaw("Question"), std::nullopt);
    EXPECT_EQ(fromMessageAimRaw("grief"), MessageAim::grief);
}

TEST(KoreanTone, ReadsTheSpeechLevel) {
    EXPECT_EQ(KoreanTones::of("안녕하세요. 납품은 20일에 완료되었습니다. 잔금 30만 원은 말일까지 입금 부탁드립니다."),
              KoreanTone::formal);
    EXPECT_EQ(KoreanTones::of("6시에 역에서 봬요."), KoreanTone::yo);
    EXPECT_EQ(KoreanTones::of("오늘 진짜 힘들었어."), KoreanTone::casual);
    // English text gives no tone at all, so callers must handle nullopt.
    EXPECT_EQ(KoreanTones::of("See you at six."), std::nullopt);
}

}  // namespace
}  // namespace velmoran
