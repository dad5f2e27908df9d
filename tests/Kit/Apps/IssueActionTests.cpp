// The issue creation action over a hub of stored accounts and a scripted
// tracker home.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/IssueAction.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"

namespace velmoran {
namespace {

// A tracker home that answers as the test says and notes what it was asked.
class ScriptedHome final : public IssueHome {
public:
    explicit ScriptedHome(std::string app, bool due = true) : app_(std::move(app)), due_(due) {}
    std::string app() const override { return app_; }
    std::string container() const override { return app_ == "github" ? "repository" : due_ ? "team" : "project"; }
    bool hasDue() const override { return due_; }
    bool hasMine() const override { return due_; }
    std::optional<AppItem> make(const std::string& title, const std::string& notes, const std::string& in,
                                std::optional<platform::Date>, bool mine, const Account& account,
                                const platform::Calendar&, std::stop_token) const override {
        asked.push_back("make " + title + "|" + notes + "|" + in + "|" + (mine ? "mine" : "") + "|" + account.subject);
        if (makeFails) std::rethrow_exception(makeFails);
        return created;
    }
    std::optional<AppItem> made(const std::string& title, const std::string& in, platform::Date,
                                const Account&, const platform::Calendar&, std::stop_token) const override {
        asked.push_back("made " + title + "|" + in);
        if (madeFails) std::rethrow_exception(madeFails);
        return earlier;
    }
    void takeBack(const std::string& id, const Account&, std::stop_token) const override {
        asked.push_back("takeBack " + id);
        if (takeBackFails) std::rethrow_exception(takeBackFails);
    }
    std::vector<AccountChoice> states(const AppItem&, const Account&, std::stop_token) const override { return {}; }
    void put(const std::string&, const AccountChoice&, const Account&, const platform::Calendar&,
             std::stop_token) const override {}
    void comment(const std::string&, const std::string&, const Account&, std::stop_token) const override {}

    std::optional<AppItem> created;
    std::optional<AppItem> earlier;
    std::exception_ptr makeFails, madeFails, takeBackFails;
    mutable std::vector<std::string> asked;

private:
    std::string app_;
    bool due_;
};

AppItem issue(const std::string& key, const std::string& title) {
    AppItem item;
    item.id = key.empty() ? "opaque-1" : key;
    item.key = key;
    item.title = title;
    item.link = "https://linear.app/acme/issue/" + key;
    return item;
}

struct IssueActionTest : ::testing::Test {
    IssueActionTest() { account = hub.add("linear", "lin-1"); }

    Proposal proposal(const std::string& title, const std::string& selected) {
        Proposal out;
        out.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        out.kind = "linear.issue";
        out.app = "linear";
        Proposal::Choice choice;
        choice.selected = selected;
        choice.options = {Proposal::Choice::Option(selected, "Engine", "")};
        auto field = [](std::string id, Proposal::Value value) {
            Proposal::Field out;
            out.id = std::move(id);
            out.value = std::move(value);
            return out;
        };
        out.fields = {field("title", Proposal::Text{title}), field("container", choice),
                      field("mine", Proposal::Flag{true}), field("notes", Proposal::Long{"the notes"})};
        out.madeAt = platform::Date::now();
        return out;
    }
    std::string selected() const { return account.id() + "\x1F" + "team-1"; }

    testing::Hub hub;
    Account account;
    std::shared_ptr<ScriptedHome> home = std::make_shared<ScriptedHome>("linear");
    IssueAction action{Orders{hub.hub, "linear"}, home};
};

TEST_F(IssueActionTest, kindsFollowTheTracker) {
    EXPECT_EQ(action.kind().id, "linear.issue");
    EXPECT_EQ(action.kind().undo, 600);
    EXPECT_EQ(action.kind().words.undone, "Issue canceled");
    const IssueAction jira(Orders{hub.hub, "jira"}, std::make_shared<ScriptedHome>("jira", false));
    EXPECT_EQ(jira.kind().id, "jira.issue");
    EXPECT_EQ(jira.kind().undo, std::nullopt);
    const IssueAction github(Orders{hub.hub, "github"}, std::make_shared<ScriptedHome>("github", false));
    EXPECT_EQ(github.kind().words.undone, "Issue closed");
    EXPECT_EQ(github.kind().words.unknown, IssueAction::unknownLine);
}

TEST_F(IssueActionTest, readsOrdersAndCopiedMessages) {
    AskedDraft draft;
    draft.text = "add fix login bug to linear";
    draft.language = "en";
    const auto ask = action.reads(draft);
    ASSERT_TRUE(ask.has_value());
    EXPECT_EQ(ask->kind, "linear.issue");
    EXPECT_FALSE(ask->about.empty());
    EXPECT_EQ(ask->facts, std::nullopt);

    draft.text = "add this to linear";
    EXPECT_FALSE(action.reads(draft).has_value());  // nothing copied to point at
    draft.copied = "Login fails on Safari\nSteps: open the page";
    const auto copied = action.reads(draft);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->about, "");
    EXPECT_EQ(copied->facts, draft.copied);

    draft.text = "what's the weather";
    draft.copied.reset();
    EXPECT_FALSE(action.reads(draft).has_value());
}

TEST_F(IssueActionTest, performsOnceAndFindsAnEarlierAttempt) {
    home->created = issue("ENG-12", "Login is slow");
    auto receipt = action.perform(proposal("  Login is slow\u200B ", selected()), {});
    EXPECT_EQ(receipt.title, "ENG-12 Login is slow");
    EXPECT_EQ(OrderToken::read(receipt.token), OrderToken(account.id(), "ENG-12"));
    EXPECT_EQ(home->asked.back(), "make Login is slow|the notes|team-1|mine|lin-1");

    // No issue in the answer: the earlier-attempt check decides.
    home->created.reset();
    home->earlier = issue("", "Login is slow");
    EXPECT_EQ(action.perform(proposal("Login is slow", selected()), {}).title, "Login is slow");
    home->earlier.reset();
    try {
        action.perform(proposal("Login is slow", selected()), {});
        ADD_FAILURE() << "no error";
    } catch (const ActionError& error) {
        EXPECT_EQ(error.kind, ActionError::Case::unknown);
        EXPECT_EQ(error.message, IssueAction::unknownLine);
    }
    home->madeFails = std::make_exception_ptr(MCPProblem(MCPProblem::unsure));
    EXPECT_THROW(
        {
            try {
                action.alreadyDone(proposal("Login is slow", selected()), platform::Date::now(), {});
            } catch (const ActionError& error) {
                EXPECT_EQ(error.kind, ActionError::Case::unknown);
                throw;
            }
        },
        ActionError);

    // A write the tracker refuses comes back worded, nothing changed.
    home->makeFails = std::make_exception_ptr(MCPProblem(MCPProblem::refused));
    try {
        action.perform(proposal("Login is slow", selected()), {});
        ADD_FAILURE() << "no error";
    } catch (const ActionError& error) {
        EXPECT_EQ(error.kind, ActionError::Case::refused);
    }
}

TEST_F(IssueActionTest, refusesBadFormsBeforeAnyCall) {
    const std::vector<std::pair<Proposal, std::string>> cases{
        {proposal(" \u200B\u200E ", selected()), "title"},
        {proposal("Fix", ""), "container"},
        {proposal("Fix", "no-separator"), "container"},
    };
    for (const auto& [form, field] : cases) {
        try {
            action.perform(form, {});
            ADD_FAILURE() << field;
        } catch (const ActionError& error) {
            EXPECT_EQ(error.kind, ActionError::Case::invalid);
            EXPECT_EQ(error.field, field);
        }
    }
    EXPECT_TRUE(home->asked.empty());
    // A title past 200 characters is cut.
    home->created = issue("ENG-1", "x");
    action.perform(proposal(std::string(250, 'a'), selected()), {});
    EXPECT_EQ(home->asked.back(), "make " + std::string(200, 'a') + "|the notes|team-1|mine|lin-1");
}

TEST_F(IssueActionTest, undoTakesBackAndForgivesWhatIsGone) {
    ActionReceipt receipt("6F9619FF-8B86-D011-B42D-00C04FC964FF", "linear.issue", "linear",
                          OrderToken(account.id(), "ENG-12").text(), "ENG-12 Fix", std::nullopt, platform::Date::now());
    action.undo(receipt, {});
    EXPECT_EQ(home->asked.back(), "takeBack ENG-12");
    home->takeBackFails = std::make_exception_ptr(MCPProblem(MCPProblem::gone));
    action.undo(receipt, {});  // no longer there: nothing to take back
    home->takeBackFails = std::make_exception_ptr(MCPProblem(MCPProblem::refused));
    EXPECT_THROW(action.undo(receipt, {}), ActionError);
    receipt.token = "not a token";
    try {
        action.undo(receipt, {});
        ADD_FAILURE() << "no error";
    } catch (const ActionError& error) {
        EXPECT_EQ(error.message, ActionError::notTakenBack);
    }
}

}  // namespace
}  // namespace velmoran
