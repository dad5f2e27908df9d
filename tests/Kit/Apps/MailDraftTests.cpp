// Mail drafts: the checks that make one, its RFC 822 text read back, the
// confirmed draft handed out once, and the readers of draft requests.
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailDraft.hpp"
#include "VelmoranKit/Apps/MailDraftAsk.hpp"

namespace velmoran {

// GoogleTest finds this printer by argument-dependent lookup in namespace velmoran, so a failed
// comparison of MailDraftAsk values shows the three fields instead of raw bytes.
void PrintTo(const MailDraftAsk& ask, std::ostream* out) {
    *out << "{to " << ask.to << " | about " << ask.about << " | body " << ask.body << "}";
}

namespace {

using Wrong = MailDraft::Wrong;

// Gives back the Wrong that the MailDraft constructor throws, or nullopt when the draft is made.
// This lets a table of cases compare expected and actual refusals with one EXPECT_EQ.
std::optional<Wrong> refusal(std::vector<std::string> to, const std::string& subject, const std::string& body) {
    try {
        MailDraft draft(std::move(to), subject, body, std::nullopt);
        return std::nullopt;
    } catch (const Wrong& wrong) {
        return wrong;
    }
}

// Builds a MailItem with only the id, thread and message ID set. That is enough for a draft to
// take these values as the mail it answers.
MailItem answered(std::string id, std::string thread, std::string messageID) {
    MailItem item;
    item.id = std::move(id);
    item.thread = std::move(thread);
    item.messageID = std::move(messageID);
    return item;
}

// The table also pins the order of the checks. A blank body beside a 301-character subject reports
// empty, not tooLong. With three addresses, only the first bad one is named. An address refusal
// carries the address exactly as given, leading space included.
TEST(MailDraftMake, RefusalsInOrder) {
    // 64 + 1 + 185 + 4 = 254 characters, the longest address that is accepted; the next line has
    // 186 letters, giving 255, which is refused.
    const std::string at254 = std::string(64, 'a') + "@" + std::string(185, 'b') + ".com";
    const std::string at255 = std::string(64, 'a') + "@" + std::string(186, 'b') + ".com";
    struct Case {
        const char* label;
        std::vector<std::string> to;
        std::string subject;
        std::string body;
        std::optional<Wrong> want;
    };
    // Ten recipients is the most accepted; eleven is refused with no address named. The count, not
    // any single entry, is at fault.
    const std::vector<std::string> ten(10, "a@b.co");
    std::vector<std::string> eleven(11, "a@b.co");
    const std::vector<Case> cases{
        {"no recipients", {}, "s", "b", Wrong(Wrong::Case::address)},
        {"eleven recipients", eleven, "s", "b", Wrong(Wrong::Case::address)},
        {"ten recipients", ten, "s", "b", std::nullopt},
        {"254 characters", {at254}, "s", "b", std::nullopt},
        {"255 characters", {at255}, "s", "b", Wrong(Wrong::Case::address, at255)},
        {"one-letter top label", {"a@b.c"}, "s", "b", Wrong(Wrong::Case::address, "a@b.c")},
        {"leading hyphen in the domain", {"a@-b.co"}, "s", "b", Wrong(Wrong::Case::address, "a@-b.co")},
        {"leading space kept in the error", {" a@b.co"}, "s", "b", Wrong(Wrong::Case::address, " a@b.co")},
        {"header in an address", {"a@b.co\r\nBcc: x@y.co"}, "s", "b", Wrong(Wrong::Case::address, "a@b.co\r\nBcc: x@y.co")},
        {"second of three bad", {"a@b.co", "bad", "worse"}, "s", "b", Wrong(Wrong::Case::address, "bad")},
        {"blank body before a long subject", {"a@b.co"}, std::string(301, 's'), " \n\t ", Wrong(Wrong::Case::empty)},
        {"body of 20001", {"a@b.co"}, "s", std::string(20'001, 'b'), Wrong(Wrong::Case::tooLong)},
        {"body of 20000", {"a@b.co"}, "s", std::string(20'000, 'b'), std::nullopt},
        {"subject of 301", {"a@b.co"}, std::string(301, 's'), "b", Wrong(Wrong::Case::tooLong)},
        {"subject of 300 emoji", {"a@b.co"}, [] {
             std::string s;
             // Each family emoji is five code points, 18 bytes. Since 300 of them pass while 301
             // plain letters fail, the subject limit counts each joined sequence as one character.
             for (int i = 0; i < 300; ++i) s += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
             return s;
         }(), "b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.to, c.subject, c.body), c.want) << c.label;
}

TEST(MailDraftMake, SubjectOneLineAndAnsweredMail) {
    // The leading and trailing spaces, the newline with its following space, and the right-to-left
    // override are expected to fold into the single line "Lunch plans".
    const MailDraft draft({"a@b.co"}, "  Lunch\n plans \u202E ", "hi", answered("m1", "t1", ""));
    EXPECT_EQ(draft.subject, "Lunch plans");
    EXPECT_EQ(draft.thread(), "t1");
    EXPECT_EQ(draft.answers(), "m1");
    // An empty message ID gives no answering value, so no In-Reply-To header is written, even
    // though thread and id are set.
    EXPECT_EQ(draft.answering(), std::nullopt);
    EXPECT_EQ(draft.mime().find("In-Reply-To"), std::string::npos);

    // Identifiers from a stored proposal never write a header of their own.
    const MailDraft forged({"a@b.co"}, "s", "hi", answered("m 1", "t\r\n1", "<a@b>\r\nBcc: x@evil.co"));
    EXPECT_EQ(forged.thread(), std::nullopt);
    EXPECT_EQ(forged.answers(), std::nullopt);
    EXPECT_EQ(forged.answering(), std::nullopt);
    EXPECT_EQ(forged.mime().find("Bcc"), std::string::npos);
    // A message ID with a second '<' inside is refused as a whole; the next line shows that '+'
    // and '=' are allowed.
    EXPECT_EQ(MailDraft({"a@b.co"}, "s", "hi", answered("m1", "t1", "<a<b@c>")).answering(), std::nullopt);
    EXPECT_EQ(MailDraft({"a@b.co"}, "s", "hi", answered("m1", "t1", "<CA+x=y@mail.example>")).answering(),
              "<CA+x=y@mail.example>");
}

TEST(MailDraftMime, ByteForByte) {
    // 100 bytes of 'x' encode to 136 base64 characters: one line of 76 and one of 60, ending in
    // "==" since 100 leaves 1 byte over a multiple of 3. The second recipient is folded onto a new
    // line after the comma.
    const MailDraft ascii({"a@b.co", "c@d.co"}, "Lunch", std::string(100, 'x'), answered("m1", "t1", "<id@x>"));
    EXPECT_EQ(ascii.mime(),
              "To: a@b.co,\r\n c@d.co\r\n"
              "Subject: Lunch\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "In-Reply-To: <id@x>\r\n"
              "References: <id@x>\r\n"
              "\r\n"
              "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\r\n"
              "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA==");

    // 15 characters of 3 bytes: 14 in the first word (42 bytes), 1 in the second.
    const MailDraft korean({"a@b.co"}, "가나다라마바사아자차카타파하가", "a\nb\r\nc\rd", std::nullopt);
    EXPECT_EQ(korean.mime(),
              "To: a@b.co\r\n"
              "Subject: =?UTF-8?B?6rCA64KY64uk652866eI67CU7IKs7JWE7J6Q7LCo7Lm07YOA7YyM7ZWY?=\r\n"
              " =?UTF-8?B?6rCA?=\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "\r\n"
              "YQ0KYg0KYw1k");
}

TEST(MailDraftMime, ReadsBackAsTheSameSubjectAndBody) {
    // Each subject is copied into a std::string; this set covers plain ASCII, Korean with an emoji
    // skin-tone pair, and combining accents.
    for (const std::string subject : {"Quarterly numbers", "예산 관련 회의 일정 다시 잡아요 \U0001F44D\U0001F3FD", "e\u0301te\u0301"}) {
        const std::string body = "첫 줄\r\nsecond line\n" + std::string(300, 'y');
        const std::string text = MailDraft({"a@b.co"}, subject, body, std::nullopt).mime();
        const std::size_t subjectAt = text.find("Subject: ") + 9;
        const std::size_t subjectEnd = text.find("\r\nMIME-Version");
        // The decoded header is compared with the subject a draft stores, not with the raw input.
        // A draft's subject may already be normalised.
        EXPECT_EQ(MIME::header(text.substr(subjectAt, subjectEnd - subjectAt)), MailDraft({"a@b.co"}, subject, "x",
                                                                                           std::nullopt).subject);
        const std::string encoded = text.substr(text.find("\r\n\r\n") + 4);
        // The bare "\n" in the body is expected back as "\r\n", so line ends are made uniform
        // before base64 encoding.
        EXPECT_EQ(MIME::decode(encoded, std::string("base64")), "첫 줄\r\nsecond line\r\n" + std::string(300, 'y'));
        // Every LF in the whole message must follow a CR. at - 1 cannot underflow, since the text
        // begins with "To: ".
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
            EXPECT_EQ(text[at - 1], '\r') << subject;
    }
}

TEST(ConfirmedDraftTake, HandedOutOnceAcrossThreads) {
    // The shared pointer is captured by reference in each lambda; all threads are joined before
    // the count is read, so both stay alive.
    auto confirmed = std::make_shared<ConfirmedDraft>(MailDraft({"a@b.co"}, "s", "b", std::nullopt));
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (confirmed->take()) ++taken;
        });
    for (auto& thread : threads) thread.join();
    // Eight racing take() calls must yield exactly one draft, and a later call still gets nothing.
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(confirmed->take(), std::nullopt);
}

TEST(MailDraftAskParse, RowsAndRefusals) {
    struct Case {
        std::string text;
        std::optional<MailDraftAsk> want;
    };
    // Recipients come back lower-cased, and the Korean honorific suffix is dropped. A body of 2000
    // characters is the longest accepted; 2001 is refused. A leading "please", a vague "him",
    // "about your" and a digits-only body are all refused.
    const std::vector<Case> cases{
        {"draft a reply to Tom: Thanks, see you Monday.", MailDraftAsk{"tom", "", "Thanks, see you Monday."}},
        {"draft a reply to Tom's latest email about the budget: Sounds good", MailDraftAsk{"tom", "budget", "Sounds good"}},
        {"draft a response to Tom Baker saying I'll be late", MailDraftAsk{"tom baker", "", "I'll be late"}},
        {"draft an email to Pat@Example.com about the trip: see you",
         MailDraftAsk{"pat@example.com", "the trip", "see you"}},
        {"gmail draft to sam about lunch: noon works", MailDraftAsk{"sam", "lunch", "noon works"}},
        {"팀장님 메일에 답장 초안 써줘: 확인했습니다", MailDraftAsk{"팀장", "", "확인했습니다"}},
        {"팀장님이 보낸 예산 관련 메일에 답장 초안 써줘: 확인했습니다", MailDraftAsk{"팀장", "예산", "확인했습니다"}},
        {"pat@example.com로 보낼 메일 초안 작성해줘: 내일 뵙겠습니다", MailDraftAsk{"pat@example.com", "", "내일 뵙겠습니다"}},
        {"draft a reply to Tom:\n\n  line one\nline two  \n", MailDraftAsk{"tom", "", "line one\nline two"}},
        {"please draft a reply to Tom: ok thanks", std::nullopt},
        {"draft a reply to Tom about your trip: fine", std::nullopt},
        {"draft a reply to him: sure", std::nullopt},
        {"draft a reply to Tom: 123 456", std::nullopt},
        {"write a draft to Tom: hello there", std::nullopt},
        {"a: bc", std::nullopt},
        {"draft a reply to Tom: " + std::string(2000, 'a'), MailDraftAsk{"tom", "", std::string(2000, 'a')}},
        {"draft a reply to Tom: " + std::string(2001, 'a'), std::nullopt},
        {"draft a reply to Tom: " + std::string(2179, 'a'), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MailDraftAsk::parse(c.text), c.want) << c.text.substr(0, 80);
}

TEST(MailDraftAskLoose, RecipientThenText) {
    // loose takes a recipient then text, split by ": ", ", " or a space. "Tom:see you" with no
    // space after the colon is refused. Unlike parse, it keeps the Korean honorific as written,
    // drops a leading "to" or "re", and trims the trailing newline.
    EXPECT_EQ(MailDraftAsk::loose("Tom: see you tomorrow"), (MailDraftAsk{"tom", "", "see you tomorrow"}));
    EXPECT_EQ(MailDraftAsk::loose("to Tom, see you tomorrow"), (MailDraftAsk{"tom", "", "see you tomorrow"}));
    EXPECT_EQ(MailDraftAsk::loose("Tom:see you"), std::nullopt);
    EXPECT_EQ(MailDraftAsk::loose("민수님 내일 봬요"), (MailDraftAsk{"민수님", "", "내일 봬요"}));
    EXPECT_EQ(MailDraftAsk::loose("re Pat@Example.com  ok\n"), (MailDraftAsk{"pat@example.com", "", "ok"}));
}

}  // namespace
}  // namespace velmoran
