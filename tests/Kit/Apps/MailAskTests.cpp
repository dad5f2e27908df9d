// Mail questions, the numbers that answer them, the mail route over the hub,
// and the records of mail.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailItem.hpp"
#include "VelmoranKit/Apps/MailRoute.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"

namespace velmoran {

void PrintTo(const MailAsk& ask, std::ostream* out) {
    *out << "{" << rawValue(ask.kind) << " | from " << ask.from << " | about " << ask.about << "}";
}

namespace {

using Kind = MailAsk::Kind;

struct AskCase {
    std::string text;
    std::optional<MailAsk> want;
};

MailAsk ask(Kind kind, std::string from = "", std::string about = "") {
    return MailAsk{kind, std::move(from), std::move(about)};
}

TEST(MailAskParse, KindsSendersAndRefusals) {
    const std::vector<AskCase> cases{
        // number kinds, the sender before or after the label
        {"쿠팡 송장번호 뭐야", ask(Kind::tracking, "쿠팡")},
        {"송장번호 알려줘", ask(Kind::tracking)},
        {"what's my tracking number", ask(Kind::tracking)},
        {"reservation number for Hilton", ask(Kind::reservation, "hilton")},
        {"my booking confirmation", ask(Kind::reservation)},
        {"대한항공 예약번호", ask(Kind::reservation, "대한항공")},
        {"amazon order number", ask(Kind::invoice, "amazon")},
        {"영수증 번호", ask(Kind::invoice)},
        // last mail
        {"김민수한테 온 마지막 메일", ask(Kind::last, "김민수")},
        {"최근에 팀장님이 보낸 메일", ask(Kind::last, "팀장님")},
        {"last email from Acme", ask(Kind::last, "acme")},
        {"Tom's latest email", ask(Kind::last, "tom")},
        {"mails from sarah", ask(Kind::last, "sarah")},
        {"messages from Jane", ask(Kind::last, "jane")},
        {"messages from work", std::nullopt},
        {"last email from someone", std::nullopt},
        {"아무가 보낸 마지막 메일", std::nullopt},
        {"mails from work", std::nullopt},
        // what someone wrote
        {"what did Sarah say about the budget", ask(Kind::about, "sarah", "budget")},
        {"find the email from Tom about invoices", ask(Kind::about, "tom", "invoices")},
        {"the contract mail from acme", ask(Kind::about, "acme", "contract")},
        {"find emails about the offsite", ask(Kind::about, "", "offsite")},
        {"민수님이 예산 관련해서 뭐라고 했지", ask(Kind::about, "민수", "예산")},
        {"민수가 그거 얘기 뭐라고 했지", std::nullopt},
        {"민수가 보낸 메일 찾아줘", ask(Kind::last, "민수")},
        {"메일에서 계약서 찾아줘", ask(Kind::about, "", "계약서")},
        {"what did they say about the budget", std::nullopt},
        // refusals
        {"what's my verification code", std::nullopt},
        {"인증번호 알려줘", std::nullopt},
        {"my password reset email", std::nullopt},
        {"로그인 코드 뭐야", std::nullopt},
        {"can you find my tracking number", std::nullopt},
        {"송장번호 알려주세요", std::nullopt},
        {"tracking\nnumber", std::nullopt},
        {std::string(68, 'x') + " order number", std::nullopt},
        {std::string(67, 'x') + " order number", ask(Kind::invoice, std::string(60, 'x'))},
        {"hello there", std::nullopt},
        // a question mark keeps the said readers out, not the others
        {"what did Sarah say about the budget?", std::nullopt},
        {"tracking number？", std::nullopt},
        {"tracking number?", ask(Kind::tracking)},
        // metacharacters are words, not patterns
        {"order number for C++ team", ask(Kind::invoice, "c team")},
    };
    for (const auto& c : cases) EXPECT_EQ(MailAsk::parse(c.text), c.want) << c.text;
}

TEST(MailAskPlain, WordsKeptAndDropped) {
    EXPECT_EQ(MailAsk::plain("a@b.com, -x_y & z... or and around w v u"), "a@b.com x_y & z... w");
    EXPECT_EQ(MailAsk::plain("--.hello"), "hello");
    EXPECT_EQ(MailAsk::plain("(a+)+$ \\E"), "a E");
    EXPECT_EQ(MailAsk::plain(std::string(100, 'x')), std::string(60, 'x'));
    EXPECT_EQ(MailAsk::plain("e\u0301t\u00E9 한국어"), "e\u0301t\u00E9 한국어");
    EXPECT_EQ(MailAsk::loose("?!"), ask(Kind::recent));
    EXPECT_EQ(MailAsk::loose("the budget!"), ask(Kind::about, "", "budget"));
    EXPECT_EQ(ask(Kind::about, "tom", "").words(), "tom");
    EXPECT_EQ(ask(Kind::about, "tom", "budget").words(), "budget");
    EXPECT_EQ(mailAskKindFromRaw("tracking"), Kind::tracking);
    EXPECT_EQ(mailAskKindFromRaw("x"), std::nullopt);
}

TEST(MailAskLoose, TheRequestsOwnWordsAreNoSearchTerms) {
    // Words that only shape the request are not searched for; a person
    // named after "from" is whom the mail came from.
    const std::vector<std::pair<const char*, MailAsk>> cases{
        {"email about the budget in gmail", ask(Kind::about, "", "budget")},
        {"messages from Jane", ask(Kind::last, "Jane")},
        {"e-mails from Jane Park about the Q3 plan", ask(Kind::about, "Jane Park", "Q3 plan")},
        {"mail from jane@acme.com in google mail", ask(Kind::last, "jane@acme.com")},
        {"the message in my Outlook", ask(Kind::recent)},
        {"mail from last week", ask(Kind::about, "", "last week")},
        {"messages from me", ask(Kind::about, "", "me")},
        {"예산 메일", ask(Kind::about, "", "예산")},
        // Korean says "about" after the subject, and 대한 and 관한 take the particle 에
        {"예산안 관련 메일", ask(Kind::about, "", "예산안")},
        {"예산안 관련된 이메일", ask(Kind::about, "", "예산안")},
        {"예산안에 대한 메일", ask(Kind::about, "", "예산안")},
        {"예산안 에 관한 메일", ask(Kind::about, "", "예산안")},
        {"비자 관련 서류", ask(Kind::about, "", "비자 서류")},
        // words that only hold those letters are the user's own
        {"관련자 명단 메일", ask(Kind::about, "", "관련자 명단")},
        {"예산관련 메일", ask(Kind::about, "", "예산관련")},
        {"대한항공 예약 메일", ask(Kind::about, "", "대한항공 예약")},
        {"회사에 메일", ask(Kind::about, "", "회사에")},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(MailAsk::loose(text), want) << text;
}

TEST(MailAskQuery, GmailAndGraphSearchTexts) {
    const std::optional<std::string> none;
    const std::optional<std::string> exact = std::string("tom@acme.com");
    EXPECT_EQ(ask(Kind::about, "tom baker", "q3 budget").query(none), R"(from:("tom" "baker") "q3" "budget")");
    EXPECT_EQ(ask(Kind::about, "tom baker", "q3 budget").query(exact), R"(from:tom@acme.com "q3" "budget")");
    EXPECT_EQ(ask(Kind::about).query(none), "");
    EXPECT_EQ(ask(Kind::last).query(none), "newer_than:1y from:()");
    EXPECT_EQ(ask(Kind::last, "acme").query(std::string("not an address")), R"(newer_than:1y from:("acme"))");
    EXPECT_EQ(ask(Kind::recent).query(exact), "newer_than:14d in:inbox");
    EXPECT_EQ(ask(Kind::tracking, "coupang").query(exact),
              R"(newer_than:90d {송장 운송장 배송 택배 tracking shipped shipment "out for delivery"})");

    EXPECT_EQ(ask(Kind::recent).kql(exact), std::nullopt);
    EXPECT_EQ(ask(Kind::last).kql(none), std::nullopt);
    EXPECT_EQ(ask(Kind::last, "Tom NEAR Baker").kql(none), "from:Tom AND from:Baker");
    EXPECT_EQ(ask(Kind::about, "tom", "not budget").kql(exact), "from:tom@acme.com AND budget");
    EXPECT_EQ(ask(Kind::invoice).kql(none),
              "(invoice OR receipt OR order OR 인보이스 OR 청구서 OR 세금계산서 OR 영수증 OR 주문번호)");
}

TEST(MailNumber, ByKind) {
    struct Case {
        const char* text;
        Kind kind;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases{
        {"Tracking number: 1234567", Kind::tracking, std::nullopt},
        {"Tracking number: 123456789", Kind::tracking, "123456789"},
        {"운송장 번호 1234 5678 9012", Kind::tracking, "1234 5678 9012"},
        {"Invoice #A123", Kind::invoice, "A123"},
        {"Invoice #AB12", Kind::invoice, std::nullopt},
        {"주문번호는 2026-05-ABC9", Kind::invoice, "2026-05-ABC9"},
        {"Record locator: QWERTY", Kind::reservation, "QWERTY"},
        {"Record locator: QWERT", Kind::reservation, std::nullopt},
        {"Confirmation code: qwerty", Kind::reservation, std::nullopt},
        {"Booking reference ABC12X then more", Kind::reservation, "ABC12X"},
        {"예약번호: AB12CD34", Kind::reservation, "AB12CD34"},
        {"Booking reference ABCDE, PNR: XY12Z9", Kind::reservation, "XY12Z9"},
        {"Tracking number: 123456789", Kind::last, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Mail::number(c.text, c.kind), c.want) << c.text;
}

TEST(MailRouteNamed, AppWordsAndTheirRemoval) {
    struct Case {
        const char* text;
        std::optional<std::string> app;
        const char* unnamed;
    };
    const std::vector<Case> cases{
        {"find the invoice in my gmail", "gmail", "find the invoice"},
        {"What's on my Outlook calendar", std::nullopt, "What's calendar"},
        {"search outlook for the receipt", "outlook-mail", "for the receipt"},
        {"지메일에서 영수증 찾아 줘", "gmail", "영수증 찾아 줘"},
        {"check my hotmail and gmail", "gmail", "check my and"},
        {"gmail: invoice from Acme", "gmail", "invoice from Acme"},
        {"the gmailer", "gmail", "the gmailer"},
        {"아웃룩 메일에서 영수증 찾아 줘", "outlook-mail", "영수증 찾아 줘"},
        {"invoice in Outlook Mail?", "outlook-mail", "invoice ?"},
        {"アウトルックのメール", "outlook-mail", "アウトルックのメール"},
        {"no app here", std::nullopt, "no app here"},
        // The colon after the app's name parts an order from the mail's text.
        {"draft a reply to Jane in Gmail: I'll be there", "gmail", "draft a reply to Jane : I'll be there"},
        {"draft a reply to Jane in my outlook：ok", "outlook-mail", "draft a reply to Jane ：ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MailRoute::named(c.text), c.app) << c.text;
        EXPECT_EQ(MailRoute::unnamed(c.text), c.unnamed) << c.text;
    }
}

TEST(MailRouteAsks, NamedAppOrTheFirstConnected) {
    testing::Hub both;
    both.add("gmail", "g1");
    both.add("outlook-mail", "o1");
    testing::Hub outlookOnly;
    outlookOnly.add("outlook-mail", "o1");
    testing::Hub none;

    const Connections& b = *both.hub;
    EXPECT_TRUE(MailRoute::asks("invoice in outlook", "outlook-mail", b, false));
    EXPECT_FALSE(MailRoute::asks("invoice in outlook", "gmail", b, true));
    EXPECT_FALSE(MailRoute::asks("what's on my outlook calendar", "outlook-mail", b, true));
    EXPECT_FALSE(MailRoute::asks("what's on my outlook calendar", "gmail", b, true));
    EXPECT_TRUE(MailRoute::asks("my invoice", "gmail", b, false));
    EXPECT_FALSE(MailRoute::asks("my invoice", "outlook-mail", b, false));
    EXPECT_TRUE(MailRoute::asks("my invoice", "outlook-mail", b, true));
    EXPECT_TRUE(MailRoute::asks("my invoice", "outlook-mail", *outlookOnly.hub, false));
    EXPECT_FALSE(MailRoute::asks("my invoice", "gmail", *outlookOnly.hub, false));
    EXPECT_FALSE(MailRoute::asks("my invoice", "gmail", *none.hub, false));

    EXPECT_EQ(b.mailApps(), (std::vector<std::string>{"gmail", "outlook-mail"}));
    auto services = testing::everyService();
    services.erase("VLMicrosoftClientID");
    EXPECT_EQ(testing::Hub(services).hub->mailApps(), std::vector<std::string>{"gmail"});
    services.erase("VLGoogleGmail");
    EXPECT_TRUE(testing::Hub(services).hub->mailApps().empty());
}

TEST(MailRecords, EqualOverEveryField) {
    MailItem item{"id1", "t1", MailSender{"Pat", "pat@x.com", true, false}, "Hi", platform::Date{100}, "",
                  "<a@x>", {"me@x.com"}, "", false, std::nullopt, "google:1"};
    MailItem read = item;
    read.text = "body";
    EXPECT_NE(item, read);
    MailItem linked = item;
    linked.link = "";
    EXPECT_NE(item, linked);  // an empty link is not an absent one
    const MailFound found{"42", item, {}, Kind::invoice};
    MailFound more = found;
    more.others.push_back(found);
    EXPECT_NE(found, more);
    EXPECT_EQ(found, (MailFound{"42", item, {}, Kind::invoice}));
}

}  // namespace
}  // namespace velmoran
