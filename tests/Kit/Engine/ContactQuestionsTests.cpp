#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Transliteration.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

void PrintTo(const ContactAsk& a, std::ostream* out) {
    *out << "field " << static_cast<int>(a.field) << " names [";
    for (const auto& n : a.names) *out << n << ";";
    *out << "] kind " << a.kind.value_or("-");
}

namespace {

using Field = ContactAsk::Field;
using Names = std::vector<std::string>;

ContactAsk asked(Field field, Names names, std::optional<std::string> kind = std::nullopt) {
    ContactAsk a;
    a.field = field;
    a.names = std::move(names);
    a.kind = std::move(kind);
    return a;
}

TEST(ContactQuestions, ThreeLanguagesSelfWordsAndKinds) {
    // Names of four Latin letters or more also get ICU's Hangul spelling.
    const std::string anna = platform::latinHangul("anna");
    struct Case {
        const char* text;
        std::optional<ContactAsk> ask;
    };
    const Case cases[] = {
        {"내 전화번호 알려줘", asked(Field::phone, {"내"})},
        {"제 이메일 주소 뭐지?", asked(Field::email, {"제"})},
        {"what's my email", asked(Field::email, {"my"})},
        {"show me my home address", asked(Field::address, {"my"})},
        {"지민이 휴대폰 번호 알려줘", asked(Field::phone, {"지민이", "지민"}, "mobile")},
        {"김민준 과장님 회사 전화번호 알려줘", asked(Field::phone, {"김민준 과장님", "김민준 과장", "김민준"}, "work")},
        {"what's Anna's email?", asked(Field::email, {"Anna", anna})},
        {"Anna's work phone number please", asked(Field::phone, {"Anna", anna}, "work")},
        {"email of Anna Smith please", asked(Field::email, {"Anna Smith"})},
        {"mom birthday", asked(Field::birthday, {"mom"})},
        {"Anna 전화번호", asked(Field::phone, {"Anna", anna})},
        {"田中さんの携帯番号を教えてください", asked(Field::phone, {"田中"}, "mobile")},
        {"田中の誕生日", asked(Field::birthday, {"田中"})},
        {"佐藤さんのメールアドレス", asked(Field::email, {"佐藤"})},
        // Steps that refuse.
        {"happy birthday", std::nullopt},
        {"会社の電話番号", std::nullopt},
        {"東京住所", std::nullopt},
        {"그 사람 번호 뭐였더라 내일 회의에서 물어볼게 기억해 두고 꼭 다시 알려줘 알겠지", std::nullopt},
        {"", std::nullopt},
        {"  ?! ", std::nullopt},
        {"전화번호\n알려줘", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ContactAsk::parse(c.text), c.ask) << c.text;
}

TEST(ContactQuestions, KoreanStepDecidesForAKoreanPhrase) {
    // A Korean phrase before the field words that is not a person ends the
    // reading: no later step gets to try it.
    EXPECT_EQ(ContactAsk::parse("사무실 주소"), std::nullopt);
    EXPECT_EQ(ContactAsk::parse("회의 번호 알려줘"), std::nullopt);
}

TEST(ContactQuestions, MetacharactersInNamesAreText) {
    for (const char* text : {"(a+)+$ phone number", "\\E's email", "C++ sync's phone", "[x]'s address"}) {
        EXPECT_NO_THROW((void)ContactAsk::parse(text)) << text;
    }
    const auto v = ContactAsk::variants("(a+)+$님");
    EXPECT_EQ(v, (Names{"(a+)+$님", "(a+)+$"}));
}

TEST(ContactVariants, PrefixesParticlesHonorificsAndTitles) {
    struct Case {
        const char* phrase;
        Names variants;
    };
    const Case cases[] = {
        {"우리 김 부장님께서", {"김 부장님께서", "김 부장님", "김 부장"}},
        {"my Anna's", {"Anna's", "Anna", platform::latinHangul("anna")}},
        {"민준이", {"민준이", "민준"}},
        {"민지한테", {"민지한테", "민지"}},
        {"수아 언니랑", {"수아 언니랑", "수아 언니", "수아"}},
        {"박지성 대표님", {"박지성 대표님", "박지성 대표", "박지성"}},
        {"제임스", {"제임스", "James"}},
        {"김", {}},
        {"", {}},
        {"Min Jun", {"Min Jun"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ContactAsk::variants(c.phrase), c.variants) << c.phrase;
}

TEST(ContactVariants, RomanisedKoreanNameGainsItsHangulSpelling) {
    // Only what ICU's own transform gives is pinned.
    const std::string hangul = platform::latinHangul("minjun");
    ASSERT_EQ(hangul, "민준");
    const Names v = ContactAsk::variants("minjun");
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], "minjun");
    EXPECT_EQ(v[1], hangul);
    // The respelled form is tried too; duplicates are dropped.
    const Names jung = ContactAsk::variants("jungwoo");
    EXPECT_EQ(jung.front(), "jungwoo");
    for (std::size_t i = 1; i < jung.size(); ++i) EXPECT_NE(jung[i], jung[i - 1]);
}

TEST(ContactVariants, ClosedSyllables) {
    EXPECT_TRUE(ContactAsk::closed("각"));
    EXPECT_FALSE(ContactAsk::closed("가"));
    EXPECT_FALSE(ContactAsk::closed("A"));
    EXPECT_FALSE(ContactAsk::closed(std::nullopt));
}

ContactCard card(std::string name, std::string organization = "") {
    ContactCard c;
    c.name = std::move(name);
    c.organization = std::move(organization);
    return c;
}

TEST(ContactAnswers, ValuesByLabelAndKind) {
    ContactCard c = card("Anna");
    c.phones = {{"home", "02-111"}, {"iPhone", "010-222"}, {"work", "02-333"}};
    EXPECT_EQ(asked(Field::phone, {"Anna"}).values(c, false), "010-222");
    EXPECT_EQ(asked(Field::phone, {"Anna"}, "work").values(c, false), "02-333");
    EXPECT_EQ(asked(Field::phone, {"Anna"}, "home").values(c, true), "02-111");

    ContactCard two = card("Bo");
    two.phones = {{"home", "1"}, {"", "2"}};
    EXPECT_EQ(asked(Field::phone, {"Bo"}).values(two, false), "home 1\n2");
    two.phones = {{"home", "5"}, {"work", "5"}};
    EXPECT_EQ(asked(Field::phone, {"Bo"}).values(two, false), "5");

    ContactCard addressed = card("Cy");
    addressed.addresses = {{"work", "12 Main St\nSpringfield"}};
    EXPECT_EQ(asked(Field::address, {"Cy"}, "home").values(addressed, false), "12 Main St, Springfield");

    ContactCard many = card("Di");
    for (int i = 1; i <= 5; ++i) many.emails.push_back({"", "d" + std::to_string(i) + "@x.io"});
    EXPECT_EQ(asked(Field::email, {"Di"}).values(many, false), "d1@x.io\nd2@x.io\nd3@x.io\nd4@x.io");
    EXPECT_EQ(asked(Field::email, {"Di"}).values(card("Ed"), false), std::nullopt);
}

TEST(ContactAnswers, BirthdaysNeverReadOutOfRange) {
    struct Case {
        std::optional<int> month;
        std::optional<int> day;
        std::optional<std::string> ko;
        std::optional<std::string> en;
    };
    const Case cases[] = {
        {3, 5, "3월 5일", "Mar 5"},
        {12, 31, "12월 31일", "Dec 31"},
        {0, 5, std::nullopt, std::nullopt},
        {13, 5, std::nullopt, std::nullopt},
        {3, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, 5, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ContactCard b = card("Fay");
        b.birthday = DateParts{};
        b.birthday->month = c.month;
        b.birthday->day = c.day;
        EXPECT_EQ(asked(Field::birthday, {"Fay"}).values(b, true), c.ko);
        EXPECT_EQ(asked(Field::birthday, {"Fay"}).values(b, false), c.en);
    }
}

TEST(ContactAnswers, MissingSentencesInEnglishAndKorean) {
    const auto saved = Words::bundle();
    Words::setBundle(Words::wordsIn("en"));
    const ContactCard acme = card("", "Acme");
    EXPECT_EQ(asked(Field::phone, {"x"}).missing(acme), "Acme has no phone number in your contacts.");
    EXPECT_EQ(asked(Field::email, {"x"}).missing(acme), "Acme has no email in your contacts.");
    EXPECT_EQ(asked(Field::address, {"x"}).missing(acme), "Acme has no address in your contacts.");
    EXPECT_EQ(asked(Field::birthday, {"x"}).missing(card("Kim $1 \\")), "Kim $1 \\ has no birthday in your contacts.");
    Words::setBundle(Words::wordsIn("ko"));
    EXPECT_EQ(asked(Field::phone, {"x"}).missing(card("민지")), "연락처에 민지의 전화번호가 없어요.");
    EXPECT_EQ(asked(Field::birthday, {"x"}).missing(card("민지")), "연락처에 민지의 생일이 없어요.");
    Words::setBundle(saved);
}

TEST(ContactAnswers, NamesTellNamesakesApart) {
    EXPECT_EQ(Contact::names({card("Kim", "Alpha"), card("Kim", "Beta"), card("Lee", "Gamma")}),
              "Kim (Alpha), Kim (Beta), Lee");
    EXPECT_EQ(Contact::names({card("Kim", "Alpha")}), "Kim");
    EXPECT_EQ(Contact::names({}), "");
    EXPECT_EQ(Contact::name(card(std::string(50, 'a'))), std::string(40, 'a'));
    EXPECT_EQ(Contact::line("  a\r\n\tb  "), "a, b");
}

}  // namespace
}  // namespace velmoran
