// The in-memory field, letter edits, and the keyboard's sentence rules and
// script hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LetterComposer.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"

namespace velmoran {
namespace {

TEST(StringTarget, EditsAndCaretMovesLandOnCharacters) {
    StringTarget word("hello");
    std::vector<std::string> told;
    word.onChange = [&](const std::string& text) { told.push_back(text); };
    word.moveCursor(-100);
    EXPECT_EQ(word.cursor(), 0);
    EXPECT_EQ(word.documentContextBeforeInput(), "");
    EXPECT_EQ(word.documentContextAfterInput(), "hello");
    EXPECT_EQ(told, std::vector<std::string>{"hello"});
    word.deleteBackward();  // nothing before the caret: nothing told
    EXPECT_EQ(told.size(), 1u);
    for (auto by : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        word.moveCursor(by);
        EXPECT_TRUE(word.cursor() == 0 || word.cursor() == 5);
    }

    StringTarget emoji("a😀");
    emoji.moveCursor(-1);  // inside the emoji: back before it
    EXPECT_EQ(emoji.documentContextBeforeInput(), "a");
    EXPECT_EQ(emoji.cursor(), 1);
    emoji.insertText("b");
    EXPECT_EQ(emoji.text(), "ab😀");
    emoji.moveCursor(1);
    EXPECT_EQ(emoji.documentContextAfterInput(), "😀") << "a goal inside a character stops before it";
    EXPECT_FALSE(emoji.hasSelection());

    StringTarget accented("cafe\u0301");
    accented.deleteBackward();  // a whole character
    EXPECT_EQ(accented.text(), "caf");
}

// LetterEdit compares its two strings by whole characters and drops the start they share, so
// ("ab", "ac") becomes ("b", "c") and ("abc", "ab") leaves an empty insert. The combining case
// shares nothing: "e" is not a prefix of the single character e plus U+0301, so all of "e" is
// replaced.
TEST(StringTarget, LetterEditsDropTheSharedStart) {
    EXPECT_EQ(LetterEdit("ab", "ac"), (LetterEdit("b", "c")));
    EXPECT_EQ(LetterEdit("ab", "ac").replacing, "b");
    EXPECT_EQ(LetterEdit("abc", "ab").insert, "");
    EXPECT_EQ(LetterEdit("e", "e\u0301").replacing, "e") << "characters, not bytes, are compared";
    StringTarget target("vie");
    // apply replaces the trailing "e" before the caret with "ê", giving "viê".
    LetterEdit("e", "ê").apply(target);
    EXPECT_EQ(target.text(), "viê");
    LetterEdit().apply(target);  // swallows the key
    EXPECT_EQ(target.text(), "viê");
}

// With the code "en" and no enders set, a sentence starts on empty or blank text, after a line
// break, or after an ender and exactly one space. A second space or no space does not count. In
// the "es" cases, an opening mark after the space, a closing quote between the ender and the
// space, and a no-break space all still count. ":" is listed among the enders, yet "dice: " is
// expected not to start a sentence.
TEST(LanguageRules, SentenceStartsCapitalsAndTheCurrentWord) {
    LanguageInfo en;
    en.code = "en";
    LanguageInfo other;
    other.code = "es";
    other.enders = {".", ":", "!", "?"};
    struct Case {
        const LanguageInfo& info;
        const char* text;
        bool starts;
    } cases[] = {
        {en, "", true},          {en, "   ", true},      {en, "line\n", true}, {en, "Done. ", true},
        {en, "Done.", false},    {en, "Done.  ", false}, {en, "word ", false},
        {other, "Hola. \u00BF", true}, {other, "fin.\u00BB ", true}, {other, "dice: ", false},
        {other, "palabra", false},     {other, "palabra ", false},   {other, "", true},
        {other, "fin.\u00A0", true},
    };
    // The language code and the text go into the failure message, so a failing row can be found.
    for (const auto& c : cases) EXPECT_EQ(c.info.startsSentence(c.text), c.starts) << c.info.code << " " << c.text;

    // Dutch capitalises the pair "ij" together, and a word that already starts with "IJ" is left
    // unchanged.
    LanguageInfo nl;
    nl.code = "nl";
    EXPECT_EQ(nl.capitalised("ijsland"), "IJsland");
    EXPECT_EQ(nl.capitalised("IJsland"), "IJsland");
    EXPECT_EQ(en.capitalised(""), "");
    EXPECT_EQ(en.capitalised("élan"), "Élan");

    // currentWord returns the run of word characters that ends at the end of the text. Digits give
    // "". Combining marks, a virama joined by U+200D and an inner apostrophe stay inside the word.
    // A 100000-letter word before the space does not change the answer.
    EXPECT_EQ(en.currentWord("the word"), "word");
    EXPECT_EQ(en.currentWord("route 66"), "");
    EXPECT_EQ(en.currentWord("a cafe\u0301"), "cafe\u0301");
    EXPECT_EQ(en.currentWord("x \u0915\u094D\u200D\u0937"), "\u0915\u094D\u200D\u0937");
    EXPECT_EQ(en.currentWord("don't"), "don't");
    EXPECT_EQ(en.currentWord(std::string(100000, 'a') + " end"), "end");
}

// Draining the main queue at teardown runs any work the model queued, so none of it is left for a
// later test.
class ScriptHooksTest : public ::testing::Test {
protected:
    void TearDown() override { platform::MainQueue::shared().drain(); }
};

TEST_F(ScriptHooksTest, WordEndsAndTheSoftSpace) {
    auto field = std::make_shared<StringTarget>("Bonjour ");
    auto model = KeyboardModel::make(field);
    LanguageInfo en;
    en.code = "en";
    KeyboardModel::Staging(*model).setInfo(en);
    // "?!" counts as a word end but "!?" does not. U+0964 counts only once the "hi" info lists it
    // as an ender, while U+3002 counts there without being listed.
    EXPECT_TRUE(model->endsWord("."));
    EXPECT_TRUE(model->endsWord("?!"));
    EXPECT_FALSE(model->endsWord("!?"));
    EXPECT_FALSE(model->endsWord("\u0964"));
    LanguageInfo hi;
    hi.code = "hi";
    hi.enders = {"\u0964"};
    KeyboardModel::Staging(*model).setInfo(hi);
    EXPECT_TRUE(model->endsWord("\u0964"));
    EXPECT_TRUE(model->endsWord("\u3002"));

    struct Case {
        const char* code;
        const char* typed;
        bool softSpace;
        const char* left;
    } cases[] = {
        {"fr", "?", true, "Bonjour "},  {"fr", ".", true, "Bonjour"},  {"fr-CA", "?", true, "Bonjour"},
        {"fr-CH", ";", true, "Bonjour"}, {"en", "?", true, "Bonjour"}, {"fr", ".", false, "Bonjour "},
    };
    // Each case gets a fresh "Bonjour " field, so no earlier drop carries over. With the soft
    // space on, the trailing space is removed before the typed mark, except for "fr" with "?",
    // where it stays. With the soft space off, it always stays.
    for (const auto& c : cases) {
        auto target = std::make_shared<StringTarget>("Bonjour ");
        model->setTarget(target);
        LanguageInfo info;
        info.code = c.code;
        KeyboardModel::Staging(*model).setInfo(info);
        KeyboardModel::Staging(*model).setSoftSpace(c.softSpace);
        model->dropSoftSpace(c.typed);
        EXPECT_EQ(target->text(), c.left) << c.code << " " << c.typed;
    }
}

TEST_F(ScriptHooksTest, SwallowedKeysAndBurmeseHooksOnTheModel) {
    auto field = std::make_shared<StringTarget>("\u13A6");
    auto model = KeyboardModel::make(field);
    LanguageInfo chr;
    chr.code = "chr";
    KeyboardModel::Staging(*model).setInfo(chr);
    // For "chr", a key after U+13A6 is swallowed: the edit is the empty LetterEdit, and the text
    // before the caret is kept as composedText. Another key over that same text gets no edit. Once
    // the text changes, an edit comes back and composedText is cleared.
    const auto swallowed = model->letterEdit("\u13A0");
    ASSERT_TRUE(swallowed);
    EXPECT_EQ(*swallowed, LetterEdit());
    EXPECT_EQ(model->composedText(), "\u13A6");
    EXPECT_FALSE(model->letterEdit("\u13A1")) << "the same text is not combined again";
    EXPECT_EQ(model->composedText(), "\u13A6");
    field->insertText("\u13A6");
    EXPECT_TRUE(model->letterEdit("\u13A1"));
    EXPECT_EQ(model->composedText(), std::nullopt);
    EXPECT_FALSE(model->deleteEdit()) << "only Burmese has its own delete";

    LanguageInfo my;
    my.code = "my";
    KeyboardModel::Staging(*model).setInfo(my);
    // The Burmese field holds a consonant, a zero-width space and the sign U+1031. deleteEdit
    // targets the space and the sign together, and settleLetter removes only the zero-width space.
    // The second call finds nothing left to settle.
    auto burmese = std::make_shared<StringTarget>("\u1000\u200B\u1031");
    model->setTarget(burmese);
    ASSERT_TRUE(model->deleteEdit());
    EXPECT_EQ(model->deleteEdit()->replacing, "\u200B\u1031");
    model->settleLetter();
    EXPECT_EQ(burmese->text(), "\u1000\u1031");
    model->settleLetter();
    EXPECT_EQ(burmese->text(), "\u1000\u1031");
}

// Each row names a language, an optional layout, the composer kind it should get, whether it uses
// English words, and one key typed after some text with the edit expected back. "en" and "en-GB"
// are both plain, but only "en" reports English words.
TEST_F(ScriptHooksTest, TheLetterComposerIsChosenFromTheLanguageAndItsLayout) {
    using Kind = LetterComposer::Kind;
    struct Case {
        const char* code;
        std::optional<std::string> layout;  // none for the language's default
        Kind kind;
        bool englishWords;
        const char* before;
        const char* key;
        std::optional<LetterEdit> edit;
    } cases[] = {
        {"en", std::nullopt, Kind::plain, true, "ca", "t", std::nullopt},
        {"en-GB", std::nullopt, Kind::plain, false, "ca", "t", std::nullopt},
        {"ko", std::nullopt, Kind::hangul, false, "", "\u3131", std::nullopt},
        {"vi", "vi_VN-Telex", Kind::vietnamese, false, "a", "s", LetterEdit("a", "\u00E1")},
        {"my", std::nullopt, Kind::script, false, "\u1031", "\u1001", LetterEdit("\u1031", "\u1001\u1031")},
        {"chr", std::nullopt, Kind::script, false, "\u13A6", "\u13A0", LetterEdit()},
        {"fr", std::nullopt, Kind::plain, false, "e", "\u00B4", LetterEdit("e", "\u00E9")},
    };
    for (const auto& c : cases) {
        // info.layout turns a missing layout into the language's default layout id, and the
        // catalog must know that id with dollar currency keys.
        const LanguageInfo info = KeyboardLanguage{c.code}.info();
        ASSERT_EQ(info.code, c.code);
        const std::string id = info.layout(c.layout);
        const auto layout = LanguageCatalog::layout(id, CurrencyKeys::dollar());
        ASSERT_TRUE(layout) << id;
        const auto composer = LetterComposer::of(info, info.composing(id), *layout);
        EXPECT_EQ(composer.kind(), c.kind) << c.code;
        EXPECT_EQ(composer.hangul(), c.kind == Kind::hangul) << c.code;
        EXPECT_EQ(composer.englishWords(), c.englishWords) << c.code;
        // composed is the out value edit may fill. It starts empty for every row.
        std::optional<std::string> composed;
        EXPECT_EQ(composer.edit(c.before, c.key, composed), c.edit) << c.code;
        // Only the Burmese composer offers a delete edit, so the same Burmese text is tried on
        // every row.
        EXPECT_EQ(composer.deleteEdit("\u1000\u200B\u1031").has_value(), std::string(c.code) == "my") << c.code;
    }
}

TEST_F(ScriptHooksTest, TheModelTypesThroughTheComposerOfTheLanguageInUse) {
    auto field = std::make_shared<StringTarget>();
    auto model = KeyboardModel::make(field);
    // Only "vi" is given a layout, Telex, and switchLanguage steps from "en" to "vi" and back.
    model->setLanguages({KeyboardLanguage{"en"}, KeyboardLanguage{"vi"}}, {{"vi", "vi_VN-Telex"}},
                        CurrencyKeys::dollar());
    model->meet(FieldAsks(KeyboardModel::Capitals::none, true, false, CrossoverField::text, false, FieldKeys::text()));
    model->switchLanguage();
    ASSERT_EQ(model->language().code, "vi");
    // Under Telex, "a" followed by "s" becomes "á" in the field.
    for (const char* key : {"a", "s"}) model->commit(Key::charKey(key));
    EXPECT_EQ(field->text(), "\u00E1") << "Telex: a then s is a with an acute";
    model->switchLanguage();
    ASSERT_EQ(model->language().code, "en");
    // The space and both letters are appended after "á" unchanged.
    for (const char* key : {" ", "a", "s"}) model->commit(Key::charKey(key));
    EXPECT_EQ(field->text(), "\u00E1 as") << "English types the keys as they are";
}

// A field with a selection after the space: the delete would take the selection.
class SelectingTarget : public TextTarget {
public:
    std::string before = "word ";
    std::string selected = "kept";
    // Inserted text is appended to the text before the caret.
    void insertText(std::string_view text) override { before += text; }
    // deleteBackward clears a selection if there is one, and only otherwise removes one byte
    // before the caret.
    void deleteBackward() override {
        if (!selected.empty()) selected.clear();
        else if (!before.empty()) before.pop_back();
    }
    std::optional<std::string> documentContextBeforeInput() const override { return before; }
    std::optional<std::string> selectedText() const override { return selected; }
    void moveCursor(std::int64_t) override {}
};

// With a selection after the space, dropSoftSpace must leave both the selection and the space
// alone.
TEST_F(ScriptHooksTest, TheSoftSpaceLeavesASelectionAlone) {
    auto field = std::make_shared<SelectingTarget>();
    auto model = KeyboardModel::make(field);
    KeyboardModel::Staging(*model).setSoftSpace(true);
    model->dropSoftSpace(".");
    EXPECT_EQ(field->selected, "kept");
    EXPECT_EQ(field->before, "word ");
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// Renders an edit as "(replacing -> insert)" or "nil", so the tables below can compare strings and
// print readable failures.
std::string shown(const std::optional<LetterEdit>& e) {
    return e ? "(" + e->replacing + " -> " + e->insert + ")" : "nil";
}

// A dead accent key combines with the letter before the caret for the named layout. Where no
// accented form exists, French inserts an apostrophe instead. An empty text, a digit, an empty
// key, or a layout without that accent gives nil. A Greek σ typed at the end becomes ς, and a
// later letter turns that ς back into σ. Where the tables expect a combining mark, as for Guarani
// g, no precomposed letter is used.
TEST(ScriptRules, AccentKeys) {
    struct Case {
        const char* layout;
        std::string before;
        const char* key;
        std::string edit;
    } cases[] = {
        {"fr.French", "caf", "\u00B4", "( -> ')"},  // no accented f: an apostrophe
        {"fr.French", "cafe", "\u00B4", "(e -> é)"},
        {"fr.French", "l", "\u00B4", "( -> ')"},
        {"fr.French", "", "\u00B4", "nil"},
        {"fr.French", "1", "\u00B4", "nil"},
        {"cs.Czech", "u", "\u02C7", "(u -> ů)"},
        {"cs.Czech", "E", "\u00B4", "(E -> É)"},
        {"sk.Slovak", "u", "\u02C7", "nil"},
        {"el.Greek", "λογο", "\u03C3", "( -> ς)"},
        {"el.Greek", "λογος", "\u03C3", "(ς -> σς)"},
        {"el.Greek", "λογος", "\u03B1", "(ς -> σα)"},
        {"el.Greek", "ε", "\u00B4", "(ε -> έ)"},
        {"fla.Salish-Alphabetic", "a", "\u02BC", "(a -> á)"},
        {"fla.Salish-Alphabetic", "k", "\u02BC", "( -> \u0313)"},
        {"fla.Salish-Alphabetic", "s", "\u02BC", "nil"},
        {"kab.Kabyle", "s", "\u0323", "(s -> ṣ)"},
        {"kab.Kabyle", "", "\u0323", "nil"},
        {"gn.Guarani", "g", "\u02DC", "(g -> g\u0303)"},
        {"en.English", "e", "\u00B4", "nil"},
        {"fr.French", "cafe", "", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(AccentKeys::edit(c.before, c.key, c.layout)), c.edit) << c.layout << " " << c.before;
    // A 100000-byte text still edits only its last letter, and the short layout name "fr" works
    // like "fr.French".
    EXPECT_EQ(shown(AccentKeys::edit(std::string(100000, 'x') + "e", "\u00B4", "fr")), "(e -> é)");
}

// After a consonant of the same script, an independent vowel key becomes that vowel's sign. After
// a vowel, or across scripts, the key is typed as it is. A Tamil virama that follows no consonant
// is swallowed. For Gurmukhi, ਸ takes a nukta directly, while a nukta after another letter or at
// the start is replaced with ਸ plus the nukta. The two-code-point keys insert either their joined
// form or tippi and bindi, depending on what precedes them.
TEST(ScriptRules, Indic) {
    struct Case {
        std::string before;
        const char* key;
        std::string edit;
    } cases[] = {
        {"\u0915", "\u0907", "( -> \u093F)"},       // इ after क: its sign
        {"\u0906", "\u0907", "nil"},                 // after आ: typed as it is
        {"\u0995", "\u0907", "nil"},                 // a Bengali consonant, a Devanagari key
        {"\u0915", "\u0972", "( -> \u0945)"},
        {"\u0915", "\u0960", "( -> \u0944)"},
        {"\u0915", "\u090C", "( -> \u0962)"},
        {"\u0B95", "\u0BCD", "nil"},                 // Tamil virama after a consonant
        {"\u0B85", "\u0BCD", "( -> )"},              // swallowed
        {"", "\u0BCD", "( -> )"},
        {"\u0A38", "\u0A3C", "nil"},                 // ਸ takes the nukta
        {"\u0A15", "\u0A3C", "( -> \u0A38\u0A3C)"},  // ਕ does not
        {"", "\u0A3C", "( -> \u0A38\u0A3C)"},        // at the very start
        {"\u0A2A", "\u0A4D\u0A30", "nil"},
        {"\u0A2A\u0A4D", "\u0A4D\u0A30", "( -> \u0A2A\u0A4D\u0A30)"},
        {"\u0A1C\u0A3C", "\u0A4D\u0A39", "nil"},      // the nukta is looked past
        {"\u0A15", "\u0A4D\u0A30", "nil"},
        {"\u0A32", "\u0A4D\u0A30", "( -> \u0A2A\u0A4D\u0A30)"},
        {"\u0A38\u0A3C", "\u0A3C", "( -> \u0A38\u0A3C)"},
        {"\u0A1C\u0A3C", "\u0A4D\u0A30", "nil"},
        {"\u0A15\u0A4D", "\u0A4D\u0A30", "( -> \u0A2A\u0A4D\u0A30)"},
        {"\u0A15", "\u0A05\u0A70", "( -> \u0A70)"},  // tippi after a consonant
        {"\u0A3E", "\u0A05\u0A70", "( -> \u0A02)"},  // after a vowel sign: bindi
        {"\u0A3E", "\u0A05\u0A71", "nil"},
        {"", "\u0907", "nil"},
        {"\u0915", "", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(Indic::edit(c.before, c.key)), c.edit) << c.before << " + " << c.key;
    // isConsonant takes a code point: U+0915 is a consonant, and U+0905 is not.
    EXPECT_TRUE(Indic::isConsonant(0x0915));
    EXPECT_FALSE(Indic::isConsonant(0x0905));
}

}  // namespace
}  // namespace velmoran
