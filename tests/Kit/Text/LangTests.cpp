#include "VelmoranKit/Text/Lang.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Intelligence/LanguageRecognizer.hpp"

namespace velmoran {
namespace {

using platform::LanguageHints;
using platform::LanguageRecognizer;
using platform::ScriptedLanguageRecognizer;
using Languages = std::vector<std::string>;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

// Every recognizer Lang makes answers from one script the test writes.
class LangDetect : public ::testing::Test {
protected:
    void SetUp() override { LanguageRecognizer::setFactory(ScriptedLanguageRecognizer::factory(script)); }
    void TearDown() override { LanguageRecognizer::setFactory(nullptr); }

    std::shared_ptr<ScriptedLanguageRecognizer::Script> script =
        std::make_shared<ScriptedLanguageRecognizer::Script>();
};

TEST(Lang, BaseCodes) {
    EXPECT_EQ(Lang::base("zh-Hant-TW"), "zh");
    EXPECT_EQ(Lang::base("EN_us"), "en");
    EXPECT_EQ(Lang::base("ko"), "ko");
    EXPECT_EQ(Lang::base(""), "");
    EXPECT_EQ(Lang::base("-KR"), "");
}

TEST(Lang, LettersBlankWhatSaysNothingOfTheLanguage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"see https://example.com/a?b=1 now", "see   now"},
        {"mail kim.lee+x@mail.example.co.kr soon", "mail   soon"},
        {"run ```let x = 1\nprint(x)``` then `ls -la` ok", "run   then   ok"},
        {"hi @name and #tag :smile: there", "hi   and     there"},
        {"room 1203 at 5", "room   at  "},
        {"plain words stay", "plain words stay"},
    };
    for (const auto& [text, reduced] : cases) EXPECT_EQ(Lang::letters(text), reduced) << text;
}

TEST(Lang, LettersJudgeALongTextOnItsTwoEnds) {
    const std::string head = repeat("a", 800);
    const std::string middle = repeat("가", 400);
    const std::string tail = repeat("b", 300);
    EXPECT_EQ(Lang::letters(head + middle + tail), head + " " + tail);
    // 1200 UTF-16 units is not yet long.
    const std::string short1200 = repeat("x", 1200);
    EXPECT_EQ(Lang::letters(short1200), short1200);
    // A mail of 2,000 characters with Korean in the middle only reads as English.
    const std::string mail = repeat("Please find the report attached. ", 30) + repeat("안녕하세요 ", 100) +
                             repeat("Thanks again for everything. ", 12);
    EXPECT_EQ(Lang::detect(mail, {}), "en");
}

struct DetectCase {
    std::string text;
    Languages languages;
    std::string expected;
};

TEST_F(LangDetect, EachStepOfTheChoice) {
    const std::vector<DetectCase> cases = {
        // Nothing to go on: the user's first language, else English.
        {"", {"de-DE", "ko"}, "de"},
        {"123 !!!", {"de-DE", "ko"}, "de"},
        {"", {}, "en"},
        {"🙂🙂 …", {"ja_JP"}, "ja"},
        // Other scripts.
        {"Привіт, як справи?", {"en"}, "uk"},
        {"Љубав", {"en"}, "ru"},
        {"Љубав", {"sr-Latn", "en"}, "sr"},
        {"Привет как дела", {"en", "bg"}, "bg"},
        {"Привет как дела", {"en"}, "ru"},
        {"Привет как дела", {"ru", "uk"}, "uk"},
        {"漢字漢字 и", {}, "ru"},
        {"پدر و مادر", {}, "fa"},
        {"مرحبا بك", {}, "ar"},
        {"مرحبا بك", {"en", "ur"}, "ur"},
        {"αβ של", {}, "el"},
        {"สวัสดีครับ", {"en"}, "th"},
        {"नमस्ते दुनिया", {}, "hi"},
        // Japanese, Korean, Chinese.
        {"안녕하세요", {"en", "ja"}, "ko"},
        {"meeting notes에 추가", {"en"}, "ko"},
        {"中文文本", {}, "zh"},
        {"中文文本", {"ja-JP"}, "ja"},
        {"中文の本", {"zh"}, "ja"},
        // Short Latin text: the user's first Latin-script language.
        {"Hello", {"ko"}, "en"},
        {"Hello", {"ko", "de"}, "de"},
        // Unaccented Vietnamese.
        {"toi di lam roi, mai gui em", {"en", "vi"}, "vi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lang::detect(c.text, c.languages), c.expected) << c.text;
    }
    // None of the steps above needed the recognizer.
    EXPECT_TRUE(script->asked().empty());

    // Without the particle the Korean step gives way and the recognizer decides.
    script->answer({{"en", 0.9}});
    EXPECT_EQ(Lang::detect("meeting notes 추가", {"en"}), "en");
    EXPECT_EQ(script->asked().size(), 1u);
}

TEST_F(LangDetect, VietnameseWordsAmongManyOthersGoOnToTheRecognizer) {
    script->answer({{"en", 0.9}});
    const std::string text = "toi di lam " + repeat("other words here that are plenty many ", 4);
    EXPECT_EQ(Lang::detect(text, {"vi"}), "en");
    EXPECT_FALSE(script->asked().empty());
}

struct RecognizedCase {
    std::string name;
    std::string text;
    Languages languages;
    platform::LanguageHypotheses hypotheses;
    std::string expected;
};

TEST_F(LangDetect, OtherLatinAndTheRecognizerStep) {
    const std::string polish = "Zażółć gęślą jaźń, proszę bardzo dziś";  // marks, 40 characters
    const std::string plain30 = "Dobry wieczor, jak sie masz dzisiaj moj drogi?";  // no marks, 30+ letters
    const std::string short20 = "Hola amigo mio";                        // under 30 letters
    const std::vector<RecognizedCase> cases = {
        {"marks over 0.85", polish, {"en"}, {{"pl", 0.9}}, "pl"},
        {"marks at 0.85 is not enough", polish, {"en"}, {{"pl", 0.85}}, "en"},
        {"without marks 0.95 is needed", plain30, {"en"}, {{"pl", 0.9}, {"en", 0.05}}, "en"},
        {"without marks over 0.95", plain30, {"en"}, {{"pl", 0.96}}, "pl"},
        {"the user's own other-Latin language over 0.3", plain30, {"en", "cs"}, {{"cs", 0.35}, {"en", 0.6}}, "cs"},
        {"earlier code in order wins", polish, {"en"}, {{"cs", 0.9}, {"pl", 0.95}}, "cs"},
        {"mine when the top is weak", plain30, {"hu"}, {{"de", 0.4}}, "hu"},
        {"mine when the top is not Latin-script", plain30, {"hu"}, {{"ja", 0.9}}, "hu"},
        {"not mine when the top is the user's", plain30, {"hu", "de"}, {{"de", 0.4}}, "de"},
        {"the user's language wins whatever its probability", plain30, {"en", "it"}, {{"it", 0.2}}, "it"},
        {"English is English", plain30, {"de"}, {{"en", 0.1}}, "en"},
        {"a long text over 0.5", plain30, {"en"}, {{"es", 0.55}}, "es"},
        {"a short text needs over 0.8", short20, {"en"}, {{"es", 0.75}}, "en"},
        {"a short text over 0.8", short20, {"en"}, {{"es", 0.85}}, "es"},
        {"no hypothesis: the Latin fallback", short20, {"ko", "fr"}, {}, "fr"},
        {"Indonesian only for a user who has it", short20, {"en"}, {{"id", 0.99}}, "en"},
        {"Indonesian for a user who has it", short20, {"en", "id"}, {{"id", 0.3}}, "id"},
    };
    for (const auto& c : cases) {
        script->answer(c.hypotheses);
        EXPECT_EQ(Lang::detect(c.text, c.languages), c.expected) << c.name;
    }
}

TEST_F(LangDetect, TheRecognizerIsConstrainedAndHinted) {
    script->answer({{"fr", 0.9}});
    EXPECT_EQ(Lang::detect("Ceci est une phrase simple", {"fr-FR", "en", "fr"}), "fr");
    const auto asked = script->asked();
    ASSERT_EQ(asked.size(), 1u);  // short, no marks, no other-Latin language: no other-Latin test
    EXPECT_EQ(asked[0].maximum, 2u);
    EXPECT_EQ(asked[0].constraints,
              (Languages{"en", "es", "fr", "de", "it", "pt", "vi", "nl", "tr", "sv", "da", "nb"}));
    LanguageHints expected{{"en", 0.65}, {"fr", 0.9}};
    for (const std::string_view code : Lang::latinScript) expected.try_emplace(std::string(code), 0.02);
    ASSERT_EQ(asked[0].hints.size(), expected.size());
    for (const auto& [code, weight] : expected) EXPECT_NEAR(asked[0].hints.at(code), weight, 1e-9) << code;
}

TEST_F(LangDetect, OtherLatinTestAsksForThreeWithoutConstraints) {
    script->answer({});
    Lang::detect("Zażółć gęślą jaźń, proszę bardzo dziś", {"en"});
    const auto asked = script->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].maximum, 3u);
    EXPECT_TRUE(asked[0].constraints.empty());
    EXPECT_TRUE(asked[0].hints.empty());
    EXPECT_EQ(asked[0].text, "Zażółć gęślą jaźń, proszę bardzo dziś");
}

TEST(LangWithCld2, RealSentences) {
    const std::vector<DetectCase> cases = {
        {"Can you send me the report by Friday afternoon?", {}, "en"},
        {"Kannst du mir bitte den Bericht bis Freitag schicken?", {"en"}, "de"},
        {"Bonjour, je voudrais réserver une table pour deux personnes ce soir.", {"en"}, "fr"},
        {"Hola, ¿cómo estás? Nos vemos mañana en la oficina.", {"en"}, "es"},
        {"Dzień dobry, czy możemy się spotkać jutro w biurze o ósmej?", {"en"}, "pl"},
        {"Xin chào, bạn có khỏe không? Hẹn gặp lại vào ngày mai.", {"en"}, "vi"},
        {"Hei, hvordan har du det i dag? Vi ses i morgen på kontoret.", {"en"}, "nb"},
        {"Selamat pagi, apa kabar? Saya akan datang ke kantor besok.", {"en", "id"}, "id"},
        {"내일 오후 세 시에 회의실에서 만나요.", {"en"}, "ko"},
        {"明日の午後三時に会議室で会いましょう。", {"en"}, "ja"},
        {"明天下午三点在会议室见面。", {"en"}, "zh"},
        {"Привет, как дела? Увидимся завтра.", {"en"}, "ru"},
    };
    for (const auto& c : cases) EXPECT_EQ(Lang::detect(c.text, c.languages), c.expected) << c.text;
}

TEST(LangWithCld2, AnyTextGivesACode) {
    const std::vector<std::string> texts = {
        std::string("bad \xFF\xFE bytes and a lone surrogate \xED\xA0\x80 here"),
        "👨‍👩‍👧‍👦👍🏽🏳️‍🌈 family",
        "e\u0301\u0301\u0301\u0301 a\u0308 \u0915\u094D\u0937",
        repeat("a", 1 << 20),
        repeat("가", 1 << 18),
        "e" + repeat("\u0301", 1 << 19),
        repeat("`", 1 << 20),
        repeat("@a", 1 << 19),
        repeat("가a ", 1 << 18),
    };
    for (const auto& text : texts) {
        const std::string code = Lang::detect(text, {"en"});
        EXPECT_FALSE(code.empty());
        EXPECT_LE(Lang::letters(text).size(), 80'000u);
    }
}

// --- names, codes and targets -------------------------------------------------

TEST(LangNames, EnglishNamesFromLocaleData) {
    EXPECT_EQ(Lang::name("ko-KR"), "Korean");
    EXPECT_EQ(Lang::name("pt"), "Portuguese");
    EXPECT_EQ(Lang::name("xx-YY"), "xx-YY");
    EXPECT_EQ(Lang::name(""), "");
}

TEST(LangNames, CodesOfNamesAsTheUserWroteThem) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"French", "fr"},   {"FRANÇAIS", "fr"},  {"불어", "fr"},       {"french ", std::nullopt},
        {"프랑스", std::nullopt}, {"English", "en"}, {"영문", "en"},    {"norwegian", "nb"},
        {"indonesian", "id"}, {"스페인어", "es"}, {"한글", "ko"},        {"", std::nullopt},
    };
    for (const auto& [named, code] : cases) EXPECT_EQ(Lang::code(named), code) << named;
}

TEST(LangNames, TranslationTargets) {
    const std::string korean = "내일 오후 세 시에 만나요";
    const std::string english = "See you tomorrow at three";
    EXPECT_EQ(Lang::target(korean, {"ko-KR", "en-US"}), "en");
    EXPECT_EQ(Lang::target(english, {"ko-KR", "en-US"}), "ko");
    EXPECT_EQ(Lang::target(english, {"en-US"}), "ko");
    EXPECT_EQ(Lang::target("Привет, как дела?", {}), "en");
    EXPECT_EQ(Lang::target("明日の午後に会いましょう", {"ja", "ja-JP"}), "en");
    EXPECT_EQ(Lang::target(korean, {"de", "ko"}), "de");
    EXPECT_EQ(Lang::target(korean, {"", "ko"}), "en");
}

TEST(LangNames, Samples) {
    EXPECT_EQ(Lang::sample("zh-Hant"), "中文");
    EXPECT_EQ(Lang::sample("ko"), "가나다");
    EXPECT_EQ(Lang::sample("fr"), "letters");
}

// --- Korean register ----------------------------------------------------------

TEST(LangRegister, RegisterOfTexts) {
    using R = Lang::Register;
    const std::vector<std::pair<std::string, std::optional<R>>> cases = {
        {"Thanks!", std::nullopt},
        {"감사합니다.", R::polite},
        {"밥 먹었어?", R::casual},
        {"안녕하세요 ㅎㅎ", R::polite},
        {"ㅋㅋ 좋네", R::casual},
        {"ㅋㅋ", R::casual},
        {"네", R::polite},
        {"고마워", std::nullopt},
        {"네 알겠습니다. 근데 그건 좀 어려워", R::polite},
        {"\"감사합니다\" 라고 했어", R::casual},
        {"밥 먹었어? 응 먹었어요", R::polite},
        {"야, 뭐하냐", R::casual},
        {"어제 갔었음", R::casual},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Lang::registerOf(text), expected) << text;
}

TEST(LangRegister, PoliteWords) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"주요", false},   {"책요", false},   {"좋은데요", true}, {"했군요", true},   {"좋아요", true},
        {"감사합니다", true}, {"없습니까", true}, {"갑니다", true},  {"합니까", true},   {"가니다", false},
        {"니다", false},   {"하십시오", true}, {"김철수 드림", true}, {"넵", true},      {"네네", true},
        {"요", false},     {"할걸요", true},   {"먹어", false},    {"", false},
    };
    for (const auto& [word, polite] : cases) EXPECT_EQ(Lang::polite(word), polite) << word;
}

TEST(LangRegister, FormalStyle) {
    EXPECT_TRUE(Lang::formal("확인했습니다. 감사합니다"));
    EXPECT_FALSE(Lang::formal("확인했습니다. 감사해요"));
    EXPECT_FALSE(Lang::formal("확인했어"));
    EXPECT_FALSE(Lang::formal(""));
}

TEST(LangRegister, AnyTextGivesAnAnswer) {
    for (const auto& text : {repeat("가", 1 << 18), repeat("좋아요. ", 1 << 16), repeat("ㅋ", 1 << 18),
                             std::string("\xED\xA0\x80 요요 \xFF")}) {
        // None of them uses the formal -니다 style.
        EXPECT_FALSE(Lang::formal(text));
    }
    EXPECT_FALSE(Lang::polite(repeat("ㅋ", 1 << 18)));
    // The register is read from the sentence endings alone.
    EXPECT_EQ(Lang::registerOf(repeat("좋아요. ", 1 << 16)), Lang::Register::polite);
}

}  // namespace
}  // namespace velmoran
