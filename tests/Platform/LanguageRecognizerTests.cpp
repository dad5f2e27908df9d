/*
 * Tests the CLD2-backed recognizer on real sentences, constraints, hints, maximum counts and
 * malformed text, then the scripted recognizer's fixed answers and recorded questions, the
 * process-wide factory behind LanguageRecognizer::make, and Locale's name, region, currency and
 * measurement lookups. The recognize helper builds a fresh recognizer on each call, so no state
 * carries between checks. It sets constraints and hints before processString, then asks for at
 * most maximum hypotheses; top picks the most probable language from the result.
 */
#include "Platform/Intelligence/LanguageRecognizer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Locale.hpp"

namespace velmoran::platform {
namespace {

// Starting from -1 means any hypothesis, even one with probability 0, beats the empty default.
// Because the comparison is strict, the first language seen keeps a tie, and empty hypotheses give
// "".
std::string top(const LanguageHypotheses& hypotheses) {
    std::string best;
    double p = -1;
    for (const auto& [code, probability] : hypotheses) {
        if (probability > p) {
            best = code;
            p = probability;
        }
    }
    return best;
}

LanguageHypotheses recognize(std::string_view text, std::vector<std::string> constraints = {},
                             LanguageHints hints = {}, std::size_t maximum = 3) {
    Cld2LanguageRecognizer recognizer;
    recognizer.setLanguageConstraints(std::move(constraints));
    recognizer.setLanguageHints(std::move(hints));
    recognizer.processString(text);
    return recognizer.languageHypotheses(maximum);
}

// Each sentence must come out in the code this code uses for its language, such as "nb" or "he",
// and every probability must lie in (0, 1].
TEST(Cld2LanguageRecognizer, NamesTheLanguageOfRealSentencesInOurCodes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Could you send me the quarterly report before Friday afternoon?", "en"},
        {"Kannst du mir bitte den Bericht bis Freitag schicken?", "de"},
        {"Bonjour, je voudrais réserver une table pour deux personnes ce soir.", "fr"},
        {"Hola, ¿cómo estás? Nos vemos mañana en la oficina.", "es"},
        {"Dzień dobry, czy możemy się spotkać jutro w biurze o ósmej?", "pl"},
        {"Hei, hvordan har du det i dag? Vi ses i morgen på kontoret.", "nb"},
        {"Xin chào, bạn có khỏe không? Hẹn gặp lại vào ngày mai.", "vi"},
        {"Selamat pagi, apa kabar? Saya akan datang ke kantor besok.", "id"},
        {"שלום, מה שלומך היום? נתראה מחר במשרד.", "he"},
    };
    for (const auto& [text, code] : cases) {
        const auto hypotheses = recognize(text);
        EXPECT_EQ(top(hypotheses), code) << text;
        for (const auto& [language, p] : hypotheses) {
            EXPECT_GT(p, 0.0) << text;
            EXPECT_LE(p, 1.0) << text;
        }
    }
}

TEST(Cld2LanguageRecognizer, ConstraintsDropOtherLanguagesAndKeepTheMass) {
    const std::string german = "Kannst du mir bitte den Bericht bis Freitag schicken?";
    // Constraints only drop languages and never remap them, so German limited to en and fr gives
    // nothing.
    EXPECT_TRUE(recognize(german, {"en", "fr"}).empty());

    const std::string mixed = "shalom שלום עולם";
    const auto free = recognize(mixed);
    ASSERT_EQ(free.size(), 2u);
    double mass = 0;
    for (const auto& [code, p] : free) mass += p;
    // When the constraint keeps only "en" of the two languages seen, the survivor carries the
    // whole mass both had held, to within 1e-9.
    const auto held = recognize(mixed, {"en"});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NEAR(held.at("en"), mass, 1e-9);
}

TEST(Cld2LanguageRecognizer, HintsArePriorsOverWhatCld2Saw) {
    const std::string mixed = "shalom שלום עולם";
    EXPECT_EQ(top(recognize(mixed)), "he");
    // A hint of 1.0 for en against 0.01 for he turns the top answer from he to en.
    EXPECT_EQ(top(recognize(mixed, {}, {{"en", 1.0}, {"he", 0.01}})), "en");
    // A language CLD2 did not see cannot be hinted into the answer.
    EXPECT_FALSE(recognize(mixed, {}, {{"fr", 1.0}, {"en", 0.1}, {"he", 0.1}}).contains("fr"));
}

TEST(Cld2LanguageRecognizer, AnUnreliableAnswerIsNeverCertain) {
    // A two-letter text is too short to judge reliably, so no hypothesis may exceed 0.5.
    const auto hypotheses = recognize("ok");
    ASSERT_FALSE(hypotheses.empty());
    for (const auto& [code, p] : hypotheses) EXPECT_LE(p, 0.5);
}

TEST(Cld2LanguageRecognizer, MaximumCountAndBadInput) {
    EXPECT_EQ(recognize("shalom שלום עולם", {}, {}, 1).size(), 1u);
    EXPECT_TRUE(recognize("").empty());
    // Digits, punctuation and an emoji hold no language, so at most one hypothesis may come back.
    EXPECT_TRUE(recognize("1234 !!! 🙂").size() <= 1u);
    // Broken UTF-8 and an encoded lone surrogate are repaired, not refused.
    const std::string broken = "Guten Morgen, wie geht es dir heute? \xED\xA0\x80 \xFF\xFE Bis bald!";
    EXPECT_EQ(top(recognize(broken)), "de");
    // A 1 MiB run of one letter only has to return without crashing; its answer is not checked.
    const std::string huge(1 << 20, 'a');
    (void)recognize(huge);
}

// One character CLD2 refuses would make it look at nothing at all.
TEST(Cld2LanguageRecognizer, CharactersCld2RefusesDoNotHideTheLanguage) {
    const std::string before = "Kannst du mir bitte den Bericht ";
    const std::string after = "bis Freitag schicken? Ich brauche ihn dringend.";
    const std::string refusedCharacters[] = {"\v", std::string(1, '\0'), "\x1B", "\x7F", "\u0085", "\uFFFE",
                                             "\uFDD0", "\U0001FFFF"};
    for (const std::string& refused : refusedCharacters) {
        // A failure prints the first byte of the character that was tried.
        EXPECT_EQ(top(recognize(before + refused + after)), "de") << static_cast<unsigned>(refused.front());
    }
    // What CLD2 takes is left alone.
    EXPECT_EQ(top(recognize(before + "\t\r\n\f" + after)), "de");
    // A text made only of refused characters gives no hypotheses.
    EXPECT_TRUE(recognize("\v\x01\x7F").empty());
}

TEST(ScriptedLanguageRecognizer, GivesExactHypothesesAndRemembersTheQuestion) {
    auto script = std::make_shared<ScriptedLanguageRecognizer::Script>();
    // The first answer serves any text; the second serves only "hola".
    script->answer({{"de", 0.6}, {"en", 0.3}, {"fr", 0.1}});
    script->answer("hola", {{"es", 0.7}});

    ScriptedLanguageRecognizer recognizer(script);
    recognizer.setLanguageHints({{"en", 0.25}});
    recognizer.processString("guten tag");
    // Hints do not change a scripted answer; maximum 2 cuts the list to its two most probable
    // entries.
    EXPECT_EQ(recognizer.languageHypotheses(2), (LanguageHypotheses{{"de", 0.6}, {"en", 0.3}}));
    recognizer.setLanguageConstraints({"en", "fr"});
    EXPECT_EQ(recognizer.languageHypotheses(3), (LanguageHypotheses{{"en", 0.3}, {"fr", 0.1}}));
    recognizer.processString("hola");
    // The constraints set earlier still hold, so the answer for "hola" is filtered down to
    // nothing.
    EXPECT_EQ(recognizer.languageHypotheses(3), LanguageHypotheses{});

    const auto asked = script->asked();
    // One question is recorded per languageHypotheses call, not per processString, which makes
    // three.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, "guten tag");
    EXPECT_EQ(asked[0].maximum, 2u);
    EXPECT_EQ(asked[0].hints, (LanguageHints{{"en", 0.25}}));
    EXPECT_EQ(asked[1].constraints, (std::vector<std::string>{"en", "fr"}));
}

TEST(LanguageRecognizer, MakeUsesTheInstalledFactoryUntilItIsRemoved) {
    auto script = std::make_shared<ScriptedLanguageRecognizer::Script>();
    script->answer({{"sv", 0.9}});
    LanguageRecognizer::setFactory(ScriptedLanguageRecognizer::factory(script));
    auto scripted = LanguageRecognizer::make();
    scripted->processString("Could you send me the quarterly report before Friday afternoon?");
    EXPECT_EQ(top(scripted->languageHypotheses(1)), "sv");

    // Removing the factory makes make return the CLD2 recognizer again; leaving the scripted one
    // installed would change what later tests get.
    LanguageRecognizer::setFactory(nullptr);
    auto real = LanguageRecognizer::make();
    real->processString("Could you send me the quarterly report before Friday afternoon?");
    EXPECT_EQ(top(real->languageHypotheses(1)), "en");
}

// Returns nullopt rather than echoing the code back for an unknown code, an empty one, or one
// carrying a keyword; names come in the locale's own language.
TEST(Locale, LanguageNamesWithoutSubstitution) {
    const Locale english{"en"};
    EXPECT_EQ(english.languageName("ko"), "Korean");
    EXPECT_EQ(english.languageName("pt"), "Portuguese");
    EXPECT_EQ(english.languageName("xx"), std::nullopt);
    EXPECT_EQ(english.languageName(""), std::nullopt);
    EXPECT_EQ(english.languageName("ko@calendar=dangi"), std::nullopt);
    EXPECT_EQ(Locale{"ko"}.languageName("en"), "영어");
}

// A language-only or empty id has no region or currency; the empty id reports the us measurement
// system, and en_GB reports uk.
TEST(Locale, RegionCurrencyAndMeasurement) {
    const struct {
        const char* id;
        std::optional<std::string> region;
        std::optional<std::string> currency;
        Locale::Measurement measurement;
    } cases[] = {
        {"en_US", "US", "USD", Locale::Measurement::us},    {"ko_KR", "KR", "KRW", Locale::Measurement::metric},
        {"en_GB", "GB", "GBP", Locale::Measurement::uk},    {"sq_AL", "AL", "ALL", Locale::Measurement::metric},
        {"de_DE", "DE", "EUR", Locale::Measurement::metric}, {"ko", std::nullopt, std::nullopt, Locale::Measurement::metric},
        {"", std::nullopt, std::nullopt, Locale::Measurement::us},
    };
    for (const auto& c : cases) {
        const Locale locale{c.id};
        EXPECT_EQ(locale.regionCode(), c.region) << c.id;
        EXPECT_EQ(locale.currencyCode(), c.currency) << c.id;
        EXPECT_EQ(locale.measurementSystem(), c.measurement) << c.id;
    }
}

}  // namespace
}  // namespace velmoran::platform
