/*
 * Checks the courtesy rules: turning each kind into its raw text and back, finding which kinds a
 * text already carries in a given language, choosing the kinds that suit a set of message aims,
 * telling familiar from formal address, and building the closing lines Courtesy::lines adds to a
 * reply. Those lines depend on the reply's text, the original message (whose aims come from
 * MessageAims::of), the language and a Korean tone. The tests check that a line the reply already
 * says is dropped and that no line repeats. The last test walks the Find pattern registry and
 * makes sure each pattern registered from the courtesy source compiles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Engine/Courtesy.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

using K = Courtesy::Kind;
using Lines = std::vector<std::string>;

TEST(Courtesy, RawValuesRoundTrip) {
    // The loop covers enum values 0 to 14, and each kind must come back unchanged from rawValue
    // followed by fromRaw.
    for (int i = 0; i < 15; ++i) {
        const auto kind = static_cast<K>(i);
        EXPECT_EQ(Courtesy::fromRaw(Courtesy::rawValue(kind)), kind);
    }
    // An unknown raw string gives nullopt, not a default kind.
    EXPECT_EQ(Courtesy::fromRaw("thank"), std::nullopt);
}

TEST(Courtesy, KindsOfATextByLanguage) {
    // German and Japanese give nullopt, while an empty English text gives an empty set, so "not
    // handled" and "nothing found" are different results.
    EXPECT_EQ(Courtesy::kinds("Danke schön", "de"), std::nullopt);
    EXPECT_EQ(Courtesy::kinds("ありがとう", "ja"), std::nullopt);
    // One sentence can carry several kinds at once, here four.
    EXPECT_EQ(Courtesy::kinds("Thanks so much, hope you are doing well!", "en"),
              (std::set<K>{K::thanks, K::hello, K::wish, K::agree}));
    EXPECT_EQ(Courtesy::kinds("죄송합니다, 양해 부탁드립니다", "ko"), (std::set<K>{K::sorry, K::understand, K::please}));
    EXPECT_EQ(Courtesy::kinds("", "en"), std::set<K>{});
}

TEST(Courtesy, FittingKinds) {
    // Hello fits even with no aims, and every case here keeps hello and adds to it.
    EXPECT_EQ(Courtesy::fitting({}), std::set<K>{K::hello});
    EXPECT_EQ(Courtesy::fitting({MessageAim::view}), std::set<K>{K::hello});
    // The two aims together add four kinds besides hello, so the result is their union.
    EXPECT_EQ(Courtesy::fitting({MessageAim::question, MessageAim::way}),
              (std::set<K>{K::hello, K::tell, K::please, K::wait, K::care}));
    EXPECT_EQ(Courtesy::fitting({MessageAim::grief, MessageAim::ok}), (std::set<K>{K::hello, K::grief, K::agree}));
}

TEST(Courtesy, FamiliarAddress) {
    // Each language is checked with a formal and a familiar phrasing; the Portuguese phrasing here
    // is read as not familiar.
    EXPECT_FALSE(Courtesy::familiar("Könnten Sie mir helfen?", "de"));
    EXPECT_TRUE(Courtesy::familiar("kannst du mir helfen?", "de"));
    EXPECT_FALSE(Courtesy::familiar("Pode me ajudar?", "pt"));
    EXPECT_FALSE(Courtesy::familiar("Pouvez-vous m'aider ?", "fr"));
    EXPECT_TRUE(Courtesy::familiar("Tu peux m'aider ?", "fr"));
    EXPECT_FALSE(Courtesy::familiar("请您帮忙", "zh"));
    EXPECT_TRUE(Courtesy::familiar("帮我一下", "zh"));
}

TEST(Courtesy, KoreanFormalRequestLines) {
    const std::string request = "자료 좀 보내 주세요";
    // The reply says nothing closing, so all three formal lines are expected in order.
    const Lines all = Courtesy::lines("자료는 내일까지 보내 주세요", request, "ko", KoreanTone::formal);
    // Which lines come follows the message's aims; for a request they are the three formal lines in order.
    ASSERT_EQ(MessageAims::of(request, "ko"), std::vector<MessageAim>{MessageAim::request});
    {
        EXPECT_EQ(all, (Lines{"번거로우시겠지만 잘 부탁드립니다.", "미리 감사드립니다.", "감사합니다."}));
        // The reply already holds the second line's words without the period, which drops that
        // line and also the final thank-you line, leaving only the first.
        EXPECT_EQ(Courtesy::lines("자료는 내일까지 보내 주세요. 미리 감사드립니다", request, "ko", KoreanTone::formal),
                  Lines{"번거로우시겠지만 잘 부탁드립니다."});
    }
}

TEST(Courtesy, LinesPerToneAndLanguage) {
    const std::string thanks = "고마워 진짜";
    const auto aims = MessageAims::of(thanks, "ko");
    ASSERT_NE(std::find(aims.begin(), aims.end(), MessageAim::thanks), aims.end());
    {
        // Same message and language in two tones, so only the tone decides which thank-you wording
        // appears.
        const Lines casual = Courtesy::lines("응", thanks, "ko", KoreanTone::casual);
        const Lines yo = Courtesy::lines("네", thanks, "ko", KoreanTone::yo);
        EXPECT_NE(std::find(casual.begin(), casual.end(), "진짜 고마워!"), casual.end());
        EXPECT_NE(std::find(yo.begin(), yo.end(), "진심으로 감사드려요!"), yo.end());
    }
    // For Russian and Dutch the result is empty whatever tone is passed.
    EXPECT_TRUE(Courtesy::lines("Привет", "Можешь помочь?", "ru", KoreanTone::yo).empty());
    EXPECT_TRUE(Courtesy::lines("Hallo", "Kun je helpen?", "nl", KoreanTone::yo).empty());
}

TEST(Courtesy, EnglishLinesSkipWhatTheTextSays) {
    const std::string question = "Can you send me the file?";
    const auto aims = MessageAims::of(question, "en");
    ASSERT_NE(std::find(aims.begin(), aims.end(), MessageAim::question), aims.end());
    // The reply answers without asking back, so the question's follow-up line is offered.
    const Lines plain = Courtesy::lines("Sure, sending it now.", question, "en", KoreanTone::yo);
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Let me know when you get a chance!"), plain.end());
    // A reply that already thanks loses the "Thank you!" line.
    const Lines thanked = Courtesy::lines("Sure, thank you for asking.", question, "en", KoreanTone::yo);
    EXPECT_EQ(std::find(thanked.begin(), thanked.end(), "Thank you!"), thanked.end());
    // A reply that already says "let me know" loses the follow-up line.
    const Lines told = Courtesy::lines("Sure, let me know if it opens.", question, "en", KoreanTone::yo);
    EXPECT_EQ(std::find(told.begin(), told.end(), "Let me know when you get a chance!"), told.end());
    // Never the same line twice.
    for (const Lines& lines : {plain, thanked, told}) {
        // Each line must occur exactly once in its own list, so any duplicate fails.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[i]), 1);
        }
    }
    // A message that asks for an opinion gets the opinion follow-up.
    const Lines opinion = Courtesy::lines("Here it is.", "What do you think? Should I send it?", "en", KoreanTone::yo);
    EXPECT_NE(std::find(opinion.begin(), opinion.end(), "Let me know what you think!"), opinion.end());
}

TEST(Courtesy, KoreanLaughterDropsTheQuestion) {
    const std::string message = "내일 올래? ㅋㅋ";
    // The message is a question followed by laughter, and in casual tone none of the returned
    // lines may be the follow-up checked here.
    for (const std::string& line : Courtesy::lines("응", message, "ko", KoreanTone::casual)) {
        EXPECT_NE(line, "편할 때 알려 줘!");
    }
}

TEST(Courtesy, FrenchFamiliarLines) {
    const std::string question = "Tu peux venir demain ?";
    const auto aims = MessageAims::of(question, "fr");
    ASSERT_NE(std::find(aims.begin(), aims.end(), MessageAim::question), aims.end());
    {
        const Lines lines = Courtesy::lines("Je passe demain", question, "fr", KoreanTone::yo);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Dis-moi quand tu peux, merci !"), lines.end());
        // The match ignores case: "DIS-MOI" in capitals still counts as the reply having said it.
        const Lines said = Courtesy::lines("DIS-MOI vite", question, "fr", KoreanTone::yo);
        EXPECT_EQ(std::find(said.begin(), said.end(), "Dis-moi quand tu peux, merci !"), said.end());
    }
}

TEST(Courtesy, EveryPatternCompiles) {
    std::size_t seen = 0;
    for (const Find::Registered& pattern : Find::registered()) {
        // Only patterns registered from a path containing Engine/Courtesy are checked.
        if (pattern.file.find("Engine/Courtesy") == std::string::npos) continue;
        ++seen;
        // cached gives null for a pattern that does not compile; the file and line in the message
        // point to the pattern.
        EXPECT_NE(Find::cached(pattern.text, pattern.exactly), nullptr) << pattern.file << ":" << pattern.line;
    }
    // The lower bound of 39 makes the test fail if the path filter stops matching, which would
    // otherwise pass with zero checks.
    EXPECT_GE(seen, 39u);
}

}  // namespace
}  // namespace velmoran
