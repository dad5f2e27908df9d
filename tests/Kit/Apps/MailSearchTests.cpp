// Mail search over a scripted mailbox on a manual clock, and the text and
// address rules the mailboxes and the draft action share.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using Kind = MailAsk::Kind;

// Builds a candidate with only the fields these tests vary. The thread id is the item id prefixed
// with "t-", the sender's name is empty and its lookalike flag is false, and text is left unset so
// that only ScriptedBox::read can fill it in.
MailItem mail(std::string id, std::string address, double date, std::string subject = "", bool checked = false) {
    MailItem item;
    item.id = std::move(id);
    item.thread = "t-" + item.id;
    item.sender = MailSender{"", std::move(address), checked, false};
    item.subject = std::move(subject);
    item.date = platform::Date{date};
    return item;
}

// Mails to look up, their full texts, and each read's cost on the clock.
class ScriptedBox final : public MailBox {
public:
    // The box holds the same manual clock that the fixture hands to Patience, so each read's cost
    // is charged against the search's remaining time.
    explicit ScriptedBox(std::shared_ptr<platform::ManualClock> clock) : clock_(std::move(clock)) {}
    const std::string& app() const override { return app_; }
    // look ignores the ask, the account and the cursor and returns found unchanged. The order a
    // test lists candidates in is therefore the order the search receives them.
    std::vector<MailItem> look(const MailAsk&, const Account&, const std::optional<std::string>&, const Patience&,
                               std::stop_token) const override {
        return found;
    }
    // The id is logged before the clock moves or the text is looked up, so reads counts attempts
    // even when no text exists. An id missing from texts yields nullopt; otherwise the result is a
    // copy of the item carrying its text.
    std::optional<MailItem> read(const MailItem& item, const Account&, const Patience&, std::stop_token) const override {
        reads.push_back(item.id);
        clock_->advance(readCost);
        const auto text = texts.find(item.id);
        if (text == texts.end()) return std::nullopt;
        MailItem full = item;
        full.text = text->second;
        return full;
    }
    // With threadFails set, the look-up throws a busy ConnectionError, which lets a test see what
    // the search keeps after a failed thread. Otherwise conversation is returned as it is.
    std::vector<MailItem> thread(const MailItem&, const Account&, const Patience&, std::stop_token) const override {
        if (threadFails) throw ConnectionError(ConnectionError::busy);
        return conversation;
    }
    // keep, drafts and inbox return default-constructed values.
    KeptDraft keep(const MailDraft&, const Account&, const Patience&, std::stop_token) const override { return {}; }
    std::vector<KeptDraft> drafts(platform::Date, const Account&, const Patience&, std::stop_token) const override {
        return {};
    }
    Inbox inbox(const Account&, const Patience&, std::stop_token) const override { return {}; }

    std::vector<MailItem> found;
    std::map<std::string, std::string> texts;
    std::vector<MailItem> conversation;
    bool threadFails = false;
    // Zero by default, so reads spend no time unless a test raises it.
    std::chrono::nanoseconds readCost{0};
    // Mutable because read is a const override that still has to record each call.
    mutable std::vector<std::string> reads;

private:
    std::string app_ = "gmail";
    std::shared_ptr<platform::ManualClock> clock_;
};

class MailSearchFind : public ::testing::Test {
protected:
    // Runs the search with an empty Account, no cursor and a default stop token. Patience gets the
    // passed length, six seconds unless a test shortens it, measured on the shared clock.
    std::optional<MailFound> find(const MailAsk& ask, std::chrono::nanoseconds patience = 6s) {
        return MailSearch::find(ask, box, Account{}, std::nullopt, Patience(patience, clock), {});
    }
    // Declared before box so it is constructed first. box takes it in its initializer, and members
    // are built in declaration order.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    ScriptedBox box{clock};
};

// Three refusals: a mail marked aside, a sender flagged as looking like another, and a sender with
// an empty address. The search is expected to return nothing without reading any of them.
TEST_F(MailSearchFind, RefusedCandidatesAreNeverRead) {
    MailItem aside = mail("a", "x@acme.com", 10);
    aside.isAside = true;
    MailItem lookalike = mail("b", "y@acme.com", 20);
    lookalike.sender.looksLikeAnother = true;
    box.found = {aside, lookalike, mail("c", "", 30)};
    box.texts = {{"a", "hi"}, {"b", "hi"}, {"c", "hi"}};
    EXPECT_EQ(find({Kind::recent, "", ""}), std::nullopt);
    EXPECT_TRUE(box.reads.empty());
}

TEST_F(MailSearchFind, TimeLeftDecidesAnotherRead) {
    box.found = {mail("1", "a@x.com", 30), mail("2", "b@x.com", 20), mail("3", "c@x.com", 10)};
    box.texts = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
    // 1.5 s left: one read without an answer yet, none after the first answer.
    auto found = find({Kind::recent, "", ""}, 1500ms);
    ASSERT_TRUE(found);
    EXPECT_EQ(box.reads, std::vector<std::string>{"1"});
    // Dropping text "1" makes the first read come back empty, so with the same 1.5 s a second read
    // follows and "two" becomes the answer.
    box.reads.clear();
    box.texts.erase("1");
    found = find({Kind::recent, "", ""}, 1500ms);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, "two");
    EXPECT_EQ(box.reads, (std::vector<std::string>{"1", "2"}));
    // Below 1.2 s nothing is read.
    box.reads.clear();
    EXPECT_EQ(find({Kind::recent, "", ""}, 1100ms), std::nullopt);
    EXPECT_TRUE(box.reads.empty());
    // Reads that use the time up stop the search.
    box.reads.clear();
    // At 3 s per read out of 6 s, 3 s remain after "1" and none after "2", so no third read
    // starts. Only the read log is checked here.
    box.readCost = 3s;
    box.texts["1"] = "one";
    found = find({Kind::recent, "", ""}, 6s);
    EXPECT_EQ(box.reads, (std::vector<std::string>{"1", "2"}));
}

// Eight mails from one address, dated 100 down to 93. Id "0" is the newest, and id "4" (date 96)
// is the one later marked checked.
TEST_F(MailSearchFind, AtMostFiveReadsAndTheCheckedSenderFirst) {
    for (int i = 0; i < 8; ++i) {
        box.found.push_back(mail(std::to_string(i), "sam@acme.com", 100 - i));
        box.texts[std::to_string(i)] = "text " + std::to_string(i);
    }
    box.found[4].sender.isChecked = true;
    const auto found = find({Kind::last, "sam", ""});
    ASSERT_TRUE(found);
    // The checked (older) mail is read first; two answers for `last`.
    EXPECT_EQ(found->value, "text 4");
    ASSERT_EQ(found->others.size(), 1u);
    EXPECT_EQ(found->others[0].value, "text 0");
    // Two reads are expected: the checked mail, then the newest, "0". The last ask stops once it
    // holds two answers.
    EXPECT_EQ(box.reads.size(), 2u);

    box.reads.clear();
    // No "text N" body holds an invoice number, so the search reads up to its cap of five of the
    // eight candidates and answers nothing.
    const auto numbers = find({Kind::invoice, "", ""});
    EXPECT_EQ(box.reads.size(), 5u);
    EXPECT_EQ(numbers, std::nullopt);
}

// Mail "1" is excluded by its subject. Mail "2" is excluded by a keyword that fills characters
// 1497 to 1500 of its text. Mail "3"'s keyword begins after 1500 characters, and mail "3" is
// expected as the sole answer.
TEST_F(MailSearchFind, CodeMailsNeverAnswer) {
    box.found = {mail("1", "a@x.com", 30, "Your verification code"), mail("2", "a@x.com", 20),
                 mail("3", "a@x.com", 10)};
    box.texts = {{"1", "123456"},
                 {"2", std::string(1496, 'x') + "비밀번호"},
                 {"3", std::string(1500, 'x') + " password"}};
    const auto found = find({Kind::recent, "", ""});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->item.id, "3");
    EXPECT_TRUE(found->others.empty());
}

// Both mails carry the same invoice number in different wording. One value with no others means a
// repeated number yields a single answer.
TEST_F(MailSearchFind, OneAnswerPerNumber) {
    box.found = {mail("1", "billing@acme.com", 30, "Invoice"), mail("2", "billing@acme.com", 20, "Invoice again")};
    box.texts = {{"1", "Invoice #A12345"}, {"2", "Invoice number: A12345"}};
    const auto found = find({Kind::invoice, "", ""});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, "A12345");
    EXPECT_TRUE(found->others.empty());
}

TEST_F(MailSearchFind, NewerMailInTheThreadTakesThePlace) {
    box.found = {mail("1", "sam@acme.com", 30, "Budget")};
    box.texts = {{"1", "The budget is 10."}, {"9", "Update: the budget is 12."}};
    // Mail "9" is newer and from the same sender. Mail "8" is the newest but comes from another
    // address and has no text in the box; the expected answer is "9".
    box.conversation = {mail("1", "sam@acme.com", 30), mail("9", "sam@acme.com", 40), mail("8", "me@x.com", 50)};
    auto found = find({Kind::about, "sam", "budget"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->item.id, "9");
    EXPECT_EQ(found->value, "Update: the budget is 12.");
    EXPECT_TRUE(found->others.empty());
    // A failed thread look-up keeps the first answer.
    box.threadFails = true;
    found = find({Kind::about, "sam", "budget"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->item.id, "1");
}

// A stop is requested before the search starts. The expectation is a Cancelled exception with no
// read made.
TEST_F(MailSearchFind, CancelledBeforeAnyRead) {
    box.found = {mail("1", "a@x.com", 30)};
    box.texts = {{"1", "hi"}};
    std::stop_source stop;
    stop.request_stop();
    // Called directly because the fixture's helper always passes an empty stop token.
    EXPECT_THROW(MailSearch::find({Kind::recent, "", ""}, box, Account{}, std::nullopt, Patience(6s, clock), stop.get_token()),
                 platform::Cancelled);
    EXPECT_TRUE(box.reads.empty());
}

TEST(MailSearchRules, SaidSentencesAndExcerpts) {
    MailItem item = mail("1", "a@x.com", 1, "Q3 plans");
    item.text = "Hello.\nThe meeting moved to Friday. The budgets are final. Bye";
    // "meetings budget" picks the two sentences holding "meeting" and "budgets", so singular and
    // plural forms match each other. The greeting and the unterminated "Bye" are left out.
    EXPECT_EQ(MailSearch::said({Kind::about, "", "meetings budget"}, item),
              "The meeting moved to Friday. The budgets are final.");
    // "plans" occurs only in the subject, and the expected result is the whole text.
    EXPECT_EQ(MailSearch::said({Kind::about, "", "plans"}, item), item.text);
    EXPECT_EQ(MailSearch::said({Kind::about, "", "lunch"}, item), std::nullopt);
    EXPECT_EQ(MailSearch::said({Kind::about, "", ""}, item), item.text);

    // Blank and space-only lines are dropped. "first\nsecond" is exactly 12 characters, so adding
    // "\nthird" would pass the limit.
    EXPECT_EQ(MailSearch::excerpt("\n\nfirst\n  \nsecond\nthird", 12), "first\nsecond");
    // A single line longer than the limit is cut to 10 characters, and the following line is not
    // reached.
    EXPECT_EQ(MailSearch::excerpt(std::string(20, 'a') + "\nb", 10), std::string(10, 'a'));

    const MailSender sender{"Kim Min-su", "minsu.kim@acme.co.kr", false, false};
    struct Row {
        const char* said;
        bool from;
    };
    // Name words match alone or in either order, and the domain or the full address matches. A
    // different local part at the same domain does not match.
    for (const Row& row : std::vector<Row>{{"kim", true},
                                           {"kim min-su", true},
                                           {"minsu.kim@acme.co.kr", true},
                                           {"minsu@acme.co.kr", false},
                                           {"acme", true},
                                           {"min-su kim", true},
                                           {"lee", false}})
        EXPECT_EQ(MailSearch::isFrom(row.said, sender), row.from) << row.said;
}

TEST(MailSearchRules, AnsweredMailAndAddresses) {
    MailItem theirs = mail("1", "pat@x.com", 10);
    theirs.replyTo = "team@x.com";
    MailItem mine = mail("2", "me@x.com", 20);
    mine.to = {"pat@x.com"};
    // The own address is given in upper case and still marks "2" as the user's own, so the
    // comparison ignores case. Their mail is answered through its reply-to address.
    auto answered = MailSearch::answered({theirs, mine}, "ME@x.com");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->item.id, "1");
    EXPECT_EQ(answered->to, "team@x.com");
    // With only the user's own mail, the answer goes to that mail's recipient. With no recipient
    // there is nothing to answer.
    answered = MailSearch::answered({mine}, "me@x.com");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->to, "pat@x.com");
    mine.to.clear();
    EXPECT_EQ(MailSearch::answered({mine}, "me@x.com"), std::nullopt);

    // Addresses are lowercased, the display name and the word without an @ are dropped, and the
    // repeat is removed while first-seen order is kept.
    EXPECT_EQ(MailSearch::addresses("\"Pat\" <Pat@Example.COM>, nobody, a@b.co, a@b.co"),
              (std::vector<std::string>{"pat@example.com", "a@b.co"}));
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "u" + std::to_string(i) + "@x.com,";
    // Eleven addresses with a trailing comma come back as ten.
    EXPECT_EQ(MailSearch::addresses(eleven).size(), 10u);
    // An encoded-word display name is skipped, and only the bracketed address is taken.
    EXPECT_EQ(MailSearch::addresses("=?utf-8?Q?Kim?= <kim@x.com>"), std::vector<std::string>{"kim@x.com"});
}

}  // namespace
}  // namespace velmoran
