// The issue creation action over a hub of stored accounts and a scripted
// tracker home.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Apps/IssueAction.hpp"
#include "VelmoranKit/Apps/IssueChangeAction.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/TempHome.hpp"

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
    std::vector<AccountChoice> states(const AppItem& item, const Account&, std::stop_token) const override {
        asked.push_back("states " + item.id);
        return listed;
    }
    void put(const std::string& id, const AccountChoice& state, const Account&, const platform::Calendar&,
             std::stop_token) const override {
        asked.push_back("put " + id + "|" + state.id + "|" + state.name);
        if (writeFails) std::rethrow_exception(writeFails);
    }
    void due(const std::string& id, std::optional<platform::Date> day, const Account&, const platform::Calendar&,
             std::stop_token) const override {
        asked.push_back("due " + id + "|" + std::to_string(day ? static_cast<long long>(day->unixSeconds()) : -1));
        if (writeFails) std::rethrow_exception(writeFails);
    }
    void mine(const std::string& id, const Account&, const platform::Calendar&, std::stop_token) const override {
        asked.push_back("mine " + id);
        if (writeFails) std::rethrow_exception(writeFails);
    }
    void comment(const std::string& text, const std::string& id, const Account&, std::stop_token) const override {
        asked.push_back("comment " + id + "|" + text);
        if (writeFails) std::rethrow_exception(writeFails);
    }

    std::optional<AppItem> created;
    std::optional<AppItem> earlier;
    std::vector<AccountChoice> listed;
    std::exception_ptr makeFails, madeFails, takeBackFails, writeFails;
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

TEST_F(IssueActionTest, aLookUpIsNeverAnOrderToCreate) {
    // Read as sure orders, as a routed request is: a search, a list of
    // issues or an issue's number asks to see, never to make.
    const IssueAction github(Orders{hub.hub, "github"}, std::make_shared<ScriptedHome>("github", false));
    struct Case {
        const char* text;
        std::optional<std::string> about;
    };
    const Case cases[] = {
        {"search github for login", std::nullopt},
        {"github issues about login", std::nullopt},
        {"#482 on github", std::nullopt},
        {"find login issues on github", std::nullopt},
        {"github #482", std::nullopt},
        {"깃허브에서 로그인 이슈 찾아줘", std::nullopt},
        {"create a github issue: Fix login on Safari", "Fix login on Safari"},
        {"github fix login on safari", "fix login on safari"},
        {"깃허브에 로그인 버그 이슈 추가해 줘", "로그인 버그"},
    };
    for (const auto& c : cases) {
        AskedDraft draft;
        draft.text = c.text;
        draft.language = "en";
        draft.isSure = true;
        const auto ask = github.reads(draft);
        EXPECT_EQ(ask ? std::optional<std::string>(ask->about) : std::nullopt, c.about) << c.text;
    }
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

// Proposing over the hub's accounts, with a scripted reader of containers.
struct IssueProposeTest : IssueActionTest {
    IssueProposeTest() {
        hub.hub->setSource("linear", source);
        source->setChoices("lin-1", {{"team", {{"T1", "Engine", std::nullopt}, {"T2", "Engine Room", std::nullopt}}}});
        context.now = platform::Date::now();
        context.calendar = platform::Calendar{"gregorian", "Asia/Seoul", "en_US_POSIX"};
        context.title = [this](const std::string& text, const std::string&, std::stop_token) {
            titled.push_back(text);
            return std::string("Short title");
        };
    }
    ActionAsk ask(const std::string& text, std::optional<std::string> copied = std::nullopt) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        draft.copied = std::move(copied);
        auto out = action.reads(draft);
        EXPECT_TRUE(out.has_value()) << text;
        return out.value_or(ActionAsk{});
    }
    const Proposal::Field* field(const Proposal& p, std::string_view id) {
        for (const auto& f : p.fields)
            if (f.id == id) return &f;
        return nullptr;
    }

    std::shared_ptr<testing::ScriptedSource> source = std::make_shared<testing::ScriptedSource>("linear");
    ActionContext context;
    std::vector<std::string> titled;
};

TEST_F(IssueProposeTest, titlesOfTenAndElevenWords) {
    const auto ten = action.propose(ask("add one two three four five six seven eight nine ten to linear"), context, {});
    EXPECT_EQ(ten.text("title"), "one two three four five six seven eight nine ten");
    EXPECT_EQ(field(ten, "notes"), nullptr);
    EXPECT_TRUE(titled.empty());
    std::vector<std::string> ids;
    for (const auto& f : ten.fields) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"title", "container", "due", "mine"}));
    EXPECT_EQ(ten.kind, "linear.issue");
    EXPECT_FALSE(ten.fromCopied);

    const auto eleven =
        action.propose(ask("add one two three four five six seven eight nine ten eleven to linear"), context, {});
    EXPECT_EQ(eleven.text("title"), "Short title");
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0], "one two three four five six seven eight nine ten eleven");
    EXPECT_EQ(eleven.text("notes"), "one two three four five six seven eight nine ten eleven");
}

TEST_F(IssueProposeTest, copiedMessagesNamedContainersAndMine) {
    const auto copied = action.propose(ask("add this to linear", "Login fails on Safari\nSteps: open the page"),
                                       context, {});
    EXPECT_TRUE(copied.fromCopied);
    EXPECT_EQ(copied.text("title"), "Login fails on Safari");
    EXPECT_FALSE(copied.text("notes").empty());

    // The longer of two names in the order is preselected; "for me" turns
    // the assignment on.
    const auto named = action.propose(ask("add fix the engine room boiler for me to linear"), context, {});
    const auto choice = named.choice("container");
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->selected, account.id() + "\x1F" + "T2");
    EXPECT_EQ(std::get<Proposal::Flag>(*named.value("mine")).on, true);
    const auto plain = action.propose(ask("add fix the boiler to linear"), context, {});
    EXPECT_EQ(plain.choice("container")->selected, account.id() + "\x1F" + "T1");
    EXPECT_EQ(std::get<Proposal::Flag>(*plain.value("mine")).on, false);

    // A copied message with nothing usable is refused.
    EXPECT_THROW(action.propose(ask("add this to linear", " \n\u200B "), context, {}), EngineError);
}

TEST_F(IssueProposeTest, theContainerAnOrderNamesIsNoPartOfTheTitle) {
    source->setChoices("lin-1", {{"team", {{"T1", "Engine", std::nullopt}, {"T2", "acme/app", std::nullopt}}}});
    struct Case {
        const char* order;
        const char* title;
        const char* team;
    };
    const Case cases[] = {
        {"create a linear issue in acme/app: Fix login on Safari", "Fix login on Safari", "T2"},
        {"create a linear issue: Fix login in acme/app", "Fix login", "T2"},
        {"create a linear issue: Fix login in acme/app on Safari", "Fix login in acme/app on Safari", "T2"},
        {"create a linear issue: Fix the engine", "Fix the engine", "T1"},
    };
    for (const auto& c : cases) {
        const auto form = action.propose(ask(c.order), context, {});
        EXPECT_EQ(form.text("title"), c.title) << c.order;
        EXPECT_EQ(form.choice("container")->selected, account.id() + "\x1F" + c.team) << c.order;
    }
}

TEST_F(IssueProposeTest, fortyOfManyContainersAndNoneAtAll) {
    std::vector<AccountChoice> many;
    for (int i = 0; i < 45; ++i) many.push_back({"R" + std::to_string(i), "repo" + std::to_string(i), std::nullopt});
    source->setChoices("lin-1", {{"team", many}});
    const auto proposal = action.propose(ask("add fix login to linear"), context, {});
    EXPECT_EQ(proposal.choice("container")->options.size(), 40u);

    source->setChoices("lin-1", {});
    try {
        action.propose(ask("add fix login to linear"), context, {});
        ADD_FAILURE() << "no error";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.text(), IssueAction::nowhereLine);
    }
    // A form of a tracker without due dates or assignment has neither field.
    const auto jiraHome = std::make_shared<ScriptedHome>("jira", false);
    hub.add("jira", "jira-1");
    auto jiraSource = std::make_shared<testing::ScriptedSource>("jira");
    jiraSource->setChoices("jira-1", {{"project", {{"ENG", "Engine", std::nullopt}}}});
    hub.hub->setSource("jira", jiraSource);
    IssueAction jira(Orders{hub.hub, "jira"}, jiraHome);
    AskedDraft draft;
    draft.text = "add fix login bug to jira";
    const auto form = jira.propose(*jira.reads(draft), context, {});
    std::vector<std::string> ids;
    for (const auto& f : form.fields) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"title", "container"}));
}

// ---- changes of an issue named by its key

struct IssueChangeTest : IssueProposeTest {
    IssueChangeTest() {
        source->answer("lin-1", [this](const AppQuery& query, const Account&, std::stop_token) {
            const auto* key = std::get_if<AppQuery::Key>(&query.what);
            std::vector<AppItem> out;
            if (key && (key->key == "ABC-12" || key->key == "id-12")) out.push_back(current);
            return out;
        });
        current = issue("ABC-12", "Login is slow");
        current.id = "id-12";
        current.state = "Backlog";
        current.place = "Engine";
        home->listed = {{"s1", "Backlog", std::nullopt}, {"s2", "In Progress", std::nullopt}, {"s3", "Done", std::nullopt}};
    }
    IssueChangeAction change(IssueChangeAction::What what) { return IssueChangeAction(Orders{hub.hub, "linear"}, home, what); }
    ActionAsk order(IssueChangeAction& performer, const std::string& text) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        auto out = performer.reads(draft);
        EXPECT_TRUE(out.has_value()) << text;
        return out.value_or(ActionAsk{});
    }
    template <class Call>
    std::string refusal(Call&& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.text();
        } catch (const ActionError& error) {
            return error.message;
        }
        return "no error";
    }

    AppItem current;
};

TEST_F(IssueChangeTest, kindsAndReading) {
    struct Case {
        IssueChangeAction::What what;
        const char* id;
        std::optional<double> undo;
        const char* unknown;
    };
    using W = IssueChangeAction::What;
    const Case cases[] = {{W::state, "linear.state", 600, IssueChangeAction::changedLine.data()},
                          {W::due, "linear.due", std::nullopt, IssueChangeAction::changedLine.data()},
                          {W::mine, "linear.mine", std::nullopt, IssueChangeAction::changedLine.data()},
                          {W::comment, "linear.comment", std::nullopt, IssueChangeAction::addedLine.data()}};
    for (const auto& c : cases) {
        const auto performer = change(c.what);
        EXPECT_EQ(performer.kind().id, c.id);
        EXPECT_EQ(performer.kind().undo, c.undo);
        EXPECT_EQ(performer.kind().words.unknown, c.unknown);
    }
    EXPECT_EQ(change(W::state).kind().words.undone, "Put back as it was");
    EXPECT_EQ(change(W::comment).kind().words.confirm, "Add comment");

    auto state = change(W::state);
    const auto ask = order(state, "move ABC-12 to done");
    EXPECT_EQ(ask.kind, "linear.state");
    EXPECT_EQ(ask.parts, (std::map<std::string, std::string>{{"key", "ABC-12"}, {"state", "done"}}));
    AskedDraft draft;
    draft.text = "move ABC-12 to done";
    EXPECT_FALSE(change(W::comment).reads(draft).has_value());  // another kind of change
    draft.text = "ABC-12 to me";
    EXPECT_EQ(change(W::mine).reads(draft)->parts.at("mine"), "1");
    draft.text = "close the login bug";
    EXPECT_FALSE(state.reads(draft).has_value());
}

TEST_F(IssueChangeTest, statesArePickedByNameOrStage) {
    const std::vector<AccountChoice> progress{{"a", "Backlog", {}}, {"b", "In Progress", {}}, {"c", "Done", {}}};
    const std::vector<AccountChoice> closing{{"a", "To Do", {}}, {"b", "Doing", {}}, {"c", "Closed", {}}};
    struct Case {
        const char* words;
        const std::vector<AccountChoice>* states;
        std::optional<std::string> picked;
    };
    const Case cases[] = {{"done", &progress, "c"},        {"complete", &closing, "c"},  {"in-progress", &progress, "b"},
                          {"INPROGRESS", &progress, "b"},  {"nonsense", &progress, {}}, {"done", nullptr, {}}};
    const std::vector<AccountChoice> none;
    for (const auto& c : cases) {
        const auto picked = IssueChangeAction::pick(c.words, c.states ? *c.states : none);
        EXPECT_EQ(picked ? std::optional(picked->id) : std::nullopt, c.picked) << c.words;
    }
}

TEST_F(IssueChangeTest, proposalsOfEachChange) {
    using W = IssueChangeAction::What;
    auto state = change(W::state);
    const auto moved = state.propose(order(state, "move ABC-12 to done"), context, {});
    std::vector<std::string> ids;
    for (const auto& f : moved.fields) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"issue", "was", "state"}));
    const auto issueChoice = moved.choice("issue");
    EXPECT_EQ(issueChoice->selected, account.id() + "\x1F" + "id-12");
    EXPECT_EQ(issueChoice->options.at(0).title, "ABC-12 Login is slow");
    EXPECT_EQ(issueChoice->options.at(0).subtitle, "Engine");
    EXPECT_TRUE(field(moved, "issue")->fixed);
    EXPECT_EQ(moved.text("was"), "Backlog");
    EXPECT_EQ(moved.choice("state")->selected, "s3");
    EXPECT_EQ(moved.choice("state")->options.size(), 3u);
    // The look-up asked for the key among open items.
    const auto query = source->queries().back();
    EXPECT_EQ(query.what, AppQuery::What(AppQuery::Key{"ABC-12"}));
    EXPECT_EQ(query.state, AppQuery::State::open);

    // No current state: no "was".
    current.state.clear();
    const auto fresh = state.propose(order(state, "move ABC-12 to done"), context, {});
    EXPECT_EQ(field(fresh, "was"), nullptr);

    EXPECT_EQ(refusal([&] { state.propose(order(state, "mark ABC-12 as nonsense"), context, {}); }),
              IssueChangeAction::noStateLine);
    home->listed.clear();
    EXPECT_EQ(refusal([&] { state.propose(order(state, "move ABC-12 to done"), context, {}); }),
              IssueChangeAction::stuckLine);
    EXPECT_EQ(refusal([&] { state.propose(order(state, "move XYZ-9 to done"), context, {}); }),
              IssueChangeAction::noIssueLine);

    // A due day named with a time of day is still the start of that day.
    auto due = change(W::due);
    const auto dated = due.propose(order(due, "set ABC-12 to due friday at 3pm"), context, {});
    ASSERT_TRUE(dated.due().has_value());
    EXPECT_FALSE(dated.due()->hasTime);
    EXPECT_EQ(platform::CalendarMath(context.calendar).startOfDay(dated.due()->date), dated.due()->date);

    auto comment = change(W::comment);
    auto ask = order(comment, "comment on ABC-12: looks fine");
    ask.parts["comment"] = std::string(300, 'a') + "\n" + std::string(300, 'b');
    const auto said = comment.propose(ask, context, {});
    EXPECT_EQ(said.text("comment"), std::string(300, 'a') + " " + std::string(99, 'b'));

    auto mine = change(W::mine);
    const auto assigned = mine.propose(order(mine, "ABC-12 to me"), context, {});
    EXPECT_EQ(std::get<Proposal::Flag>(*assigned.value("mine")).on, true);

    ActionAsk empty = ask;
    empty.parts = {{"key", "ABC-12"}};
    EXPECT_EQ(refusal([&] { comment.propose(empty, context, {}); }), IssueChangeAction::cannotLine);
}

TEST_F(IssueChangeTest, performCheckAndPutBack) {
    using W = IssueChangeAction::What;
    auto state = change(W::state);
    const auto moved = state.propose(order(state, "move ABC-12 to done"), context, {});
    const auto receipt = state.perform(moved, {});
    EXPECT_EQ(home->asked.back(), "put id-12|s3|Done");
    EXPECT_EQ(receipt.title, "ABC-12 Login is slow");
    EXPECT_EQ(OrderToken::read(receipt.token), OrderToken(account.id(), "id-12", "Backlog"));

    // The check looks the issue up by its id and compares its state.
    EXPECT_EQ(state.alreadyDone(moved, moved.madeAt, {}), std::nullopt);
    current.state = "Done";
    const auto done = state.alreadyDone(moved, moved.madeAt, {});
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->title, "Login is slow");

    // Undo puts the earlier state back by its name.
    state.undo(receipt, {});
    EXPECT_EQ(home->asked.back(), "put id-12|s1|Backlog");
    home->listed = {{"s3", "Done", std::nullopt}};
    EXPECT_EQ(refusal([&] { state.undo(receipt, {}); }), ActionError::notTakenBack);

    auto comment = change(W::comment);
    home->listed = {{"s1", "Backlog", std::nullopt}};
    const auto said = comment.propose(order(comment, "comment on ABC-12: looks fine"), context, {});
    const auto commented = comment.perform(said, {});
    EXPECT_EQ(home->asked.back(), "comment id-12|looks fine");
    EXPECT_EQ(OrderToken::read(commented.token), OrderToken(account.id(), "id-12"));
    EXPECT_EQ(refusal([&] { comment.alreadyDone(said, said.madeAt, {}); }), IssueChangeAction::addedLine);
    EXPECT_EQ(refusal([&] { comment.undo(commented, {}); }), ActionError::notTakenBack);

    auto mine = change(W::mine);
    mine.perform(mine.propose(order(mine, "ABC-12 to me"), context, {}), {});
    EXPECT_EQ(home->asked.back(), "mine id-12");
    auto due = change(W::due);
    const auto dated = due.propose(order(due, "set ABC-12 to due friday"), context, {});
    due.perform(dated, {});
    EXPECT_EQ(home->asked.back(),
              "due id-12|" + std::to_string(static_cast<long long>(dated.due()->date.unixSeconds())));

    // A form whose issue is gone is refused before anything is sent.
    auto broken = said;
    broken.fields.erase(broken.fields.begin());
    const auto before = home->asked.size();
    EXPECT_EQ(refusal([&] { comment.perform(broken, {}); }), IssueChangeAction::goneLine);
    EXPECT_EQ(home->asked.size(), before);
}

TEST_F(IssueChangeTest, writeProblemsAreWorded) {
    auto state = change(IssueChangeAction::What::state);
    const auto moved = state.propose(order(state, "move ABC-12 to done"), context, {});
    struct Case {
        MCPProblem::Case problem;
        ActionError::Case kind;
        const char* message;
    };
    const Case cases[] = {
        {MCPProblem::gone, ActionError::Case::invalid, "That isn't there any more. Choose another."},
        {MCPProblem::refused, ActionError::Case::refused,
         "Whoever manages it doesn't let Velmoran change this. Nothing was changed."},
        {MCPProblem::invalid, ActionError::Case::refused, "It wasn't taken as it is. Nothing was changed."},
        {MCPProblem::unsure, ActionError::Case::unknown, IssueChangeAction::changedLine.data()},
    };
    for (const auto& c : cases) {
        home->writeFails = std::make_exception_ptr(MCPProblem(c.problem));
        try {
            state.perform(moved, {});
            ADD_FAILURE() << c.message;
        } catch (const ActionError& error) {
            EXPECT_EQ(error.kind, c.kind);
            EXPECT_EQ(error.message, c.message);
        }
    }
    // Tools that changed since they were checked: the app must connect again.
    home->writeFails = std::make_exception_ptr(MCPProblem(MCPProblem::changed));
    EXPECT_THROW(state.perform(moved, {}), AccessNeeded);
    // A cancelled write stays a cancellation.
    home->writeFails = std::make_exception_ptr(platform::Cancelled());
    EXPECT_THROW(state.perform(moved, {}), platform::Cancelled);
}

// ---- the same order twice, through the action desk

// Each order proposed anew (a new id) and confirmed as a later keyboard host
// would.
struct SameOrderTwice : IssueChangeTest {
    ActionReceipt confirmed(ActionPerformer& performer, const Proposal& form) {
        return testing::confirmedByANewDesk(performer, form, ledger.path());
    }
    testing::TempHome ledger;
};

TEST_F(SameOrderTwice, anIssueIsCreatedOnce) {
    home->created = issue("ENG-12", "Login is slow");
    const auto first = action.propose(ask("add login is slow to linear"), context, {});
    const auto made = confirmed(action, first);
    EXPECT_EQ(made.title, "ENG-12 Login is slow");
    home->earlier = home->created;  // what the tracker now holds

    const auto second = action.propose(ask("add login is slow to linear"), context, {});
    ASSERT_NE(second.id, first.id);
    const auto again = confirmed(action, second);
    EXPECT_EQ(again.id, second.id);
    EXPECT_EQ(again.title, made.title);
    int makes = 0;
    for (const auto& asked : home->asked) makes += asked.starts_with("make ");
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(home->asked.back(), "made login is slow|T1");
}

TEST_F(SameOrderTwice, eachChangeOfAnIssueIsMadeOnce) {
    using W = IssueChangeAction::What;
    struct Case {
        W what;
        const char* order;
        const char* write;  // how the home notes the change
    };
    const Case cases[] = {
        {W::state, "move ABC-12 to done", "put "},
        {W::due, "set ABC-12 to due friday", "due "},
        {W::mine, "ABC-12 to me", "mine "},
        {W::comment, "comment on ABC-12: looks fine", "comment "},
    };
    for (const auto& c : cases) {
        home->asked.clear();
        current.state = "Backlog";
        auto performer = change(c.what);
        // Both proposed while the issue is as it was: the same order.
        const auto first = performer.propose(order(performer, c.order), context, {});
        const auto second = performer.propose(order(performer, c.order), context, {});
        confirmed(performer, first);
        current.state = "Done";  // a state change shows on the issue
        const auto again = confirmed(performer, second);
        EXPECT_EQ(again.kind, first.kind) << c.order;
        int writes = 0;
        for (const auto& asked : home->asked) writes += asked.starts_with(c.write);
        EXPECT_EQ(writes, 1) << c.order;
    }
}

}  // namespace
}  // namespace velmoran
