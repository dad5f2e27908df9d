// The keyboard model over scripted fields: the space bar and its rail,
// delete, the bar's reading, autocorrection, the paste offer and snippets.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"

namespace velmoran {
namespace {

using Capitals = KeyboardModel::Capitals;
using platform::Date;

// A lexicon scripted for autocorrection: it offers no completions, counts every word as real
// except the keys of guessed, and for those returns the listed guesses, so a correction can only
// ever come from this map.
class GuessingLexicon final : public Lexicon {
public:
    // Each key is a misspelling the lexicon rejects, and its value is the guesses offered for it,
    // in order; an empty map makes every word valid.
    std::map<std::string, std::vector<std::string>> guessed;
    std::vector<std::string> completions(const std::string&) override { return {}; }
    // Inverted on purpose: a word is real unless it is a key here, so "the" or "three" pass while
    // "teh" does not.
    bool isWord(const std::string& word) override { return !guessed.contains(word); }
    std::vector<std::string> guesses(const std::string& word) override {
        const auto found = guessed.find(word);
        return found == guessed.end() ? std::vector<std::string>{} : found->second;
    }
};

class KeyboardBarTest : public ::testing::Test {
protected:
    // The main queue is given the fixture's manual clock before the model is made, so time in
    // these tests is whatever the test passes in, not the wall clock.
    void SetUp() override {
        platform::MainQueue::shared().setClock(clock);
        host = std::make_shared<ScriptedField>();
        model = KeyboardModel::make(host);
        // The model is told about a plain text field before any test types, so the first key press
        // already has a field to act on.
        model->meet(FieldAsks(Capitals::none, true, false, CrossoverField::text, false, FieldKeys::text()));
        auto lexicon = std::make_shared<GuessingLexicon>();
        // Each misspelling serves one test: "teh" the basic correction, "kg" the unit after a
        // number, "thre" a completion after an inner delete, "tje" a guess that is not a
        // completion.
        lexicon->guessed = {{"teh", {"the"}}, {"kg", {"king"}}, {"thre", {"three"}}, {"tje", {"the"}}};
        KeyboardModel::Staging(*model).setAutocorrector(std::make_shared<Autocorrector>(lexicon, "en"));
    }
    // The queue is drained before its clock is removed, so no work scheduled during a test is left
    // waiting on a clock that is gone.
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Each character is pressed and released as its own key at time 0, the path real typing takes,
    // so the model knows it typed these letters.
    void type(std::string_view letters) {
        for (char c : letters) {
            const Key key = Key::charKey(std::string(1, c));
            model->keyDown(key, 0);
            model->keyUp(key, 0);
        }
    }
    // Sets the text before the caret, the selection and the text after, then has the model resync
    // and reread the bar; text put this way was not typed by the keyboard, which matters for
    // autocorrection.
    void put(std::string_view before, std::string_view selected = {}, std::string_view after = {}) {
        host->field().set(before, selected, after);
        model->syncField();
        model->readForBar();
    }
    // The whole field, selection included, as the host holds it.
    std::string text() const { return host->field().text(); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ScriptedField> host;
    std::shared_ptr<KeyboardModel> model;
};

// The second space's delay decides the period: 0.5 s after the first still gives "hi. ", 0.6 s
// gives two plain spaces, and the shortcut also works after a digit but not after "?" or on an
// empty field.
TEST_F(KeyboardBarTest, SpacesAndThePeriodShortcut) {
    struct Case {
        const char* before;
        double second;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"hi", 0.5, "hi. "},
        {"hi", 0.6, "hi  "},
        {"5", 0.3, "5. "},
        {"why?", 0.3, "why?  "},
        {"", 0.3, "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        put(c.before);
        model->tapSpace(10);
        model->tapSpace(10 + c.second);
        EXPECT_EQ(text(), c.expected);
    }
    // Only the pair of quick spaces turns into a period; with three taps 0.1 s apart the third is
    // an ordinary space after "hi. ".
    put("hi");
    model->tapSpace(0);
    model->tapSpace(0.1);
    model->tapSpace(0.2);
    EXPECT_EQ(text(), "hi.  ") << "a third quick space is an ordinary one";

    // A space typed from the symbols page returns to letters, but once the field is staged as a
    // number field the numbers page stays after a space.
    KeyboardModel::Staging(*model).setPage(KeyPage::symbols);
    type("#");
    model->tapSpace(5);
    EXPECT_EQ(model->page(), KeyPage::letters);
    KeyboardModel::Staging(*model).setNumberField(true);
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    type("1");
    model->tapSpace(6);
    EXPECT_EQ(model->page(), KeyPage::numbers) << "a number field keeps its page";
}

// With "cd" selected, one delete removes just the selection and leaves both sides untouched.
TEST_F(KeyboardBarTest, DeleteOneAndWords) {
    put("ab", "cd", "ef");
    model->deleteOne(false);
    EXPECT_EQ(text(), "abef") << "a selection goes alone";

    struct Case {
        const char* before;
        const char* expected;
    };
    // Trailing spaces go with the word before them but stop at the space before it ("one two  "
    // leaves "one "), a newline goes alone, spaces after a newline stop at it, and an empty field
    // stays empty.
    const std::vector<Case> cases{
        {"one two  ", "one "},
        {"one two\n", "one two"},
        {"one\n  ", "one\n"},
        {"", ""},
        {"word", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        put(c.before);
        model->deleteWord();
        EXPECT_EQ(text(), c.expected);
    }

    // Thai writes no spaces between words, so the word boundary cannot come from spaces; the test
    // only checks that something, but not everything, is removed.
    model->pickLanguage(KeyboardLanguage{"th"});
    ASSERT_FALSE(model->info().spaces);
    put("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A");  // "hello" and a polite particle
    model->deleteWord();
    EXPECT_LT(text().size(), std::string("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A").size());
    EXPECT_FALSE(text().empty()) << "only the last word goes";
}

// Space corrects "teh" to "the"; one delete then brings back the typed word and adds it to the
// keep set, so the next space leaves it as typed.
TEST_F(KeyboardBarTest, AutocorrectionAndItsRevert) {
    type("teh");
    model->tapSpace(0);
    EXPECT_EQ(text(), "the ");
    ASSERT_TRUE(model->lastCorrection());
    model->deleteOne(false);
    EXPECT_EQ(text(), "teh") << "the typed word comes back in one step";
    EXPECT_TRUE(model->autocorrector()->keep.contains("teh"));
    model->tapSpace(5);
    EXPECT_EQ(text(), "teh ") << "a kept word stays as typed";

    model->autocorrector()->keep.clear();
    // With deleteRestoresTyped off, the delete removes only the space, the corrected word stays
    // and the correction is forgotten.
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.deleteRestoresTyped = false; });
    put("");
    type("teh");
    model->tapSpace(10);
    model->deleteOne(false);
    EXPECT_EQ(text(), "the");
    EXPECT_FALSE(model->lastCorrection());

    struct Case {
        const char* name;
        const char* after;
        bool corrected;
    };
    // What follows the caret decides: a letter right after means the caret is inside a word, so
    // nothing is offered, while a period or a space allows the correction.
    const std::vector<Case> cases{{"before a word", "x", false}, {"before a period", ".", true},
                                  {"before a space", " x", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("", "", c.after);
        type("teh");
        EXPECT_EQ(model->pendingCorrection("teh").has_value(), c.corrected);
    }
    // "teh" put straight into the field was never typed by the keyboard, so no correction is
    // pending for it.
    put("teh");
    EXPECT_FALSE(model->pendingCorrection("teh")) << "a word the keyboard did not type";
    // After "5 " the letters "kg" are read as a unit and not corrected to "king".
    put("5 ");
    type("kg");
    EXPECT_FALSE(model->pendingCorrection("kg")) << "a unit after a number";
    // An opening bracket is no letter before the word, so the correction stands.
    put("(");
    type("teh");
    EXPECT_EQ(model->pendingCorrection("teh"), "the") << "after an opener";
}

// After a delete inside a word only completions of the typed letters are offered: "the" is no
// completion of "tje", so nothing is pending and space keeps "tje", while "three" extends "thre"
// and is still offered.
TEST_F(KeyboardBarTest, AfterAnInnerDeleteOnlyCompletions) {
    type("tjex");
    model->deleteOne(false);
    ASSERT_EQ(text(), "tje");
    EXPECT_TRUE(model->deletedInWord());
    EXPECT_EQ(model->pendingCorrection("tje"), std::nullopt) << "a different word is not offered";
    model->tapSpace(0);
    EXPECT_EQ(text(), "tje ");

    type("threx");
    model->deleteOne(false);
    EXPECT_EQ(model->pendingCorrection("thre"), "three") << "a completion of what was typed still is";

    // Turning autocorrect off removes even a completion that was pending a moment before.
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.autocorrect = false; });
    EXPECT_EQ(model->pendingCorrection("thre"), std::nullopt);
}

// Using a Thai suggestion records it as barPicked and adds no space, so the field ends in the
// final UTF-8 byte of the suggestion's last character; the word just used is not offered back.
TEST_F(KeyboardBarTest, LanguagesWithoutSpacesAndKorean) {
    model->pickLanguage(KeyboardLanguage{"th"});
    put("\u0E2A\u0E27");
    model->useSuggestion("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", true);
    EXPECT_EQ(model->barPicked(), "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35");
    EXPECT_EQ(text().back(), '\xB5') << "no space after a word of a language without spaces";
    EXPECT_EQ(model->barWord(), std::nullopt) << "the word just used is not offered again";

    // In Korean, keeping the typed text only ends the syllable and adds nothing.
    model->pickLanguage(KeyboardLanguage::korean());
    put("\uC548\uB155");
    model->keepTyped();
    EXPECT_EQ(text(), "\uC548\uB155") << "in Korean keeping only ends the syllable";
}

TEST_F(KeyboardBarTest, ReadsTheWordTheNextKeyAndTheDraft) {
    struct Case {
        const char* before;
        std::optional<std::string> word;
        bool draft;
    };
    // A word is offered only while the caret sits right after it: "tom" and "don't" with a plain
    // apostrophe are, while accented letters, a hyphen, a curly apostrophe or a trailing space
    // give none.
    const std::vector<Case> cases{
        {"see you tom", "tom", true},
        {"see you then ", std::nullopt, true},
        {"two words ", std::nullopt, false},
        {"I don't", "don't", false},
        {"na\u00EFve", std::nullopt, false},
        {"e-mail", std::nullopt, false},
        {"it\u2019s", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        put(c.before);
        EXPECT_EQ(model->barWord(), c.word);
        EXPECT_EQ(model->hasDraft(), c.draft);
        // When no word is read, the bar's reading of the next key matches readAfter on the same
        // text.
        if (!c.word) {
            EXPECT_EQ(model->barAfter(), model->readAfter(c.before));
        }
    }
    // With "tom" selected there is no word before the caret to offer.
    put("see you ", "tom");
    EXPECT_EQ(model->barWord(), std::nullopt) << "a selection is no word";

    // A long text ending in what is not a word reads in bounded time.
    for (const char* tail : {"\U0001F600", "e\u0301", "\u05E9\u05DC\u05D5\u05DD", "\uFFFD"}) {
        // 100,000 letters and a space before a tail that is not a word, such as an emoji, a
        // combining accent, Hebrew or a replacement character; the bar must still find no word.
        put(std::string(100000, 'a') + " " + tail);
        EXPECT_EQ(model->barWord(), std::nullopt);
    }
}

// Keeping "Teh" adds a space the model marks as soft, and stores the word lowercased as "teh" in
// the keep set.
TEST_F(KeyboardBarTest, KeepsTheTypedWordAndUsesSuggestions) {
    type("Teh");
    model->keepTyped();
    EXPECT_EQ(text(), "Teh ");
    EXPECT_TRUE(model->softSpace());
    EXPECT_TRUE(model->autocorrector()->keep.contains("teh"));

    // The suggestion replaces the partial "to" and adds a space; in a spaced language nothing is
    // recorded in barPicked.
    put("see you to");
    model->useSuggestion("tomorrow", true);
    EXPECT_EQ(text(), "see you tomorrow ");
    EXPECT_EQ(model->barPicked(), std::nullopt);

    model->pickLanguage(KeyboardLanguage::korean());
    put("\uC548\uB155");
    model->useSuggestion("\uC548\uB155\uD558\uC138\uC694", true);
    EXPECT_EQ(text(), "\uC548\uB155\uD558\uC138\uC694") << "Korean suggestions take no space";
}

// Offers are judged against the copy time: 179 s later is offered, 180 s is not, and
// whitespace-only text is refused.
TEST_F(KeyboardBarTest, PasteOffers) {
    const Date copied{1000};
    const auto at = [&](double seconds) { return copied.adding(seconds); };
    model->offerPaste("late", 1, copied, at(180));
    EXPECT_FALSE(model->pasteOffer()) << "180 s is too late";
    model->offerPaste(" \n ", 1, copied, at(1));
    EXPECT_FALSE(model->pasteOffer()) << "white space only";
    model->offerPaste("  Hello  there\nsecond line", 1, copied, at(179));
    ASSERT_TRUE(model->pasteOffered(at(179)));
    EXPECT_FALSE(model->pasteOffered(at(180)));
    // Shown text is the first line only, trimmed, with inner runs of spaces collapsed to one.
    EXPECT_EQ(model->pasteOffer()->shown(), "Hello there");
    EXPECT_FALSE(model->pasteOffer()->isLink());
    // An unread offer for change 1 does not replace the read one already held for it.
    model->offerUnreadPaste(1, copied, true, at(2));
    EXPECT_TRUE(model->pasteOffer()->isRead()) << "a read copy is not replaced by its unread offer";

    // Pasting replaces the selection with the text exactly as copied, not as shown, then retires
    // the offer so change 1 is not offered again.
    put("ab", "SEL", "cd");
    model->tapPaste();
    EXPECT_EQ(text(), "ab  Hello  there\nsecond linecd") << "pasted over the selection exactly as copied";
    EXPECT_FALSE(model->pasteOffer());
    model->offerPaste("again", 1, copied, at(3));
    EXPECT_FALSE(model->pasteOffer()) << "a pasted copy is not offered again";

    struct Link {
        const char* text;
        bool link;
        const char* shown;
    };
    const std::vector<Link> links{
        {"  https://www.example.com/a?b  ", true, "example.com"},
        {"http://example.org", true, "example.org"},
        {"ftp://example.org/x", false, "ftp://example.org/x"},
        {"javascript:alert(1)", false, "javascript:alert(1)"},
        {"https:///nohost", false, "https:///nohost"},
        {"two words\nhttps://x.org", false, "two words"},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.text);
        PasteOffer offer{l.text, 9, copied, false};
        EXPECT_EQ(offer.isLink(), l.link);
        EXPECT_EQ(offer.shown(), l.shown);
    }
    // An empty offer made with its last flag true shows nothing yet still reports a link.
    EXPECT_EQ((PasteOffer{"", 9, copied, true}).shown(), "");
    EXPECT_TRUE((PasteOffer{"", 9, copied, true}).isLink());

    // An unread offer is read on the tap; nothing read dismisses it.
    put("");
    std::vector<std::string> handed;
    CopyReader reader;
    // The reader has text only for change 2; any other change reads as nothing.
    reader.read = [](std::int64_t change) -> std::optional<std::string> {
        if (change == 2) return "read text";
        return std::nullopt;
    };
    reader.handed = [&](const std::string& t, std::int64_t) { handed.push_back(t); };
    model->connect({.copyReader = reader});
    model->offerUnreadPaste(2, copied, false, at(5));
    // Tapping an unread offer reads it then, and pastes "read text".
    model->tapPaste();
    EXPECT_EQ(text(), "read text");
    model->offerUnreadPaste(3, copied, false, at(5));
    // When the read gives nothing the offer is dropped, and pasteDone records change 3.
    model->tapPaste();
    EXPECT_FALSE(model->pasteOffer());
    EXPECT_EQ(model->pasteDone(), 3);
    model->offerUnreadPaste(4, copied, false, at(5));
    // Text handed in is both passed to the reader's handed callback and inserted at the caret.
    model->handPaste(std::string(" handed"));
    EXPECT_EQ(handed, std::vector<std::string>{" handed"});
    EXPECT_EQ(text(), "read text handed");

    // Typing a word retires the chip for that copy.
    model->offerPaste("chip", 5, copied, at(6));
    type("w");
    EXPECT_FALSE(model->pasteOffer());
    model->offerPaste("chip", 5, copied, at(7));
    EXPECT_FALSE(model->pasteOffer());

    // Change counts at the ends of their range, repeated, and going back.
    for (const std::int64_t change : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                                      std::int64_t{7}}) {
        model->offerPaste("text", change, copied, at(9));
        ASSERT_TRUE(model->pasteOffer());
        EXPECT_EQ(model->pasteOffer()->change, change);
        model->dropPaste();
    }
    // Only 7, the last one dismissed, is compared, so it stays refused.
    model->offerPaste("again", 7, copied, at(9));
    EXPECT_FALSE(model->pasteOffer()) << "the last dismissed copy stays dismissed";

    // A 10 MiB one-line copy is shown at full length, not cut short.
    const std::string big(10 * 1024 * 1024, 'x');
    model->offerPaste(big, 6, copied, at(8));
    EXPECT_EQ(model->pasteOffer()->shown().size(), big.size());
}

// With no snippets staged no shortcut can match; after staging, "ADDR" matches the shortcut
// "addr", and the hit keeps the text as it was typed.
TEST_F(KeyboardBarTest, SnippetsByShortcutAndFromTheShelf) {
    put("my addr");
    EXPECT_EQ(model->snippetHit(), nullptr) << "no snippets at all";

    Snippet address;
    address.name = "Address";
    address.text = "1 Main St{cursor}!";
    address.shortcut = "addr";
    KeyboardModel::Staging(*model).setSnippets(std::make_shared<const SnippetShortcuts>(std::vector<Snippet>{address}));
    put("my ADDR");
    ASSERT_NE(model->snippetHit(), nullptr);
    EXPECT_EQ(model->snippetHit()->typed, "ADDR");
    const SnippetHit hit = *model->snippetHit();
    // The shortcut is replaced by the snippet, and {cursor} sets where the caret lands, between
    // "St" and "!".
    model->useSnippet(hit, std::nullopt);
    EXPECT_EQ(host->field().beforeCaret(), "my 1 Main St");
    EXPECT_EQ(host->field().afterCaret(), "!");

    // A stale hit does nothing once its shortcut is no longer before the caret.
    put("moved on");
    model->useSnippet(hit, std::nullopt);
    EXPECT_EQ(text(), "moved on") << "the shortcut is no longer before the caret";

    Snippet dated;
    dated.text = "{date}|{time}|{day}";
    put("");
    // Date, time and day fields are all filled, so no braces remain and only the two separators
    // are left.
    model->insertSnippet(dated, std::nullopt);
    const std::string filled = text();
    EXPECT_EQ(filled.find('{'), std::string::npos) << filled;
    EXPECT_EQ(std::count(filled.begin(), filled.end(), '|'), 2);
    put("moved on");

    Snippet copiedIn;
    copiedIn.text = "[{clipboard}]";
    // The {clipboard} field takes the string passed in, inserted at the caret after "moved on".
    model->insertSnippet(copiedIn, std::string("copied"));
    EXPECT_EQ(text(), "moved on[copied]");
}

// onRun records the stop each run reports; only stop 2 holds a skill.
TEST_F(KeyboardBarTest, TheSpaceBarsRailRunsStopsOrSaysThereIsNothing) {
    std::vector<int> ran;
    model->connect({.onRun = [&](int stop) { ran.push_back(stop); }});
    Skill autoSkill;
    autoSkill.id = "auto";
    autoSkill.builtIn = true;
    Skill mine;
    mine.id = "mine";
    KeyboardModel::RailSkills skills{};
    skills[2] = autoSkill;
    KeyboardModel::Staging(*model).setRailSkills(skills);

    // An empty field and the automatic skill: nothing to work on.
    put("");
    // Holding the space bar 0.4 s opens the rail; on release the built-in skill finds an empty
    // field, so nothing runs and a notice is shown.
    model->spaceDown(0, platform::Point{200, 300});
    model->spaceMove({200, 300}, 0.4);
    ASSERT_TRUE(model->rail().isOpen());
    model->spaceUp(0.5);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(model->notice(), "Nothing to work on yet");

    // A user skill in the same stop runs even on an empty field and clears the notice.
    skills[2] = mine;
    KeyboardModel::Staging(*model).setRailSkills(skills);
    model->spaceDown(1, platform::Point{200, 300});
    model->spaceMove({200, 300}, 1.4);
    model->spaceUp(1.5);
    EXPECT_EQ(ran, std::vector<int>{2}) << "a user skill makes text of its own";
    EXPECT_EQ(model->notice(), std::nullopt);

    put("some text");
    // Without a touch point, a 0.1 s tap types a space, while a 0.5 s hold runs stop 2 again.
    model->spaceDown(2, std::nullopt);
    model->spaceUp(2.1);
    EXPECT_EQ(text(), "some text ") << "a tap types a space";
    model->spaceDown(3, std::nullopt);
    model->spaceUp(3.5);
    EXPECT_EQ(ran, (std::vector<int>{2, 2}));
}

}  // namespace
}  // namespace velmoran
