// The suggestion bar over a keyboard model and run controller on scripted
// fields, hosted as a view on the manual clock: what it shows by priority,
// its word and next-word tasks, the paste chip's expiry and announcements.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardLook.hpp"
#include "VelmoranKit/Keyboard/BarFixtures.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include "tests/support/Failures.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using namespace std::chrono_literals;

// Everything of a node's subtree that a screen reader would read as text.
std::string textOf(const ui::Node* node) {
    // A null node, as from find() on an identifier that is not shown, reads as the empty string,
    // so a slot that is missing compares equal to "" instead of crashing.
    if (!node) return {};
    std::string out = node->text ? node->text->text : std::string();
    for (const auto& child : node->children) {
        const std::string more = textOf(&child);
        // Empty pieces are skipped and the others are joined with one space, depth first with the
        // parent's own text leading. A pill whose only text sits two levels down still reads
        // "Undo", with no stray spaces.
        if (!more.empty()) out += out.empty() ? more : " " + more;
    }
    return out;
}

// True when the node or any node below it is a symbol node with exactly this name. The depth-first
// search stops at the first match.
bool hasSymbol(const ui::Node* node, std::string_view name) {
    if (!node) return false;
    if (node->kind == ui::Kind::symbol && node->symbol == name) return true;
    for (const auto& child : node->children)
        if (hasSymbol(&child, name)) return true;
    return false;
}

// A lit slot draws its pill behind the text at rest.
bool isLit(const ui::Node* node) { return node && node->kind == ui::Kind::background; }

// Collects the opacity of every divider in tree order. A divider is an offset node with exactly
// one child, a frame one point wide. The search does not descend into a divider once it is found.
// The Case dividers vectors such as {1, 0} are compared against this list.
void dividers(const ui::Node& node, std::vector<double>& out) {
    if (node.kind == ui::Kind::offset && node.children.size() == 1 && node.children[0].kind == ui::Kind::frame &&
        node.children[0].frameSpec->width == 1.0) {
        out.push_back(node.opacityValue);
        return;
    }
    for (const auto& child : node.children) dividers(child, out);
}

// Members used here but not declared in this class, such as model, run, field, type and put, come
// from BarScene. The slot-case test assigns a fresh BarScene and calls SetUp again for each row.
class SuggestionBarTest : public ::testing::Test, public BarScene {
public:
    void SetUp() override {
        // The main queue runs on the manual clock, so timed work such as the paste chip's expiry
        // fires only when the clock is advanced.
        platform::MainQueue::shared().setClock(clock);
        // Dates the model reads come from the fixture's now member, so offers dated from t.now
        // line up with what the bar measures against.
        platform::Date::setNowProvider([this] { return now; });
        // Every test starts with no clips on offer; the slot loop calls SetUp again to reapply
        // this to its new run controller.
        run->setClips([] { return std::vector<ClipItem>{}; });
    }
    void TearDown() override {
        // The host goes first so that it stops observing the model, run and look before they are
        // destroyed.
        host.reset();
        // The model's own waits end with it, on the queue.
        model.reset();
        run.reset();
        // Whatever the destroyed objects queued on their way out runs here, before the clock it
        // depends on is removed.
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
        // Restores the default providers so that later tests are not bound to this fixture's clock
        // or date.
        platform::Date::setNowProvider({});
    }

    // Builds a bar over the current model and run and hosts it at 402 by 42 points with the
    // fixture's look. After this the free callback has run once.
    void show(bool suggestLanguage = true) {
        SuggestionBar bar{model, run, suggestLanguage,
                          [this](const std::string& word, const KeyboardLanguage& language) {
                              // The count is raised before source runs, so it also counts requests
                              // whose answers block or throw.
                              ++asked;
                              return source(word, language);
                          },
                          [this](bool f) {
                              // Keeps the last free value and counts every write, so tests can
                              // tell a write on change from a write on each redraw.
                              free = f;
                              ++frees;
                          },
                          [this] { ++allowed; }};
        host = ui::Host::of(bar, {402, 42}, ui::Env().with(keyboardLook, look));
        // Observing all three makes a change in the model, run controller or look mark the view
        // for redrawing on the next update.
        host->observe(model->observers());
        host->observe(run->observers());
        host->observe(look->observers());
        // First layout; find and tap work only on the tree that this produces.
        host->update();
    }
    // Serves the main queue until `done` holds of the laid-out bar.
    bool until(const std::function<bool()>& done) {
        // Each pass redraws before testing done, so the predicate always reads the newest tree.
        // Callers wrap the result in ASSERT_TRUE.
        return platform::MainQueue::shared().runUntil([&] {
            host->update();
            return done();
        });
    }
    bool shows(std::string_view id) {
        return until([&] { return host->find(id) != nullptr; });
    }
    const ui::Node* find(std::string_view id) { return host->find(id); }
    std::vector<double> shownDividers() {
        std::vector<double> out;
        dividers(host->tree(), out);
        return out;
    }

    // Serves the main queue and draws again until neither has more to do:
    // every task the bar started has taken its first step.
    void settle() {
        // Drains at least once, then repeats while update reports more than zero. A redraw that
        // did something may have queued further work, so the queue is served again until a redraw
        // changes nothing.
        do platform::MainQueue::shared().drain();
        while (host->update() > 0);
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // A fixed "now" that SetUp hands to Date. Paste offers in these tests are dated as offsets
    // from it.
    platform::Date now{800000000};
    std::shared_ptr<KeyboardLook> look = std::make_shared<KeyboardLook>();
    // The default host words. For "teh", matchCase turns "then" into the "Then" that several cases
    // expect in bar-word-1.
    std::function<std::vector<std::string>(const std::string&, const KeyboardLanguage&)> source =
        [](const std::string&, const KeyboardLanguage&) { return std::vector<std::string>{"the", "The", "then"}; };
    // Atomic because source can run off the main thread: one test blocks inside source while the
    // main thread keeps typing and waiting.
    std::atomic<int> asked{0};
    bool free = false;
    int frees = 0;
    int allowed = 0;
    std::unique_ptr<ui::Host> host;
};

// One expected slot. text is compared with textOf, and lit says whether the slot draws its pill at
// rest.
struct Slot {
    const char* id;
    const char* text;  // nullptr: not checked
    bool lit = false;
};

// One row of the priority table: a setup, the slots that must show, the identifiers that must not,
// the divider opacities and the expected last free flag.
struct Case {
    const char* name;
    std::function<void(SuggestionBarTest&)> setUp;
    std::vector<Slot> slots;        // the first is waited for
    std::vector<const char*> gone;  // identifiers that must not show
    std::vector<double> dividers;   // empty: not a three-slot row
    bool free;
    // Passed to show. False keeps the crossing's suggestion slot away, as in the row where only
    // the correction remains.
    bool suggestLanguage = true;
};

class SlotCases : public SuggestionBarTest {};

TEST_F(SlotCases, TheBarShowsTheFirstContentThatHolds) {
    // An offered crossing from English to Korean. done is the same crossing marked carried out,
    // for the row where it has been applied.
    Crossing offered;
    offered.typed = "Teh";
    offered.meant = "ㅅ됴";
    offered.from = KeyboardLanguage::english();
    offered.to = KeyboardLanguage::korean();
    Crossing done = offered;
    done.done = true;
    const std::vector<Case> cases{
        {"undo beats a notice",
         [](SuggestionBarTest& t) {
             // The undoable run and the notice are set together; the row expects only bar-undo,
             // with both dividers at opacity 0.
             t.run->setUndoable(RunController::Undoable{"Hello there.", "hello ther"});
             // Shown without the undo in the next row; a 500-character notice still makes one
             // notice slot, and its text is not checked.
             t.model->showNotice("Nothing to work on yet");
         },
         {{"bar-undo", "Undo"}},
         {"keyboard-notice"},
         {0, 0},
         false},
        {"a notice of 500 characters",
         [](SuggestionBarTest& t) { t.model->showNotice(std::string(500, 'n')); },
         {{"keyboard-notice", nullptr}},
         {},
         {},
         false},
        {"a crossing with empty texts",
         [](SuggestionBarTest& t) {
             Crossing empty;
             empty.from = KeyboardLanguage::english();
             empty.to = KeyboardLanguage::korean();
             // Staging sets the crossing directly. With empty texts the typed slot still shows its
             // pair of curly quotes, and the suggestion slot is shown empty.
             KeyboardModel::Staging(*t.model).setCrossing(empty);
         },
         {{"bar-typed", "\u201C\u201D"}, {"bar-suggestion", ""}},
         {},
         {1, 0},
         false},
        {"an offered crossing with a correction",
         [offered](SuggestionBarTest& t) {
             // put sets the field's text directly, while type goes through the model's keys.
             // Either way, the bar reads the typed word as “Teh” here.
             t.type("teh");
             KeyboardModel::Staging(*t.model).setCrossing(offered);
         },
         {{"bar-correction", "The", true}, {"bar-typed", "\u201CTeh\u201D"}, {"bar-suggestion", "ㅅ됴"}},
         {"bar-word-0"},
         {1, 0},
         false},
        {"a done crossing",
         [done](SuggestionBarTest& t) {
             t.put("Teh");
             KeyboardModel::Staging(*t.model).setCrossing(done);
         },
         {{"bar-crossed", "ㅅ됴", true}, {"bar-putback", "\u201CTeh\u201D"}},
         {"bar-correction", "bar-typed"},
         {0, 0},
         false},
        {"a crossing while crossings may not show",
         [offered](SuggestionBarTest& t) {
             t.type("teh");
             KeyboardModel::Staging(*t.model).setCrossing(offered);
         },
         {{"bar-correction", "The", true}},
         {"bar-suggestion"},
         {0, 0},
         false,
         false},
        {"Teh with a correction",
         [](SuggestionBarTest& t) { t.type("teh"); },
         {{"bar-correction", "The", true}, {"bar-word-1", "Then"}, {"bar-typed", "\u201CTeh\u201D"}},
         {"bar-word-0"},
         {0, 0},
         false},
        {"Teh without a correction",
         [](SuggestionBarTest& t) {
             // With autocorrect off the correction slot goes away and the host's "The" moves into
             // bar-word-0, with both dividers at full opacity.
             t.model->changeSettings([&](KeyboardModel::Settings& settings) { settings.autocorrect = false; });
             t.type("teh");
         },
         {{"bar-word-0", "The"}, {"bar-word-1", "Then"}},
         {"bar-correction"},
         {1, 1},
         false},
        {"a word language the catalogue lacks",
         [](SuggestionBarTest& t) {
             // A language code with no catalogue entry. The list's "abc" takes bar-word-0 and the
             // host's first word, "the", takes bar-word-1, left lower case because "ab" is.
             t.model->pickLanguage(KeyboardLanguage{"zz"});
             KeyboardModel::Staging(*t.model).setWordLists(
                 {{"zz", std::make_shared<PredictionWords>("zz", std::vector<std::string>{"abc"})}});
             t.put("ab");
         },
         {{"bar-word-1", "the"}, {"bar-word-0", "abc"}, {"bar-typed", "\u201Cab\u201D"}},
         {"bar-correction"},
         {1, 1},
         false},
        {"a snippet with a blank name",
         [](SuggestionBarTest& t) {
             Snippet s;
             // A name of only blank characters. The chip shows the start of the text instead, with
             // its blank line folded into one space, cut off after "until ".
             s.name = "  \n";
             s.text = "Thanks for reaching out!\n\nI'm away until Monday and will reply then.";
             s.kind = Snippet::Kind::reply;
             KeyboardModel::Staging(*t.model).setSnippetHit(std::make_shared<const SnippetHit>(SnippetHit{s, "afk"}));
         },
         {{"bar-snippet", "Thanks for reaching out! I'm away until "}, {"bar-typed", "\u201Cafk\u201D"}},
         {},
         {1, 0},
         false},
        {"a read link",
         [](SuggestionBarTest& t) {
             t.model->offerPaste("  https://www.example.com/a  ", 3, t.now, t.now);
         },
         {{"bar-paste", "example.com Paste"}},
         {},
         {},
         true},
        {"predictive text off",
         [](SuggestionBarTest& t) {
             // Predictive text off hides the paste chip, the correction and the typed word. With
             // permission needed, only the allow button remains.
             t.look->setPredictiveText(false);
             t.model->offerPaste("some text", 3, t.now, t.now);
             KeyboardModel::Staging(*t.model).setNeedsPermission(true);
         },
         {{"bar-allow", nullptr}},
         {"bar-paste", "bar-correction", "bar-typed"},
         {},
         true},
        {"a take-back under predictive text off",
         [](SuggestionBarTest& t) {
             t.look->setPredictiveText(false);
             // A take-back receipt still shows with predictive text off, as "Undo" followed by the
             // receipt's title in curly quotes.
             t.run->setTakeBack(ActionReceipt{"", "reminder.add", "reminders", "", "Call Mina", std::nullopt, t.now});
             t.put("Teh");
         },
         {{"bar-take-back", "Undo \u201CCall Mina\u201D"}},
         {},
         {},
         true},
        {"a language without words",
         [](SuggestionBarTest& t) {
             // Welsh has spaces but neither a word list nor a corrector here.
             t.model->pickLanguage(KeyboardLanguage{"cy"});
             // Neither the offered paste nor the typed word shows, the row has no dividers, and
             // the bar stays free.
             t.model->offerPaste("some text", 3, t.now, t.now);
             t.put("Teh");
         },
         {},
         {"bar-typed", "bar-paste"},
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the shared scene and look between rows. SetUp runs again because the new run
        // controller needs its empty clips and the clock and date must point at this fixture.
        static_cast<BarScene&>(*this) = BarScene();
        look = std::make_shared<KeyboardLook>();
        SetUp();
        c.setUp(*this);
        show(c.suggestLanguage);
        if (!c.slots.empty()) {
            // Words arrive from a task, so the first slot is waited for. settle then lets the
            // other slots finish before they are checked.
            ASSERT_TRUE(shows(c.slots.front().id));
        }
        settle();
        for (const auto& slot : c.slots) {
            const ui::Node* node = find(slot.id);
            ASSERT_NE(node, nullptr) << slot.id;
            if (slot.text) {
                EXPECT_EQ(textOf(node), slot.text) << slot.id;
            }
            // Checked for every slot, so a slot with lit left false must draw no pill.
            EXPECT_EQ(isLit(node), slot.lit) << slot.id;
        }
        for (const char* id : c.gone) EXPECT_EQ(find(id), nullptr) << id;
        // An empty expected list means the row draws no dividers at all.
        EXPECT_EQ(shownDividers(), c.dividers);
        EXPECT_EQ(free, c.free);
        // Drops the host between rows so that the next row's model is not observed by an old bar.
        host.reset();
    }
}

TEST_F(SuggestionBarTest, RightToLeftWordsAreMirroredAndNextWordsKeepTheirRanks) {
    model->pickLanguage(KeyboardLanguage{"ar"});
    // An Arabic corrector, so "مر" goes through the same word path as the Latin cases.
    KeyboardModel::Staging(*model).setAutocorrector(
        std::make_shared<Autocorrector>(std::make_shared<SlipLexicon>(), "ar"));
    source = [](const std::string&, const KeyboardLanguage&) { return std::vector<std::string>{"مرحبا", "مرحب"}; };
    show();
    put("مر");
    ASSERT_TRUE(shows("bar-word-1"));
    // The typed word stands at the right end of a mirrored row.
    EXPECT_GT(find("bar-typed")->frame.minX(), find("bar-word-0")->frame.minX());
    EXPECT_GT(find("bar-word-0")->frame.minX(), find("bar-word-1")->frame.minX());

    // Sets a list with two phrases that both start with "مرحبا"; their second words feed the
    // next-word slots.
    KeyboardModel::Staging(*model).setWordLists(
        {{"ar", std::make_shared<PredictionWords>("ar", std::vector<std::string>{"مرحبا", "بك", "في"},
                                                  std::vector<std::string>{"مرحبا بك", "مرحبا في"})}});
    put("مرحبا ");
    // Names the word after which next words are predicted, as the field's text alone does not
    // start the next-word task here.
    KeyboardModel::Staging(*model).setBarAfter("مرحبا");
    ASSERT_TRUE(shows("bar-next-1"));
    // Next words are not mirrored: the second prediction takes the first slot.
    EXPECT_LT(find("bar-next-1")->frame.minX(), find("bar-next-0")->frame.minX());
}

TEST_F(SuggestionBarTest, WordsFollowTypingWithoutStaleResults) {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> answered{0};
    // The answers for "Th" and "Tho" block until hold(false). answered counts only the answers
    // that have returned.
    source = [&](const std::string& word, const KeyboardLanguage&) {
        if (word == "Th" || word == "Tho") {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return open; });
        }
        ++answered;
        return std::vector<std::string>{word + "e", word + "ere"};
    };
    // hold(true) shuts the gate and hold(false) opens it. Waiters are notified after the lock is
    // released.
    const auto hold = [&](bool shut) {
        {
            std::lock_guard lock(mutex);
            open = !shut;
        }
        released.notify_all();
    };
    show();
    put("Th");
    // Waits until the "Th" request is blocked inside source before the next key is typed.
    ASSERT_TRUE(until([&] { return asked.load() == 1; }));
    // The next key's word is asked while the slow answer is still out.
    put("Tha");
    ASSERT_TRUE(shows("bar-word-1"));
    EXPECT_EQ(textOf(find("bar-word-0")), "Thae");
    hold(false);
    // Once the gate opens, the stale "Th" answer would read "The", but bar-word-0 still reads
    // "Thae" after settle: an older word's answer never replaces a newer one.
    ASSERT_TRUE(until([&] { return answered.load() == 2; }));
    settle();
    EXPECT_EQ(textOf(find("bar-word-0")), "Thae");

    // An answer that comes after the bar is gone goes nowhere.
    hold(true);
    put("Tho");
    ASSERT_TRUE(until([&] { return asked.load() == 3; }));
    // The bar goes away while the "Tho" answer is still blocked.
    host.reset();
    hold(false);
    platform::MainQueue::shared().drain();
    // The late answer returns without anything asking again: three requests, three answers.
    EXPECT_EQ(answered.load(), 3);

    // A word typed in Korean comes from the keyboard's own table, never the host's.
    show();
    model->pickLanguage(KeyboardLanguage::korean());
    KeyboardModel::Staging(*model).setAutocorrector(nullptr);
    put("안녕");
    ASSERT_TRUE(until([&] { return textOf(find("bar-word-0")).starts_with("안녕"); }));
    // asked stays at 3, so no request reached the host for the Korean word.
    EXPECT_EQ(asked.load(), 3);
}

TEST_F(SuggestionBarTest, AFailingHostLeavesTheListsWordsAndNoneOfAnOlderWord) {
    testing::CapturedFailures failures;
    source = [](const std::string& word, const KeyboardLanguage&) -> std::vector<std::string> {
        // Only the "Tha" request fails; "Th" gets "The" and "There".
        if (word == "Tha") throw std::runtime_error("the host's words are gone");
        return {word + "e", word + "ere"};
    };
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.autocorrect = false; });
    KeyboardModel::Staging(*model).setWordLists({{"en", std::make_shared<PredictionWords>(
                                    "en", std::vector<std::string>{"the", "that", "than", "thank", "there"})}});
    show();
    put("Th");
    ASSERT_TRUE(shows("bar-word-1"));
    EXPECT_EQ(textOf(find("bar-word-0")), "The");
    put("Tha");
    // The list's "That" and "Than", capitalised to match, replace the words for "Th" even though
    // the host failed.
    ASSERT_TRUE(until([&] { return textOf(find("bar-word-0")) == "That"; }));
    EXPECT_EQ(textOf(find("bar-word-1")), "Than");
    // The thrown error is caught and reported exactly once, with its message, instead of escaping
    // the test.
    ASSERT_EQ(failures.all().size(), 1u);
    EXPECT_NE(failures.all()[0].describe().find("the host's words are gone"), std::string::npos);
}

TEST_F(SuggestionBarTest, EndlessAndHugeWordsStillMakeOneRow) {
    const std::string huge(10000, 'a');
    source = [&](const std::string&, const KeyboardLanguage&) {
        // 5000 copies of one word behind a word 10000 letters long. The row still shows the huge
        // word in bar-word-0 and the repeated word once, in bar-word-1.
        std::vector<std::string> many(5000, "aardvark");
        many.insert(many.begin(), huge);
        return many;
    };
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.autocorrect = false; });
    show();
    put("aa");
    ASSERT_TRUE(shows("bar-word-1"));
    EXPECT_EQ(textOf(find("bar-word-0")), huge);
    EXPECT_EQ(textOf(find("bar-word-1")), "aardvark");
}

TEST_F(SuggestionBarTest, TaskIdsFollowPredictionsWordsAndTheLoadedList) {
    // A bar that is never hosted, with null callbacks. Its task ids are read straight from the
    // model's state.
    SuggestionBar bar{model, run, true, nullptr, nullptr, nullptr};
    put("Teh");
    EXPECT_EQ(bar.wordTaskID(true), "Teh");
    // With false there is no word task id, even while a word is typed.
    EXPECT_EQ(bar.wordTaskID(false), std::nullopt);
    EXPECT_EQ(bar.nextTaskID(true), std::nullopt);  // a word is being typed

    put("see ");
    KeyboardModel::Staging(*model).setBarAfter("see");
    EXPECT_EQ(bar.wordTaskID(true), std::nullopt);
    // The next-word id is the word the bar comes after, and it is given even before any list is
    // loaded.
    EXPECT_EQ(bar.nextTaskID(true), "see");  // the list is not there yet
    EXPECT_EQ(bar.nextTaskID(false), std::nullopt);
    KeyboardModel::Staging(*model).setWordLists({{"en", PredictionWords::table("en")}});
    // Once the list is loaded, the id gains a trailing byte. The changed id makes the next-word
    // task run again for the same word.
    EXPECT_EQ(bar.nextTaskID(true), "see\x01");
}

TEST_F(SuggestionBarTest, NextWordsAppearOnceTheListLoads) {
    put("I'll see ");
    KeyboardModel::Staging(*model).setBarAfter("see");
    show();
    settle();
    // Before any list is loaded, no next word shows for "see".
    EXPECT_EQ(find("bar-next-0"), nullptr);

    KeyboardModel::Staging(*model).setWordLists({{"en", PredictionWords::table("en")}});
    ASSERT_TRUE(shows("bar-next-0"));
    const std::string word = textOf(find("bar-next-0"));
    EXPECT_FALSE(word.empty());
    EXPECT_TRUE(host->tap("bar-next-0"));
    // A tapped next word is written after the text followed by one space.
    EXPECT_EQ(field->field().text(), "I'll see " + word + " ");

    // Predictive text off empties the next words.
    look->setPredictiveText(false);
    // The word after is set again once the look has changed, and the next words empty out.
    KeyboardModel::Staging(*model).setBarAfter("see");
    ASSERT_TRUE(until([&] { return find("bar-next-0") == nullptr; }));
}

TEST_F(SuggestionBarTest, NextWordsFollowTheShippedPhrases) {
    KeyboardModel::Staging(*model).setWordLists({{"en", PredictionWords::table("en")}});
    show();
    // A sentence starts: the words phrases open with, capitalised.
    put("See you soon. ");
    // After a sentence ends, the first slots hold the words that phrases open with, capitalised.
    ASSERT_TRUE(until([&] { return textOf(find("bar-next-0")) == "I"; }));
    EXPECT_EQ(textOf(find("bar-next-1")), "Good");

    put("");
    type("thank");
    // The space goes through key down and up, so the model capitalises the word and the bar moves
    // on to next words for "Thank".
    model->keyDown(Key::space(), 0);
    model->keyUp(Key::space(), 0);
    ASSERT_EQ(field->field().text(), "Thank ");
    ASSERT_TRUE(until([&] { return textOf(find("bar-next-0")) == "you"; }));
    EXPECT_TRUE(host->tap("bar-next-0"));
    EXPECT_EQ(field->field().text(), "Thank you ");

    // German lists "gute" in lower case, and its phrases write it capitalised
    // ("Gute Nacht", "Alles Gute", "Gute Besserung").
    model->pickLanguage(KeyboardLanguage{"de"});
    KeyboardModel::Staging(*model).setWordLists({{"de", PredictionWords::table("de")}});
    put("");
    type("gute");
    model->keyDown(Key::space(), 0);
    model->keyUp(Key::space(), 0);
    // The German word stays lower case as typed, while its next words come from the phrases.
    ASSERT_EQ(field->field().text(), "gute ");
    ASSERT_TRUE(until([&] { return textOf(find("bar-next-0")) == "Nacht"; }));
    EXPECT_EQ(textOf(find("bar-next-1")), "Besserung");
}

TEST_F(SuggestionBarTest, ThePasteOfferEndsWithinItsTime) {
    struct Age {
        double copied;  // seconds before now; negative: dated ahead
        double left;    // seconds until it is dropped; negative: never shown
    };
    // Moves the manual clock and then drains, so that any timer that has come due fires before the
    // next check.
    const auto advance = [this](double seconds) {
        clock->advance(std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds)));
        platform::MainQueue::shared().drain();
    };
    // Each offer lasts 180 seconds from its copy date. Copied 60 seconds ago leaves 120; a date
    // ahead of now, even by 1e9 seconds, counts as now and leaves 180; copied 200 seconds ago is
    // already past, so the chip never shows.
    for (const Age age : {Age{60, 120}, Age{0, 180}, Age{-100, 180}, Age{-1e9, 180}, Age{200, -1}}) {
        SCOPED_TRACE(age.copied);
        // The copied date is now minus copied, so a negative copied dates the offer ahead of now.
        KeyboardModel::Staging(*model).setPasteOffer(PasteOffer{"Lunch at noon?", 5, now.adding(-age.copied), false});
        show();
        if (age.left < 0) {
            EXPECT_EQ(find("bar-paste"), nullptr);
            host.reset();
            continue;
        }
        ASSERT_TRUE(shows("bar-paste"));
        EXPECT_EQ(find("bar-paste")->a11y->value, "Lunch at noon?");
        settle();
        // One second before the end the offer is still held, and one second later it is gone.
        advance(age.left - 1);
        EXPECT_TRUE(model->pasteOffer().has_value());
        advance(1);
        EXPECT_FALSE(model->pasteOffer().has_value());
        host.reset();
    }

    // An unread copy shows the chip; a new offer restarts its time.
    model->offerUnreadPaste(8, now.adding(-170), true, now);
    show();
    ASSERT_TRUE(shows("bar-paste"));
    EXPECT_TRUE(hasSymbol(find("bar-paste"), "safari.fill"));
    settle();
    // The offer for change 9 is dated now. It survives advance(11), past the old 10 seconds, so
    // its time restarted; 11 plus 169 makes the 180 seconds after which it is dropped.
    model->offerUnreadPaste(9, now, false, now);
    settle();
    advance(11);
    ASSERT_TRUE(model->pasteOffer().has_value());
    EXPECT_EQ(model->pasteOffer()->change, 9);
    advance(169);
    EXPECT_FALSE(model->pasteOffer().has_value());
}

TEST_F(SuggestionBarTest, AnnouncesCrossingsCarriedOutAndTakenBack) {
    show();
    Crossing c;
    c.typed = "dkssud";
    c.meant = "안녕";
    c.from = KeyboardLanguage::english();
    c.to = KeyboardLanguage::korean();
    KeyboardModel::Staging(*model).setCrossing(c);
    host->update();
    // An offered crossing that has not been carried out announces nothing.
    EXPECT_TRUE(host->announcements().empty());
    c.done = true;
    KeyboardModel::Staging(*model).setCrossing(c);
    host->update();
    c.meant = "안녕하";
    KeyboardModel::Staging(*model).setCrossing(c);
    host->update();
    // Changing the meant text of a crossing already done adds no second announcement. The one that
    // stands names the meant text first applied and its language.
    ASSERT_EQ(host->announcements().size(), 1u);
    EXPECT_EQ(host->announcements()[0], "안녕, Korean");

    KeyboardModel::Staging(*model).setWentBack(c);
    host->update();
    ASSERT_EQ(host->announcements().size(), 2u);
    // Going back announces the typed text and the language it came from.
    EXPECT_EQ(host->announcements()[1], "dkssud, English");
}

TEST_F(SuggestionBarTest, ThePermissionButtonWaitsForAnEmptyFieldAndNoCoachMark) {
    KeyboardModel::Staging(*model).setNeedsPermission(true);
    KeyboardModel::Staging(*model).setCoach(Coach{});
    show();
    SuggestionBar bar{model, run, true, nullptr, nullptr, nullptr};
    // An unhosted bar over the same model also reports the button hidden while a coach mark is
    // set.
    EXPECT_FALSE(bar.allowShown());
    EXPECT_EQ(find("bar-allow"), nullptr);
    KeyboardModel::Staging(*model).setCoach(std::nullopt);
    ASSERT_TRUE(shows("bar-allow"));
    // Tapping runs the allow callback once, and the bar is free again.
    EXPECT_TRUE(host->tap("bar-allow"));
    EXPECT_EQ(allowed, 1);
    EXPECT_TRUE(free);
}

TEST_F(SuggestionBarTest, TheFreeFlagIsWrittenOnShowAndOnEveryChange) {
    show();
    // Only one write after show, despite the update that show performs.
    EXPECT_EQ(frees, 1);
    EXPECT_TRUE(free);
    model->showNotice("Copied");
    host->update();
    EXPECT_FALSE(free);
    KeyboardModel::Staging(*model).setNotice(std::nullopt);
    host->update();
    EXPECT_TRUE(free);
    // One write on show and one for each of the two changes, so the later updates wrote only when
    // the flag had changed.
    EXPECT_EQ(frees, 3);
}

TEST_F(SuggestionBarTest, TheBarLineAndDividerFollowTheFit) {
    struct Fit {
        double bar, top, lift, height, down;
    };
    // Each row gives bar height and top, then the expected lift, divider height and divider
    // offset; both are static functions of bar and top alone. Lifts and offsets can be negative
    // for short bars.
    for (const Fit f : {Fit{42, 10, 4, 24, 4}, Fit{30, 0, -1, 23, -0.5}, Fit{24, 0, -0.5, 20.5, 1.25}}) {
        KeyboardFit fit;
        fit.bar = f.bar;
        fit.top = f.top;
        EXPECT_DOUBLE_EQ(SuggestionBar::lift(fit), f.lift);
        const auto [height, down] = SuggestionBar::dividerPlace(fit);
        EXPECT_DOUBLE_EQ(height, f.height);
        EXPECT_DOUBLE_EQ(down, f.down);
    }
}

TEST_F(SuggestionBarTest, MatchCaseFollowsTheTypedWord) {
    SuggestionBar bar{model, run, true, nullptr, nullptr, nullptr};
    EXPECT_EQ(bar.matchCase("the", "teh"), "the");
    // A capital first letter in the typed word capitalises the suggestion; an empty typed word
    // leaves it as listed.
    EXPECT_EQ(bar.matchCase("the", "Teh"), "The");
    EXPECT_EQ(bar.matchCase("the", ""), "the");
    model->pickLanguage(KeyboardLanguage{"nl"});
    // In Dutch, "ij" is capitalised as a pair, so "Ij" turns "ijs" into "IJs".
    EXPECT_EQ(bar.matchCase("ijs", "Ij"), "IJs");
}

}  // namespace
}  // namespace velmoran
