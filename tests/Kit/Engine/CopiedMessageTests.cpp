#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/CopiedMessage.hpp"

using velmoran::ClipItem;
using velmoran::CopiedMessage;
using velmoran::platform::Date;
using std::string;

namespace {

string repeat(const string& piece, std::size_t times) {
    string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct TextCase {
    const char* name;
    string text;
    bool expected;
};

class IsSecret : public ::testing::TestWithParam<TextCase> {};
TEST_P(IsSecret, judges) { EXPECT_EQ(CopiedMessage::isSecret(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IsSecret,
    ::testing::Values(
        TextCase{"verificationCode", "Your verification code: 482913", true},
        TextCase{"koreanCode", "[Web발신] 인증번호 [123456]를 입력해주세요", true},
        TextCase{"digitsWithoutCodeWord", "see you at 1830 by the station", false},
        TextCase{"codeSentence", "Use code 55831 to sign in", true},
        TextCase{"isYour", "482913 is your login number", true},
        TextCase{"googleCode", "G-482913", true},
        TextCase{"doorCode", "door code 4821, third floor", false},
        TextCase{"zipCode", "zip code 94107 for the form", false},
        TextCase{"couponCode", "coupon code 2024 gives ten percent off", false},
        TextCase{"password", "my password is hunter22", true},
        TextCase{"koreanPassword", "비번은 abcd1234", true},
        TextCase{"passwordAlone", "password Tr0ub4dor&3", true},
        TextCase{"passwordTalk", "I forgot my password again", false},
        TextCase{"apiKey", "here is the API_KEY for staging", true},
        TextCase{"pem", "-----BEGIN OPENSSH PRIVATE KEY-----", true},
        TextCase{"githubToken", "ghp_abcdefgh12345678", true},
        TextCase{"slackToken", "token xoxb-12345678-abcdef", true},
        TextCase{"stripeKey", "sk_live_abcdefgh1234", true},
        TextCase{"jwt", "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9", true},
        TextCase{"skWord", "skating tonight?", false},
        TextCase{"wifi", "wifi: cafe_guest / 12345678", true},
        TextCase{"koreanWifi", "와이파이 비번: 88887777", true},
        TextCase{"card", "4111 1111 1111 1111", true},
        TextCase{"cardInLongText", "please charge it to 4111 1111 1111 1111 and tell me when it has gone through", false},
        TextCase{"residentNumber", "900101-1234567", true},
        TextCase{"account", "KB 123-45-678901", true},
        TextCase{"phoneNumber", "010-1234-5678", false},
        TextCase{"phrase12", "abandon ability able about above absent absorb abstract absurd abuse access accident", true},
        TextCase{"phrase13", "abandon ability able about above absent absorb abstract absurd abuse access accident acid", false},
        TextCase{"phraseCommonWord", "abandon ability able about above absent absorb abstract absurd abuse access the", false},
        TextCase{"phraseCapital", "Abandon ability able about above absent absorb abstract absurd abuse access accident", false},
        TextCase{"plainMessage", "are we still on for lunch tomorrow?", false}),
    [](const auto& info) { return string(info.param.name); });

class IsMessage : public ::testing::TestWithParam<TextCase> {};
TEST_P(IsMessage, judges) { EXPECT_EQ(CopiedMessage::isMessage(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IsMessage,
    ::testing::Values(
        TextCase{"thanks", "Thanks!", true},
        TextCase{"ok", "ok", true},
        TextCase{"sentence", "  Can you send me the slides before 3?\n", true},
        TextCase{"mixedCase", "ABC123", false},
        TextCase{"dotted", "hello.world", false},
        TextCase{"link", "https://example.com/a/b?c=d", false},
        TextCase{"mail", "ana@example.com", false},
        TextCase{"wordAndLink", "Hi https://example.com", false},
        TextCase{"korean", "고마워요", true},
        TextCase{"japanese", "ありがとう", true},
        TextCase{"mostlyDigits", "12 34 56 78 90 a", false},
        TextCase{"blank", " \n\t", false},
        TextCase{"symbols", "!!! ???", false},
        TextCase{"secretIsNoMessage", "Your verification code is 482913. Do not share it.", false},
        TextCase{"secretPhraseIsNoMessage",
                 "abandon ability able about above absent absorb abstract absurd abuse access accident", false},
        TextCase{"loneMarks", repeat("\u0301", 50), false}),
    [](const auto& info) { return string(info.param.name); });

TEST(CopiedMessage, secretsAreNeverMessagesWhateverSurroundsThem) {
    // A secret in the first 2000 characters, however long the copy.
    const string padded = "  \n" + string("Your verification code is 482913.") + repeat(" and more words", 100000);
    EXPECT_FALSE(CopiedMessage::isMessage(padded));
    EXPECT_FALSE(CopiedMessage::choose({ClipItem{"1", padded, Date{1000}, false}}, "", Date{1010}));
}

TEST(CopiedMessage, hostileTextsNeitherCrashNorHang) {
    const string invalid = repeat("\xff\xfe\xc3", 1 << 18);
    const string marks = repeat("\u0301", 1 << 19);
    const string spaces = repeat(" \n", 1 << 19);
    for (const string* text : {&invalid, &marks, &spaces}) {
        // None of them has a letter or a code, so none is a message or a secret.
        EXPECT_FALSE(CopiedMessage::isMessage(*text));
        EXPECT_FALSE(CopiedMessage::isSecret(*text));
        // A paste that is not in the field leaves the field's words as they were.
        EXPECT_EQ(CopiedMessage::notes(*text, "x y z"), velmoran::platform::trimWhitespaceAndNewlines(*text));
        // Still quoted, with at most 60 characters inside the quotes.
        const string line = CopiedMessage{*text, Date{}}.line();
        EXPECT_TRUE(line.starts_with("\u201C") && line.ends_with("\u201D"));
        EXPECT_LE(velmoran::platform::characterCount(line), 62u);
        EXPECT_EQ(line.find('\n'), string::npos);
    }
}

TEST(CopiedMessage, chooseJudgesOnlyTheNewestUnpinnedClip) {
    const Date now{100000};
    auto clip = [](string text, double at, bool pinned = false) {
        return ClipItem{"id", std::move(text), Date{at}, pinned};
    };
    using Result = std::optional<CopiedMessage>;
    // Exactly 900 s old is fresh; a moment older is not.
    EXPECT_EQ(CopiedMessage::choose({clip("see you soon", 100000 - 900)}, "", now),
              (Result{CopiedMessage{"see you soon", Date{100000 - 900}}}));
    EXPECT_EQ(CopiedMessage::choose({clip("see you soon", 100000 - 900.001)}, "", now), std::nullopt);
    // Up to 59 s in the future is accepted; 60 s is not.
    EXPECT_TRUE(CopiedMessage::choose({clip("see you soon", 100059)}, "", now));
    EXPECT_FALSE(CopiedMessage::choose({clip("see you soon", 100060)}, "", now));
    // A pinned newest clip is passed over for the newest unpinned one.
    EXPECT_EQ(CopiedMessage::choose({clip("old note", 99000), clip("pinned one", 99990, true),
                                     clip("  lunch at noon?\n", 99900)},
                                    "", now)
                  ->text,
              "lunch at noon?");
    // The newest unpinned clip is stale or no message: nothing, even when an
    // older one would pass.
    EXPECT_FALSE(CopiedMessage::choose({clip("fine by me", 99990), clip("ABC123", 99995)}, "", now));
    // Equal times: the earlier in the list is judged.
    EXPECT_FALSE(CopiedMessage::choose({clip("ABC123", 99990), clip("fine by me", 99990)}, "", now));
    EXPECT_FALSE(CopiedMessage::choose({}, "", now));
    // The chosen text is not cut to the head.
    const string longText = repeat("word ", 1000);
    EXPECT_EQ(CopiedMessage::choose({clip(longText, 99990)}, "", now)->text, longText.substr(0, longText.size() - 1));
}

struct NotesCase {
    const char* name;
    string field;
    string pasted;
    string expected;
};

class Notes : public ::testing::TestWithParam<NotesCase> {};
TEST_P(Notes, takesThePastedMessageOut) {
    EXPECT_EQ(CopiedMessage::notes(GetParam().field, GetParam().pasted), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Notes,
    ::testing::Values(
        NotesCase{"onlyThePaste", "  are you coming?\n", "are you coming?", ""},
        NotesCase{"notThere", "  say yes  ", "are you coming?", "say yes"},
        NotesCase{"emptyPaste", " say yes ", "  ", "say yes"},
        NotesCase{"ownLine", "say yes\nok\nand thank her", "ok", "say yes\n \nand thank her"},
        NotesCase{"singleWordBetweenSpaces", "say ok to her", "ok", "say ok to her"},
        NotesCase{"sentenceBetweenSpaces", "yes: are you coming tonight? sure", "are you coming tonight?",
                  "yes:   sure"},
        NotesCase{"glued", "xare you coming tonight? sure", "are you coming tonight?",
                  "xare you coming tonight? sure"},
        // Composed and decomposed spellings of the same text are the same paste.
        NotesCase{"canonical", "café au lait?\nsay yes", "cafe\u0301 au lait?", "say yes"},
        // A match that ends inside a character does not count.
        NotesCase{"insideCluster", "see cafe\u0301\nyes", "see cafe", "see cafe\u0301\nyes"}),
    [](const auto& info) { return string(info.param.name); });

TEST(CopiedMessage, lineIsOneQuotedLineOfAtMostSixtyCharacters) {
    const string sixty = repeat("a", 60);
    EXPECT_EQ((CopiedMessage{sixty, Date{}}.line()), "\u201C" + sixty + "\u201D");
    const string sixtyOne = repeat("a", 57) + " " + repeat("b", 3);
    EXPECT_EQ((CopiedMessage{sixtyOne, Date{}}.line()), "\u201C" + repeat("a", 57) + "\u2026\u201D");
    EXPECT_EQ((CopiedMessage{"see\n\n you\tthere", Date{}}.line()), "\u201Csee you there\u201D");
}

TEST(CopiedMessage, onlyBuiltInPolishAndAutoNeedText) {
    velmoran::Skill skill;
    skill.id = "polish";
    skill.builtIn = true;
    EXPECT_FALSE(velmoran::runsOnEmptyField(skill));
    skill.id = "auto";
    EXPECT_FALSE(velmoran::runsOnEmptyField(skill));
    skill.id = "reply";
    EXPECT_TRUE(velmoran::runsOnEmptyField(skill));
    skill.id = "polish";
    skill.builtIn = false;
    EXPECT_TRUE(velmoran::runsOnEmptyField(skill));
}

}  // namespace
