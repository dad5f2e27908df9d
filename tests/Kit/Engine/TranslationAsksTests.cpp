/*
 * Tests JobPlan's readers of plain requests. They cover translation asks with their target
 * language and text, languages named or wanted, and asks to translate copied text. They also cover
 * text foreign to the user and asks to shorten, restyle or proofread. Each case expects either the
 * parsed parts or nullopt when the text is vague, too short, or names no known language.
 * Table-driven cases print the input on failure.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/JobPlan.hpp"

namespace velmoran {
namespace {

using Translation = JobPlan::Translation;

TEST(TranslationAsks, ReadsTheAskAndItsText) {
    struct Case {
        const char* text;
        std::optional<Translation> read;
    };
    // After a colon or a line break (\n, \r\n or \r), the text is taken as it is, with quotes
    // stripped. Without a separator, some bare remainders are kept and others, such as this,
    // please or the meeting is moved, give nullopt. A trailing "in <language>" after Latin text
    // counts only in a "how do you say" or "how to say" frame.
    const Case cases[] = {
        {"translate to French: good morning", Translation{"fr", "good morning"}},
        {"in Japanese: thank you", Translation{"ja", "thank you"}},
        {"Translate into Spanish\n\"see you soon\"", Translation{"es", "see you soon"}},
        {"Translate into Spanish\r\nsee you soon", Translation{"es", "see you soon"}},
        {"Translate into Spanish\rsee you soon", Translation{"es", "see you soon"}},
        {"영어로 번역해줘: 안녕하세요", Translation{"en", "안녕하세요"}},
        {"translate to French this", std::nullopt},
        {"translate to Spanish we moved the meeting", Translation{"es", "we moved the meeting"}},
        {"translate to Spanish the meeting is moved", std::nullopt},
        {"translate to Spanish please", std::nullopt},
        {"translate to Korean good morning", Translation{"ko", "good morning"}},
        {"안녕하세요 영어로 번역해줘", Translation{"en", "안녕하세요"}},
        {"이 파일 영어로 번역해줘", std::nullopt},
        {"내일 회의는 3시입니다 영어로", Translation{"en", "내일 회의는 3시입니다"}},
        {"good morning in Korean", std::nullopt},
        {"좋은 아침 in English", Translation{"en", "좋은 아침"}},
        {"how do you say thank you in Korean", Translation{"ko", "thank you"}},
        {"how to say cheers in Japanese?", Translation{"ja", "cheers"}},
        {"translate this email into French", std::nullopt},
        {"translate see you tomorrow into German", Translation{"de", "see you tomorrow"}},
        {"감사합니다 일본어로 뭐야?", Translation{"ja", "감사합니다"}},
        {"이거 일본어로 뭐야", std::nullopt},
        {"translate to Klingon: hello", std::nullopt},
        // A language name inside a longer word names no language.
        {"translate to Englishman: hello", std::nullopt},
        {"", std::nullopt},
        {"   \n ", std::nullopt},
    };
    // The streamed input makes a failing case show which text broke.
    for (const Case& c : cases) EXPECT_EQ(JobPlan::translation(c.text), c.read) << c.text;
}

TEST(TranslationAsks, NamedAndWantedLanguages) {
    // A language is found after "in" or before the Korean "로" ending. A name used as an ordinary
    // word, as in French fries, gives nullopt.
    EXPECT_EQ(JobPlan::languageNamedIn("please write it in French"), "fr");
    EXPECT_EQ(JobPlan::languageNamedIn("answer to my boss in German"), "de");
    EXPECT_EQ(JobPlan::languageNamedIn("일본어로 써줘"), "ja");
    EXPECT_EQ(JobPlan::languageNamedIn("French fries"), std::nullopt);
    // languageWantedBy accepts one name with extra words. It gives nullopt for two languages, for
    // a name that is only part of a word, and for empty text.
    EXPECT_EQ(JobPlan::languageWantedBy("Spanish, always"), "es");
    EXPECT_EQ(JobPlan::languageWantedBy("Spanish or French"), std::nullopt);
    EXPECT_EQ(JobPlan::languageWantedBy("Englishman"), std::nullopt);
    EXPECT_EQ(JobPlan::languageWantedBy(""), std::nullopt);
}

TEST(TranslationAsks, CopiedTextAsks) {
    // Three outcomes. A language code comes back when a language is named, and an empty string
    // when the ask names none. nullopt comes back when the ask points at other text, such as the
    // report, or is too long, as the 61- and 62-character inputs show.
    EXPECT_EQ(JobPlan::translationOfCopy("이거 영어로 번역해줘"), "en");
    EXPECT_EQ(JobPlan::translationOfCopy("번역해줘"), "");
    EXPECT_EQ(JobPlan::translationOfCopy("translate this to German!"), "de");
    EXPECT_EQ(JobPlan::translationOfCopy("translate this"), "");
    EXPECT_EQ(JobPlan::translationOfCopy("복사한 거 번역해줘"), "");
    EXPECT_EQ(JobPlan::translationOfCopy("translate the report into German"), std::nullopt);
    EXPECT_EQ(JobPlan::translationOfCopy(std::string(61, 'a')), std::nullopt);
    EXPECT_EQ(JobPlan::translationOfCopy("translate this " + std::string(46, ' ') + "x"), std::nullopt);
}

TEST(TranslationAsks, ForeignText) {
    const std::vector<std::string> user{"ko", "en"};
    // Four French words are not enough but five are, and the result is the first user language.
    // Japanese is caught even as one word. A user whose only language is ja-JP counts as reading
    // Japanese, and an empty user list gives nullopt.
    EXPECT_EQ(JobPlan::foreign("bonjour mes amis ici", user), std::nullopt);  // French, 4 words
    EXPECT_EQ(JobPlan::foreign("bonjour mes amis ici maintenant", user), "ko");
    EXPECT_EQ(JobPlan::foreign("ありがとう", user), "ko");
    EXPECT_EQ(JobPlan::foreign("hello there my good friend", user), std::nullopt);  // the user's own language
    EXPECT_EQ(JobPlan::foreign("ありがとう", {}), std::nullopt);
    EXPECT_EQ(JobPlan::foreign("ありがとう", {"ja-JP"}), std::nullopt);
}

TEST(TranslationAsks, ShortenAsks) {
    // The text after the ask must reach 20 characters: 19 gives nullopt and 20 returns the text.
    // Short Korean text also fails, and so does an ask with no colon and text.
    EXPECT_EQ(JobPlan::shortenAsked("tl;dr: " + std::string("abcdefghij abcdefgh")), std::nullopt);  // 19
    EXPECT_EQ(JobPlan::shortenAsked("tl;dr: abcdefghij abcdefghi"), "abcdefghij abcdefghi");       // 20
    EXPECT_EQ(JobPlan::shortenAsked("요약해줘: 오늘 회의에서 정한 일정과 담당자 정리"), "오늘 회의에서 정한 일정과 담당자 정리");
    EXPECT_EQ(JobPlan::shortenAsked("요약해줘: 짧은 글"), std::nullopt);
    EXPECT_EQ(JobPlan::shortenAsked("please shorten this text for me"), std::nullopt);
}

TEST(TranslationAsks, StyleAsks) {
    using Style = JobPlan::Style;
    struct Case {
        const char* text;
        std::optional<Style> read;
    };
    // Style returns the ask phrase and the text to restyle, with the ask before or after the text.
    // Two-character remainders such as 오늘 or hi are rejected, and so is text naming an attachment.
    const Case cases[] = {
        {"정중하게 바꿔줘: 내일 회의 취소해요", Style{"정중하게 바꿔줘", "내일 회의 취소해요"}},
        {"정중하게 바꿔줘 오늘", std::nullopt},
        {"정중하게 바꿔줘 내일 회의 취소", Style{"정중하게 바꿔줘", "내일 회의 취소"}},
        {"make it more polite: can you send it", Style{"make it more polite", "can you send it"}},
        {"fix the grammar: i has a cat", Style{"fix the grammar", "i has a cat"}},
        {"내일 회의 취소해요. 정중하게 바꿔줘", Style{"정중하게 바꿔줘", "내일 회의 취소해요"}},
        {"첨부 파일 정중하게 바꿔줘", std::nullopt},
        {"make it shorter: hi", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JobPlan::styleAsked(c.text), c.read) << c.text;
}

TEST(TranslationAsks, ProofreadingOnly) {
    // proofreads is true only for asks limited to spelling, typos or grammar. Adding another job,
    // padding past a length limit, or giving empty text makes it false.
    EXPECT_TRUE(JobPlan::proofreads("맞춤법만 고쳐줘"));
    EXPECT_TRUE(JobPlan::proofreads("Fix typos and grammar. Don't change the wording."));
    EXPECT_TRUE(JobPlan::proofreads("just proofread"));
    EXPECT_FALSE(JobPlan::proofreads("fix the grammar and make it formal"));
    EXPECT_FALSE(JobPlan::proofreads("맞춤법 고치고 번역해줘"));
    EXPECT_FALSE(JobPlan::proofreads("fix grammar " + std::string(80, ' ') + "x"));
    EXPECT_FALSE(JobPlan::proofreads(""));
}

}  // namespace
}  // namespace velmoran
