// The run panels of a finished run, over a scripted run controller, queried
// as a screen reader and a finger would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Button.hpp"
#include "Platform/UI/Host.hpp"
#include "tests/support/HandEngine.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Keyboard/AccessPanel.hpp"
#include "VelmoranKit/Keyboard/ChoosingPanel.hpp"
#include "VelmoranKit/Keyboard/DoingPanel.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/PanelRowStyle.hpp"
#include "VelmoranKit/Keyboard/PanelScroll.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ResultPanel.hpp"
#include "VelmoranKit/Keyboard/RunPanels.hpp"
#include "VelmoranKit/Keyboard/Coach.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

TEST(PanelScroll, StacksItsContentInAFadedScrollerWithRoomAboveAndBelow) {
    std::vector<ui::Node> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back(ui::Text("row " + std::to_string(i)).framed(200, 40).identifier("row-" + std::to_string(i)));
    }
    auto host = ui::Host::of(PanelScroll{rows}, {300, 200});
    const ui::Node* scroll = host->findTag("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->vertical);
    const ui::Node* first = host->find("row-0");
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->frame.minY() - scroll->frame.minY(), PanelScroll::margin);
    // More lies below: the bottom fades, the top does not.
    ASSERT_TRUE(scroll->maskGradient);
    EXPECT_EQ(scroll->maskGradient->stops.front().color.resolve(ui::ColorScheme::light).opacity, 1);
    EXPECT_EQ(scroll->maskGradient->stops.back().color.resolve(ui::ColorScheme::light).opacity, 0);
    EXPECT_TRUE(host->scrollTo("row-11"));
    host->update();
    EXPECT_EQ(host->findTag("ScrollView")->maskGradient->stops.front().color.resolve(ui::ColorScheme::light).opacity, 0);

    // Content that fits shows unfaded; no content is an empty scroller.
    auto fits = ui::Host::of(PanelScroll{{ui::Text("one")}}, {300, 200});
    EXPECT_EQ(fits->findTag("ScrollView")->maskGradient->stops.back().color.resolve(ui::ColorScheme::light).opacity, 1);
    auto none = ui::Host::of(PanelScroll{}, {300, 200});
    EXPECT_TRUE(none->findTag("ScrollView"));
}

TEST(PanelRowStyle, HighlightsTheRowInsideItsEdgesOnlyWhilePressed) {
    const KeyboardColors colors = KeyboardColors::system();
    ui::Button row{ui::Text("Ana's place").framed(300, 40), PanelRowStyle{}, [] {}, "row", nullptr};
    auto host = ui::Host::of(row, {402, 100});
    const auto highlight = [&] {
        const ui::Node* shape = host->findTag("RoundedRectangle");
        return shape && shape->fillPaint ? *shape->fillPaint->color : ui::Color::black();
    };
    EXPECT_EQ(highlight(), ui::Color::clear());
    ASSERT_TRUE(host->press("row"));
    host->update();
    EXPECT_EQ(highlight(), colors.soft);
    const ui::Node* shape = host->findTag("RoundedRectangle");
    EXPECT_EQ(shape->shape->radius, 16);
    // Inset by 2 from the label, and the row gains 4 on each side.
    EXPECT_EQ(host->find("row")->frame.width(), 300 + 2 * PanelRowStyle::sides);
    EXPECT_LE(shape->frame.width(), 300 - 2 * PanelRowStyle::inset + 0.01);
    ASSERT_TRUE(host->release("row"));
    host->update();
    EXPECT_EQ(highlight(), ui::Color::clear());
}

// An engine that keeps every request and never answers on its own.
using QuietEngine = testing::HandEngine;

Skill ownSkill() {
    Skill s;
    s.id = "standup";
    s.name = "Standup";
    s.updatedAt = "2026-11-23T00:00:00.000Z";
    return s;
}

FoundItem item(std::string id, std::string title, std::string subtitle = "", std::string detail = "",
               std::optional<std::string> link = std::nullopt) {
    return FoundItem(std::move(id), "maps", title, subtitle, detail, std::move(link), std::nullopt, std::nullopt,
                     std::nullopt, {}, false);
}

ActionKind eventKind(std::optional<double> undo = 600) {
    return ActionKind{"calendar.event", "calendar",
                      ActionWords{"Add event", "Adding the event", "In your calendar", "Taken out", "Look first."}, undo};
}

class RunPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::shared().setClock(clock);
        makeRun(nullptr);
    }
    void TearDown() override {
        host.reset();
        run.reset();
        for (auto& feed : engine->feeds) feed.finish();
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    void makeRun(std::shared_ptr<ActionDesk> desk) {
        run = RunController::make(engine, nullptr, std::move(desk));
        run->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
        run->setSkill(ownSkill());
    }
    void withOpener() {
        run->setOpener([this](const OpenRequest& r) { opened.push_back(r); });
    }
    template <class V>
    ui::Host& show(V panel) {
        host = ui::Host::of(std::move(panel), {402, 320});
        host->observe(run->observers());
        return *host;
    }
    // Serves the main queue, moving the clock in small steps, until `done`.
    bool settle(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            if (platform::MainQueue::shared().runUntil(done, std::chrono::milliseconds(5))) return true;
            clock->advance(std::chrono::milliseconds(10));
        }
        return done();
    }
    ui::Host& show(ui::Node node) {
        host = std::make_unique<ui::Host>([node](const ui::Env&) { return node; }, platform::Size{402, 320});
        host->observe(run->observers());
        return *host;
    }
    std::string textOf(const char* id) {
        const ui::Node* node = host->find(id);
        if (!node) return "<none>";
        std::string out;
        const std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
            if (n.text && n.kind == ui::Kind::text) out += (out.empty() ? "" : "|") + n.text->text;
            for (const auto& c : n.children) walk(c);
        };
        walk(*node);
        return out;
    }
    // The identifiers of buttons in the order they stand, top to bottom and
    // leading to trailing.
    std::vector<std::string> buttons() {
        std::vector<const ui::Node*> found;
        const std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
            if (n.a11y->isButton && !n.a11y->identifier.empty()) found.push_back(&n);
            for (const auto& c : n.children) walk(c);
        };
        walk(host->tree());
        std::vector<std::string> ids;
        for (const ui::Node* n : found) ids.push_back(n->a11y->identifier);
        return ids;
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<QuietEngine> engine = std::make_shared<QuietEngine>();
    std::shared_ptr<RunController> run;
    std::unique_ptr<ui::Host> host;
    std::vector<OpenRequest> opened;
    std::vector<std::string> pages;
    std::function<void(const std::string&)> openApp = [this](const std::string& page) { pages.push_back(page); };
};

TEST_F(RunPanelsTest, ChoosingListsItemsThenElsewhereThenNone) {
    const std::string link = "https://maps.apple.com/?q=cafe";
    struct Case {
        const char* name;
        std::optional<std::string> elsewhere;
        bool opener;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases{
        {"no link", std::nullopt, false, {"choose-a/1", "choose-b", "choose-none"}},
        {"link", link, false, {"choose-a/1", "choose-b", "choose-elsewhere", "choose-none"}},
        {"opener", link, true, {"choose-a/1", "choose-b", "choose-open-b", "choose-elsewhere", "choose-none"}},
    };
    for (const Case& c : cases) {
        makeRun(nullptr);
        if (c.opener) withOpener();
        const Choosing list("Which cafe?", "Pick a café", {item("a/1", "Onion", "Seongsu", "0.4 km"),
                                                            item("b", "Layered", "", "", link)}, c.elsewhere);
        run->setPhase(RunController::Phase::choosing(list));
        show(ChoosingPanel{run, list});
        EXPECT_EQ(buttons(), c.buttons) << c.name;
        EXPECT_TRUE(host->find("choose-list")) << c.name;
        EXPECT_EQ(textOf("choose-a/1"), "Onion|Seongsu|0.4 km") << c.name;
        EXPECT_EQ(textOf("choose-b"), "Layered") << c.name << ": no second line";
        EXPECT_NE(textOf("choose-list").find("Pick a café"), std::string::npos) << "unknown titles stay";
    }
    // Repeated ids keep both rows.
    const Choosing twice("q", "t", {item("a", "One"), item("a", "Two")});
    show(ChoosingPanel{run, twice});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"choose-a", "choose-a", "choose-none"}));

    // An item with only a detail keeps the empty subtitle before it.
    const Choosing detailOnly("q", "t", {item("c", "Corner", "", "1 km")});
    show(ChoosingPanel{run, detailOnly});
    EXPECT_EQ(textOf("choose-c"), "Corner||1 km");

    // The buttons reach the controller.
    const Choosing list("Which cafe?", "Pick", {item("a", "Onion"), item("b", "Layered", "", "", link)}, link);
    run->setPhase(RunController::Phase::choosing(list));
    show(ChoosingPanel{run, list});
    ASSERT_TRUE(host->tap("choose-open-b"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, link);
    EXPECT_EQ(host->find("choose-open-b")->a11y->label, opened[0].label());
    ASSERT_TRUE(host->tap("choose-b"));
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].picked.at("Which cafe?").id, "b");
    run->setPhase(RunController::Phase::choosing(list));
    ASSERT_TRUE(host->tap("choose-none"));
    EXPECT_EQ(engine->requests.back().picked.at("Which cafe?"), PlaceFinder::none());
    run->setPhase(RunController::Phase::choosing(list));
    ASSERT_TRUE(host->tap("choose-elsewhere"));
    EXPECT_TRUE(run->phase().is(RunController::Phase::Case::result));
    EXPECT_EQ(run->text(), link);
}

TEST_F(RunPanelsTest, NothingFoundOffersTheSearchItCan) {
    const KeyboardColors colors = KeyboardColors::system();
    const auto primaryKind = [&](const char* id) {
        const ui::Node* capsule = nullptr;
        const std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
            if (!capsule && n.tag == "Capsule") capsule = &n;
            for (const auto& c : n.children) walk(c);
        };
        walk(*host->find(id));
        return capsule && capsule->fillPaint && *capsule->fillPaint->color == colors.label;
    };
    struct Case {
        const char* name;
        std::optional<std::string> link;
        bool opener;
        std::vector<std::string> buttons;
        std::string caption;
    };
    const std::vector<Case> cases{
        {"map search", "https://maps.apple.com/?q=cafe", true, {"choose-elsewhere-open", "choose-elsewhere"}, "Open a map search"},
        {"another app", "https://acme.notion.site/page", true, {"choose-elsewhere-open", "choose-elsewhere"}, "Open in Notion"},
        {"no opener", "https://maps.apple.com/?q=cafe", false, {"choose-elsewhere"}, ""},
        {"nothing", std::nullopt, true, {}, ""},
    };
    for (const Case& c : cases) {
        makeRun(nullptr);
        if (c.opener) withOpener();
        const Choosing list("notion", "No café nearby", {}, c.link);
        show(ChoosingPanel{run, list});
        EXPECT_EQ(buttons(), c.buttons) << c.name;
        EXPECT_EQ(textOf("choose-none-found"), "No café nearby") << c.name;
        if (!c.caption.empty()) {
            EXPECT_EQ(textOf("choose-elsewhere-open").substr(0, c.caption.size()), c.caption) << c.name;
            EXPECT_TRUE(primaryKind("choose-elsewhere-open"));
            EXPECT_FALSE(primaryKind("choose-elsewhere")) << c.name << ": the insert is plain";
        } else if (c.link) {
            EXPECT_TRUE(primaryKind("choose-elsewhere")) << c.name << ": the insert is primary";
        }
    }
}

TEST_F(RunPanelsTest, NeedsPlaceOpensItsPageOrTriesAgain) {
    struct Case {
        std::string word;
        std::string page;
    };
    const std::vector<Case> cases{
        {"Ana's place", "places/Ana%27s%20place"},
        {"강남역 2번 출구", "places/강남역%202번%20출구"},
        {"a/../b?x#y", "places/a%2F%2E%2E%2Fb%3Fx%23y"},
        {"café ☕", "places/café%20%E2%98%95"},
        {"", "places/"},
        {std::string("a\xff", 2), "places/a%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(NeedsPlacePanel::page(c.word), c.page) << c.word;

    run->setPhase(RunController::Phase::needsPlace("Ana's place"));
    show(NeedsPlacePanel{run, "Ana's place", openApp});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"needs-place-open", "needs-place-retry"}));
    EXPECT_NE(textOf("needs-place").find("Where's “Ana's place”?"), std::string::npos);
    ASSERT_TRUE(host->tap("needs-place-open"));
    EXPECT_EQ(pages, (std::vector<std::string>{"places/Ana%27s%20place"}));
    EXPECT_TRUE(run->phase().is(RunController::Phase::Case::needsPlace));
    ASSERT_TRUE(host->tap("needs-place-retry"));
    EXPECT_EQ(engine->requests.size(), 1u);
}

TEST_F(RunPanelsTest, AccessOffersTheStepThatHelpsAndSkip) {
    testing::TempHome home;
    const auto hub = Connections::shared();
    struct Case {
        std::string app;
        bool reach;
        bool trouble;
        std::string button;
        std::string caption;
        std::string page;
    };
    const std::vector<Case> cases{
        {"notion", true, true, "access-retry", "Try again", ""},
        {"notion", false, true, "access-retry", "Try again", ""},
        {"calendar", false, false, "access-open", "Allow in Velmoran", "allow/calendar"},
        {"notion", true, false, "access-open", "Open Velmoran", "apps/notion"},
        {"nowhere-app", false, false, "access-open", "Open Velmoran", "apps"},
        {"nowhere-app", true, false, "access-open", "Open Velmoran", "apps"},
        {"notion", false, false, "access-allow", "Allow permission", "permissions"},
        {"chatgpt", false, false, "access-allow", "Allow permission", "permissions"},
    };
    for (const Case& c : cases) {
        hub->setCanReach(c.reach);
        if (c.trouble) {
            EXPECT_ANY_THROW(hub->reading(c.app, [] { throw ConnectionError(ConnectionError::unreachable); }));
        } else {
            hub->reading(c.app, [] {});
        }
        makeRun(nullptr);
        pages.clear();
        show(AccessPanel{run, c.app, openApp, nullptr});
        EXPECT_EQ(buttons(), (std::vector<std::string>{c.button, "access-skip"})) << c.app;
        EXPECT_EQ(textOf(c.button.c_str()), c.caption) << c.app;
        EXPECT_TRUE(host->find("access-card")) << c.app;
        const auto asked = engine->requests.size();
        ASSERT_TRUE(host->tap(c.button));
        if (c.page.empty()) {
            EXPECT_TRUE(pages.empty()) << c.app << ": never a host page";
        } else {
            EXPECT_EQ(pages, (std::vector<std::string>{c.page})) << c.app;
            EXPECT_EQ(engine->requests.size(), asked);
        }
    }
    hub->setCanReach(true);
    hub->reading("notion", [] {});
    run->setPhase(RunController::Phase::needsAccess("notion"));
    show(AccessPanel{run, "notion", openApp, nullptr});
    ASSERT_TRUE(host->tap("access-skip"));
    EXPECT_TRUE(run->skipped().contains("notion"));
}

TEST_F(RunPanelsTest, FailedShowsTheSentenceAndRetriesWithASkill) {
    const std::string long2000(2000, 'x');
    for (const std::string& message : {std::string("Nothing came back. Try again."), std::string("Gremlins ate it."), long2000}) {
        run->setPhase(RunController::Phase::failed(message));
        show(FailedPanel{run, message});
        EXPECT_EQ(textOf("run-error"), message);
        EXPECT_EQ(buttons(), (std::vector<std::string>{"run-retry"}));
    }
    ASSERT_TRUE(host->tap("run-retry"));
    ASSERT_EQ(engine->requests.size(), 1u);
    EXPECT_EQ(engine->requests[0].skill.id, "standup");

    run->setSkill(std::nullopt);
    show(FailedPanel{run, "The run didn't finish."});
    EXPECT_TRUE(buttons().empty()) << "no skill, nothing to try again";
    EXPECT_EQ(textOf("run-error"), "The run didn't finish.");
}

class ActionPanelsTest : public RunPanelsTest {
protected:
    void SetUp() override {
        RunPanelsTest::SetUp();
        useKind(eventKind());
    }
    void useKind(ActionKind kind) {
        performer = std::make_shared<testing::ScriptedPerformer>(std::move(kind));
        makeRun(std::make_shared<ActionDesk>(std::vector<std::shared_ptr<ActionPerformer>>{performer},
                                             ActionLedger::shared()));
    }
    testing::TempHome home;
    std::shared_ptr<testing::ScriptedPerformer> performer;
};

TEST_F(ActionPanelsTest, DoingShowsTheKindsWorkingRow) {
    Proposal p;
    p.kind = "calendar.event";
    p.app = "calendar";
    show(DoingPanel{run, p});
    EXPECT_NE(textOf("panel-sheet").find("Adding the event"), std::string::npos);
    EXPECT_TRUE(buttons().empty());
    p.kind = "mystery.kind";
    show(DoingPanel{run, p});
    EXPECT_EQ(textOf("panel-sheet").find("Adding"), std::string::npos) << "an unknown kind has no words";
    EXPECT_TRUE(host->findTag("StepRow"));
}

TEST_F(ActionPanelsTest, DoneArrangesItsPills) {
    const std::string link = "https://calendar.google.com/calendar/event?eid=1";
    struct Case {
        const char* name;
        std::string kind;
        std::optional<std::string> link;
        bool opener;
        std::optional<std::string> sentence;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases{
        {"plain", "calendar.event", std::nullopt, false, std::nullopt, {"done-close", "done-undo"}},
        {"sentence and link", "calendar.event", link, true, "Lunch is in.", {"done-insert", "done-open", "done-undo"}},
        {"link, no opener", "calendar.event", link, false, "Lunch is in.", {"done-insert", "done-undo"}},
        {"draft", "mail.draft", link, true, "Saved.", {"done-open", "done-insert", "done-undo"}},
        {"draft, no sentence", "mail.draft", link, true, std::nullopt, {"done-open", "done-close", "done-undo"}},
        {"draft, no opener", "mail.draft", link, false, std::nullopt, {"done-close", "done-undo"}},
    };
    for (const Case& c : cases) {
        useKind(eventKind());
        if (c.opener) withOpener();
        const ActionReceipt receipt("0F8FAD5B-D9CB-469F-A165-70867728950E", c.kind, "google-calendar", "t",
                                    "Lunch \u202Ewith\u202C Mina", c.link, platform::Date{800000000});
        run->setPhase(RunController::Phase::done(receipt));
        run->setSentence(c.sentence);
        show(DonePanel{run, receipt});
        EXPECT_EQ(buttons(), c.buttons) << c.name;
        EXPECT_EQ(host->find("done-sentence") != nullptr, c.sentence.has_value()) << c.name;
        // A draft's open button bears the send caption; another's the open caption.
        if (host->find("done-open")) {
            EXPECT_EQ(textOf("done-open").ends_with("to send"), c.kind.ends_with(".draft")) << c.name;
        }
    }

    // "Stays done" kinds offer no undo; a trouble shows under the sentence.
    useKind(eventKind(std::nullopt));
    const ActionReceipt kept("0F8FAD5B-D9CB-469F-A165-70867728950E", "calendar.event", "calendar", "t", "Lunch",
                             std::nullopt, platform::Date{800000000});
    run->setPhase(RunController::Phase::done(kept));
    run->setTrouble(RunController::Trouble{std::nullopt, "Couldn't take it back."});
    show(DonePanel{run, kept});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"done-close"}));
    EXPECT_EQ(textOf("done-trouble"), "Couldn't take it back.");
    EXPECT_NE(textOf("done-what").find("In your calendar"), std::string::npos);

    // An unknown kind: no words beside the checkmark, and "Undo" all the same.
    const ActionReceipt odd("0F8FAD5B-D9CB-469F-A165-70867728950E", "mystery.kind", "calendar", "t", "Thing",
                            std::nullopt, platform::Date{800000000});
    run->setPhase(RunController::Phase::done(odd));
    show(DonePanel{run, odd});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"done-close", "done-undo"}));
    EXPECT_EQ(textOf("done-what"), "Thing|");
    ASSERT_TRUE(host->tap("done-close"));
    EXPECT_TRUE(run->phase().is(RunController::Phase::Case::idle));
}

TEST_F(ActionPanelsTest, ClearWhatIWroteOnlyWhileTheDraftStands) {
    auto field = std::make_shared<ScriptedField>(platform::HostTextField::Habits{});
    field->field().set("lunch with Mina at noon ", "");
    run->setTarget(field);
    Proposal p;
    p.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    p.kind = "calendar.event";
    p.app = "calendar";
    p.fields = {{"title", Proposal::Text{"Lunch"}, true, false, false, std::nullopt}};
    p.madeAt = platform::Date{800000000};
    run->start(ownSkill());
    ASSERT_TRUE(settle([&] { return !engine->feeds.empty(); }));
    engine->feeds.back().yield(RunEvent::propose(p));
    ASSERT_TRUE(settle([&] { return run->phase().is(RunController::Phase::Case::proposed); }));
    run->confirm();
    ASSERT_TRUE(settle([&] { return run->phase().is(RunController::Phase::Case::done); }));
    show(DonePanel{run, *run->phase().receipt()});
    EXPECT_TRUE(host->find("done-clear"));
    field->field().set("lunch with Mina at noon and more", "");
    run->observers().tell("field");
    EXPECT_FALSE(host->find("done-clear"));
}

TEST_F(RunPanelsTest, LineBarShowsTheLineAndBlinks) {
    auto line = std::make_shared<PanelLine>("title", "Lunch with Ana");
    line->moveCursor(-9);
    int done = 0;
    auto& bar = show(LineBar{line, [&] { ++done; }});
    EXPECT_EQ(bar.find("line-text")->a11y->value, "Lunch with Ana");
    EXPECT_EQ(textOf("line-text"), "Lunch| with Ana");
    ASSERT_TRUE(bar.tap("line-done"));
    EXPECT_EQ(done, 1);

    // The caret fades out and in every 0.55 s with nothing else happening.
    const auto caret = [&] {
        const ui::Node* found = nullptr;
        const std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
            if (!found && n.tag == "Rectangle") found = &n;
            for (const auto& c : n.children) walk(c);
        };
        walk(bar.tree());
        return found ? found->opacityValue : -1;
    };
    std::vector<double> seen{caret()};
    for (int i = 0; i < 4; ++i) {
        platform::MainQueue::shared().drain();
        clock->advance(std::chrono::milliseconds(550));
        platform::MainQueue::shared().drain();
        seen.push_back(caret());
    }
    EXPECT_EQ(seen, (std::vector<double>{1, 0, 1, 0, 1}));

    // Empty and long lines.
    auto& empty = show(LineBar{std::make_shared<PanelLine>("title", ""), [] {}});
    EXPECT_EQ(empty.find("line-text")->a11y->value, "");
    auto& long_ = show(LineBar{std::make_shared<PanelLine>("title", std::string(300, 'w')), [] {}});
    const ui::Node* scroll = long_.findTag("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->scrollTarget, "line-caret") << "the caret stays in view";
}

TEST_F(RunPanelsTest, EachFinishedPhaseHasItsPanel) {
    using Phase = RunController::Phase;
    Proposal p;
    p.kind = "calendar.event";
    const ActionReceipt receipt("0F8FAD5B-D9CB-469F-A165-70867728950E", "calendar.event", "calendar", "t", "Lunch",
                                std::nullopt, platform::Date{800000000});
    struct Case {
        Phase phase;
        std::string tag;
    };
    const std::vector<Case> cases{
        {Phase::needsAccess("calendar"), "AccessPanel"},
        {Phase::failed("Nope."), "FailedPanel"},
        {Phase::choosing(Choosing("q", "t", {})), "ChoosingPanel"},
        {Phase::needsPlace("home"), "NeedsPlacePanel"},
        {Phase::doing(p), "DoingPanel"},
        {Phase::done(receipt), "DonePanel"},
        {Phase::result(), "ResultPanel"},
        {Phase::idle(), ""},
        {Phase::running(), ""},
        {Phase::proposed(p), ""},
    };
    for (const Case& c : cases) {
        run->setPhase(c.phase);
        const auto panel = runPanel(run, openApp);
        EXPECT_EQ(panel ? panel->tag : "", c.tag) << RunController::name(c.phase);
    }
    run->setPhase(Phase::needsPlace("home"));
    show(*runPanel(run, openApp));
    ASSERT_TRUE(host->tap("needs-place-open"));
    EXPECT_EQ(pages, (std::vector<std::string>{"places/home"}));
    EXPECT_FALSE(runPanel(nullptr, openApp));
}

TEST(FoundLine, TitleAndDetailLeaveOutWhatTheTextSays) {
    const FoundItem cafe = item("c", "Onion", "Seongsu", "0.4 km");
    EXPECT_EQ(FoundLine::detail(cafe, "Meet at Onion"), "Seongsu · 0.4 km");
    EXPECT_EQ(FoundLine::detail(cafe, "Onion in Seongsu"), "0.4 km");
    EXPECT_EQ(FoundLine::detail(cafe, "Onion in Seongsu, 0.4 km away"), "");
    FoundItem search = item("s", "cafe near me", "", "", "https://www.google.com/search?q=cafe");
    search.app = "google";
    EXPECT_EQ(FoundLine::title(search), "Search Google");
    EXPECT_EQ(FoundLine::detail(search, ""), "“cafe near me”");
    EXPECT_TRUE(FoundLine::shows(search));
    EXPECT_FALSE(FoundLine::shows(cafe)) << "no link to open";
}

TEST_F(RunPanelsTest, ResultShowsItsLinesAndOrdersItsButtons) {
    const std::string link = "https://maps.apple.com/?q=onion";
    FoundItem cafe = item("c", "Onion", "Seongsu", "0.4 km", link);
    cafe.forms = {{FoundItem::Form::Kind::title, "Onion"}, {FoundItem::Form::Kind::link, link}};
    run->setText("Onion");
    run->setFound(cafe);
    CopiedMessage copied;
    copied.text = "lunch\ntomorrow?";
    run->setCopiedUsed(copied);
    run->setPhase(RunController::Phase::result());
    show(ResultPanel{run});
    EXPECT_EQ(textOf("run-copied"), "“lunch tomorrow?”");
    EXPECT_EQ(host->find("run-copied")->a11y->label, "Copied message: lunch\ntomorrow?");
    // The header names what was found whenever its link may be opened; the
    // open button needs a host that opens links.
    EXPECT_TRUE(host->find("run-found"));
    EXPECT_FALSE(host->find("run-open")) << "no opener, nothing to open";
    EXPECT_TRUE(host->find("run-result"));
    std::vector<std::string> ids = buttons();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], "run-insert");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "run-form-title"), 0) << "the form the text already is";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "run-form-link"), 1);

    withOpener();
    show(ResultPanel{run});
    EXPECT_EQ(textOf("run-found").find("Onion|Seongsu · 0.4 km"), 0u);
    ids = buttons();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], "run-insert");
    EXPECT_EQ(ids[1], "run-open") << "another skill inserts first";
    ASSERT_TRUE(host->tap("run-open"));
    EXPECT_EQ(opened.size(), 1u);

    // A web search opens first and shows no result text.
    FoundItem search = item("s", "cafe", "", "", "https://www.google.com/search?q=cafe");
    search.app = "google";
    run->setFound(search);
    show(ResultPanel{run});
    ids = buttons();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], "run-open");
    EXPECT_EQ(ids[1], "run-insert");
    EXPECT_FALSE(host->find("run-result"));
    EXPECT_EQ(textOf("run-insert"), "Insert search link");
}

TEST_F(RunPanelsTest, CoachedHidesTheRefinePillsInPlace) {
    run->setText("Hello");
    run->setPhase(RunController::Phase::result());
    ASSERT_FALSE(run->refinements().empty());
    const std::string id = "run-followup-" + run->refinements().front().id();
    std::optional<platform::Rect> shown;
    for (const bool coach : {false, true}) {
        host = ui::Host::of(ResultPanel{run}, {402, 320}, ui::Env().with(coached, coach));
        const ui::Node* pill = host->find(id);
        ASSERT_TRUE(pill) << id;
        EXPECT_EQ(pill->opacityValue, coach ? 0 : 1);
        EXPECT_EQ(pill->a11y->hidden, coach);
        EXPECT_EQ(pill->hitTesting, !coach);
        if (coach) {
            EXPECT_FALSE(host->tap(id));
        }
        // In place: the row is laid out as if the pill showed.
        if (!shown) shown = pill->frame;
        EXPECT_EQ(pill->frame, *shown);
        ASSERT_TRUE(host->find("run-insert"));
        EXPECT_FALSE(host->find("run-insert")->disabledFlag);
    }
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// Each fixed text of the run panels and the clipboard shelf has its Korean,
// Japanese and Arabic wording; a missing one would show in English.
TEST(RunPanelWords, EveryFixedTextIsTranslated) {
    const std::vector<std::string> keys{
        "Copied message: %@", "Search Google", "Apple Maps has only part of the address.",
        "Only the part from “%@” was read. The rest stays as it is.", "Add to calendar", "Insert", "Insert search link",
        "Insert link", "Try again", "Allow in Velmoran", "Open Velmoran", "Allow permission", "Skip",
        "Nothing came back. Try again.", "Insert a search link", "Open a map search", "Use a map search link",
        "None of these", "Where's “%@”?",
        "Velmoran doesn't know it yet. Save it once in the app. It stays on this iPhone.", "Done", "Undo",
        "Clear what I wrote", "Add", "Edit", "Write it instead", "The time comes from what you copied.",
        "This can't be taken back from here.", "Check this", "All day", "No date", "No place", "no address",
        "Take the place off", "Day", "Starts", "How long", "At", "Image", "Pinned", "A picture was held back.",
        "A copy was held back.", "Allow", "What you copy shows up here.\nIt stays on this iPhone."};
    for (const char* code : {"ko", "ja", "ar"}) {
        const auto bundle = Words::wordsIn(code);
        ASSERT_TRUE(bundle) << code;
        for (const std::string& key : keys) {
            const std::string* text = bundle->find(key);
            ASSERT_TRUE(text) << code << ": " << key;
            EXPECT_NE(*text, key) << code << ": " << key;
            // The values a text is filled with keep their places.
            EXPECT_EQ(text->find("%@") != std::string::npos, key.find("%@") != std::string::npos) << code << ": " << key;
        }
    }
}

}  // namespace
}  // namespace velmoran
