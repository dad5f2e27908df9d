// Mending a proofreading toward its draft, per language family: needless
// edits undone, real corrections kept, too many refusals giving the result
// back as it came.
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Engine/Faithful.hpp"
#include "tests/support/CaseNames.hpp"

namespace {

using velmoran::Faithful::polish;

// One row of the table: a case name, a language code, the user's draft, the proofread result
// handed to polish, and the text polish must return. The rows show how mending works for each
// family. Languages written with spaces (en, es, de, fr) are compared word by word, Korean letter
// by letter on jamo, and Japanese and Chinese character by character. A region code such as
// "en-US", a language outside these families such as "nl", an empty result, or a code fence in the
// draft gives the result back unchanged.
struct PolishCase {
    // Read only by PrintTo below to label the case in test output; polish never sees it.
    const char* name;
    // Passed as written. The rows show "en" being mended while "en-US" comes back untouched, so a
    // tag with a region does not pick up its family's rules.
    const char* language;
    const char* draft;
    // The proofread text, passed to polish as its first argument. Capitals and end punctuation
    // alone do not count as a change: "hello world" against "Hello world." comes back as "Hello
    // world.".
    const char* result;
    // What polish must return. When a rewrite is too large to mend, as with "can we meet later"
    // turned into a long question, this equals the result. The Japanese row shows the draft's
    // trailing emoji may still be added to a result given back this way.
    const char* expected;
};

// gtest finds PrintTo through argument-dependent lookup. Printing only the name keeps failure
// lines readable; without it, gtest would dump the struct's raw bytes.
void PrintTo(const PolishCase& c, std::ostream* out) { *out << c.name; }

// Empty fixture. Each INSTANTIATE_TEST_SUITE_P below feeds its own list of rows into the single
// test body.
class FaithfulPolish : public ::testing::TestWithParam<PolishCase> {};

// Runs once for every row of all four instantiations: Words, Korean, Characters and Untouched.
TEST_P(FaithfulPolish, MendsTowardTheDraft) {
    const PolishCase& c = GetParam();
    EXPECT_EQ(polish(c.result, c.draft, c.language), c.expected) << c.draft << " / " << c.result;
}

// Languages written with spaces: word by word.
INSTANTIATE_TEST_SUITE_P(
    Words, FaithfulPolish,
    ::testing::Values(
        PolishCase{"capitals and accents only are no change", "en", "hello world", "Hello world.", "Hello world."},
        PolishCase{"english keeps a dropped article", "en", "I went to the store", "I went to store.",
                   "I went to store."},
        PolishCase{"spanish puts a dropped article back", "es", "Compré el pan ayer", "Compré pan ayer.",
                   "Compré el pan ayer."},
        PolishCase{"a dropped filler stays dropped", "en", "um I think so", "I think so.", "I think so."},
        PolishCase{"an added word that is not little is removed", "en", "I like it", "I really like it.",
                   "I like it."},
        PolishCase{"an added article is kept", "en", "I went to store", "I went to the store.",
                   "I went to the store."},
        PolishCase{"four added little words are removed", "en", "ok go now", "ok and so it is go now.",
                   "ok go now."},
        PolishCase{"a dropped negation is put back", "en", "I cant come tonight", "I can come tonight.",
                   "I can't come tonight."},
        PolishCase{"shorthand standing for a negation may be written out", "en", "idk what to do",
                   "I don't know what to do.", "I don't know what to do."},
        PolishCase{"dropped laughter is put back without a period", "en", "that was so funny lol",
                   "That was so funny.", "That was so funny lol"},
        PolishCase{"changed laughter is put back", "en", "hahaha nice", "Haha, nice.", "Hahaha, nice."},
        PolishCase{"a name after a greeting is put back", "en", "hi Ana, see you", "Hi Ann, see you.",
                   "Hi Ana, see you."},
        PolishCase{"a changed name mid sentence is put back", "en", "I met Sarah today", "I met Sara today.",
                   "I met Sarah today."},
        PolishCase{"shorthand written out is kept", "en", "can u come tmrw", "Can you come tomorrow?",
                   "Can you come tomorrow?"},
        PolishCase{"a known capitalised word may replace a name", "en", "we watched Netflx", "We watched Netflix.",
                   "We watched Netflix."},
        PolishCase{"swapped letters are a fix", "en", "I recieve it", "I receive it.", "I receive it."},
        PolishCase{"a misspelling within a third is a fix", "en", "see you tomorow", "See you tomorrow.",
                   "See you tomorrow."},
        PolishCase{"a synonym is undone", "en", "I am happy about it", "I am glad about it.",
                   "I am happy about it."},
        PolishCase{"a put back first word is capitalised", "en", "yo how are you", "Hello, how are you?",
                   "Yo, how are you?"},
        PolishCase{"a near greeting is a fix", "en", "hey how are you", "Hi, how are you?", "Hi, how are you?"},
        PolishCase{"a put back first word keeps the space after it", "en", "lol see you", "See you.",
                   "Lol see you."},
        PolishCase{"a put back middle word", "en", "see lol you", "See you.", "See lol you."},
        PolishCase{"a put back last word", "en", "see you lol", "See you.", "See you lol"},
        PolishCase{"a letter typed into consonants after a greeting is a fix", "en", "hello wrld", "Hello world.",
                   "Hello world."},
        PolishCase{"typos in every word are fixes", "en", "helo wrld", "Hello world.", "Hello world."},
        PolishCase{"a name with a vowel after a greeting is put back", "en", "hi Lyn", "Hi Lynn.", "Hi Lyn."},
        PolishCase{"a rewrite too large to mend comes back as it was", "en", "can we meet later",
                   "Would it be possible to schedule a meeting afterwards?",
                   "Would it be possible to schedule a meeting afterwards?"},
        PolishCase{"german synonym undone", "de", "Das ist toll", "Das ist super.", "Das ist toll."},
        PolishCase{"french fix kept", "fr", "je suis tres content", "Je suis très content.",
                   "Je suis très content."}),
    ::velmoran::testing::CaseNames{});

// Korean: letter by letter, judged on jamo.
INSTANTIATE_TEST_SUITE_P(
    Korean, FaithfulPolish,
    ::testing::Values(
        PolishCase{"an added particle is kept", "ko", "사과 먹었어", "사과를 먹었어", "사과를 먹었어"},
        PolishCase{"yo added to a casual draft is undone", "ko", "밥 먹었어?", "밥 먹었어요?", "밥 먹었어?"},
        PolishCase{"a five letter ending is undone", "ko", "회의 자료는 모두 확인했습니다. 내일 다시 말씀 나눠요. 감사",
                   "회의 자료는 모두 확인했습니다. 내일 다시 말씀 나눠요. 감사드리겠습니다",
                   "회의 자료는 모두 확인했습니다. 내일 다시 말씀 나눠요. 감사"},
        PolishCase{"yo added where a polite draft sentence ends is kept", "ko", "자료는 확인했습니다. 내일 뵙겠습니다. 감사",
                   "자료는 확인했습니다. 내일 뵙겠습니다. 감사요", "자료는 확인했습니다. 내일 뵙겠습니다. 감사요"},
        PolishCase{"yo added to a plain style draft is undone", "ko", "오늘 회의 끝남. 내일 발표 준비함. 자료 정리",
                   "오늘 회의 끝남. 내일 발표 준비함. 자료 정리요", "오늘 회의 끝남. 내일 발표 준비함. 자료 정리"},
        PolishCase{"a polite ending for a casual sentence is put back", "ko", "나 지금 집에 가. 내일 봐",
                   "나 지금 집에 가요. 내일 봐", "나 지금 집에 가. 내일 봐"},
        PolishCase{"a reworded draft weighing too much comes back as the result", "ko", "진짜 좋아",
                   "정말 훌륭합니다", "정말 훌륭합니다"},
        PolishCase{"a shorter laughter run is kept", "ko", "좋아 ㅋㅋㅋ", "좋아 ㅋㅋ", "좋아 ㅋㅋ"},
        PolishCase{"a dropped laughter run is put back unstopped", "ko", "좋아 ㅋㅋㅋ", "좋아.", "좋아 ㅋㅋㅋ"},
        PolishCase{"a dropped negation is put back with a space", "ko", "나는안갈래", "나는 갈래", "나는 안 갈래"},
        PolishCase{"a put back first word keeps the space after it", "ko", "안 갈게요", "갈게요", "안 갈게요"},
        PolishCase{"a put back word keeps the draft's space after it", "ko", "나는 안 갈래", "나는갈래",
                   "나는 안 갈래"},
        PolishCase{"a short form written out is kept", "ko", "넘 좋아", "너무 좋아", "너무 좋아"},
        PolishCase{"a small jamo fix is kept", "ko", "다 됬어", "다 됐어", "다 됐어"},
        PolishCase{"a reworded phrase is put back", "ko", "오늘은 진짜 좋아", "오늘은 정말 좋아", "오늘은 진짜 좋아"},
        PolishCase{"a latin typo fix is kept", "ko", "오늘 meetng 있어", "오늘 meeting 있어", "오늘 meeting 있어"},
        PolishCase{"a latin word replaced by another is put back", "ko",
                   "오늘 오후에 팀원들이랑 같이 meeting 있어서 조금 늦을 것 같아",
                   "오늘 오후에 팀원들이랑 같이 session 있어서 조금 늦을 것 같아",
                   "오늘 오후에 팀원들이랑 같이 meeting 있어서 조금 늦을 것 같아"},
        PolishCase{"a misspelling is respelled outside code", "ko", "`됬` 다 됬어", "`됬` 다 됬어", "`됬` 다 됐어"},
        PolishCase{"initial shorthand the model spelled out comes back", "ko", "ㅇㅋ 내일 봐", "오케이 내일 봐",
                   "ㅇㅋ 내일 봐"}),
    ::velmoran::testing::CaseNames{});

// Japanese and Chinese: character by character.
INSTANTIATE_TEST_SUITE_P(
    Characters, FaithfulPolish,
    ::testing::Values(
        PolishCase{"a doubled particle stays dropped", "ja", "私はは行く", "私は行く", "私は行く"},
        PolishCase{"a dropped n is put back", "ja", "本を読んだ", "本を読だ", "本を読んだ"},
        PolishCase{"a dropped kanji is put back", "ja", "東京に行く", "京に行く", "東京に行く"},
        PolishCase{"kana written as kanji is kept", "ja", "わたしは行く", "私は行く", "私は行く"},
        PolishCase{"kanji written as kana is undone", "ja", "私は行く", "わたしは行く", "私は行く"},
        PolishCase{"romaji written as kana is kept", "ja", "それdesu", "それです", "それです"},
        PolishCase{"full width letters made half width are no change", "ja", "ＡＢＣです", "ABCです", "ABCです"},
        PolishCase{"a verb ending is respelled", "ja", "昨日行きまた。", "昨日行きまた。", "昨日行きました。"},
        PolishCase{"chinese keeps an added le", "zh", "我吃饭", "我吃饭了", "我吃饭了"},
        PolishCase{"chinese undoes an added hen", "zh", "他好", "他很好", "他好"},
        PolishCase{"chinese keeps de for de", "zh", "跑的快", "跑得快", "跑得快"},
        PolishCase{"chinese keeps a character of the same reading", "zh", "在见", "再见", "再见"},
        PolishCase{"chinese undoes a character of another reading", "zh", "我爱你", "我恨你", "我爱你"},
        PolishCase{"a changed digit is undone", "zh", "买3个", "买三个", "买3个"},
        PolishCase{"a chinese rewrite too large to mend comes back as it was", "zh", "我今天很想你",
                   "她昨天非常恨他们", "她昨天非常恨他们"},
        PolishCase{"a japanese rewrite too large to mend keeps the draft's emoji", "ja", "ありがとう😊",
                   "ありがとうございます。", "ありがとうございます。😊"}),
    ::velmoran::testing::CaseNames{});

// Where mending does not apply the result comes back as it is.
INSTANTIATE_TEST_SUITE_P(
    Untouched, FaithfulPolish,
    ::testing::Values(PolishCase{"an empty result", "en", "hello", "", ""},
                      PolishCase{"a code fence in the draft", "en", "run ```ls``` pls", "Please run ```ls```.",
                                 "Please run ```ls```."},
                      PolishCase{"a region code", "en-US", "I like it", "I really like it.", "I really like it."},
                      PolishCase{"dutch", "nl", "ik ben blij", "Ik ben gelukkig.", "Ik ben gelukkig."}),
    ::velmoran::testing::CaseNames{});

}  // namespace
