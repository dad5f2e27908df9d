/*
 * Tests a two-set Hangul keyboard: HangulComposer turns typed jamo into syllables and describes
 * each change to the field as an Edit, a count of characters to delete and text to insert, with
 * the syllable it replaced and the one still composing. Typist feeds keys through the composer
 * into an in-memory field, and the typing and backspace cases check the field after each step.
 * Further tests cover Edit::replacing and writing edits, how a TextTarget takes text back when its
 * characters and the host's scalars disagree, the key map and syllable tables, and
 * ContactAsk::closed reading a syllable's final.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/ContactAsk.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/HangulComposer.hpp"
#include "tests/support/MemoryTextTarget.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

using Edit = HangulComposer::Edit;
using testing::MemoryTextTarget;

// Converts 32-bit text to UTF-8 for comparisons and failure messages.
std::string utf8(std::u32string_view s) { return platform::fromUtf32(s); }

// Types every character of `keys` (a jamo or anything else) into a composer
// and a field, the way the keyboard does: each edit goes through compose().
struct Typist {
    HangulComposer composer;
    MemoryTextTarget field;

    // Each character of keys goes in as its own input, so a compound jamo typed as one character
    // reaches the composer whole.
    void type(std::string_view keys) {
        for (auto ch : platform::characters(keys)) composer.input(ch).apply(field);
    }
    // Returns whether the composer had anything to take back; the field only changes when it did.
    bool backspace() {
        auto edit = composer.backspace();
        if (edit) edit->apply(field);
        return edit.has_value();
    }
};

// --- typing ------------------------------------------------------------------

struct TypingCase {
    // keys are the jamo typed, shows the field's text afterwards, composing the syllable still
    // open, empty when none.
    const char* keys;
    const char* shows;
    const char* composing;
};

class Typing : public ::testing::TestWithParam<TypingCase> {};

TEST_P(Typing, FieldShowsComposedText) {
    const auto& c = GetParam();
    Typist t;
    t.type(c.keys);
    EXPECT_EQ(t.field.text(), c.shows) << c.keys;
    EXPECT_EQ(t.composer.composing(), c.composing) << c.keys;
    // Writing the same edits directly gives the same field.
    HangulComposer direct;
    MemoryTextTarget plain;
    // write() deletes and inserts directly, so compose() is never called: composed stays empty
    // while the text matches what apply() gave.
    for (auto ch : platform::characters(c.keys)) direct.input(ch).write(plain);
    EXPECT_EQ(plain.text(), c.shows);
    EXPECT_TRUE(plain.composed.empty());
}

// The label holds none of the case's Hangul text.
std::string typingLabel(const TypingCase&) {
    return "keys";
}

// For instance ㄱㅏㄹㄱㅏ: ㄹㄱ first forms the double final of 갉, then the vowel takes the ㄱ as the next
// syllable's initial, leaving 갈가 with 가 open.
INSTANTIATE_TEST_SUITE_P(Hangul, Typing, ::testing::Values(
    TypingCase{"ㄱㅏㄴㅏ", "가나", "나"},
    TypingCase{"ㄱㅏㄴ", "간", "간"},
    TypingCase{"ㅎㅏㄴㄱㅡㄹ", "한글", "글"},
    TypingCase{"ㅇㅏㄴㄴㅕㅇㅎㅏㅅㅔㅇㅛ", "안녕하세요", "요"},
    // Double finals, and their second part moving on before a vowel.
    TypingCase{"ㄱㅏㄹㄱ", "갉", "갉"},
    TypingCase{"ㄱㅏㄹㄱㅏ", "갈가", "가"},
    TypingCase{"ㄱㅏㅂㅅㅣ", "갑시", "시"},
    TypingCase{"ㄱㅏㅂㅅㅇㅣ", "값이", "이"},
    TypingCase{"ㅂㅏㄹㅂㅏㅂ", "발밥", "밥"},
    TypingCase{"ㅇㅣㄹㄱㄱ", "읽ㄱ", "ㄱ"},
    // Compound vowels, with and without an initial.
    TypingCase{"ㅇㅗㅏ", "와", "와"},
    TypingCase{"ㄱㅗㅐㄴ", "괜", "괜"},
    TypingCase{"ㅇㅡㅣㅅㅏ", "의사", "사"},
    TypingCase{"ㅗㅏ", "ㅘ", "ㅘ"},
    TypingCase{"ㅜㅓㄴ", "ㅝㄴ", "ㄴ"},
    TypingCase{"ㅏㅏ", "ㅏㅏ", "ㅏ"},
    TypingCase{"ㅗㅗ", "ㅗㅗ", "ㅗ"},
    // Compound jamo typed as one character go in as their two parts.
    TypingCase{"ㄱㅘ", "과", "과"},
    TypingCase{"ㄱㅏㄺ", "갉", "갉"},
    TypingCase{"ㄱㅏㄳㅏ", "각사", "사"},
    TypingCase{"ㄳ", "ㄱㅅ", "ㅅ"},
    // Consonants that are never finals start a new syllable.
    TypingCase{"ㄱㅏㄸ", "가ㄸ", "ㄸ"},
    TypingCase{"ㄱㅏㄸㅏ", "가따", "따"},
    TypingCase{"ㄱㄴ", "ㄱㄴ", "ㄴ"},
    TypingCase{"ㅏㄱ", "ㅏㄱ", "ㄱ"},
    TypingCase{"ㄱㅏㄴㅈ", "갅", "갅"},
    TypingCase{"ㄱㅏㄴㄴ", "간ㄴ", "ㄴ"},
    // Anything else ends the composition and passes through.
    TypingCase{"ㄱㅏ1", "가1", ""},
    TypingCase{"ㄱa", "ㄱa", ""},
    TypingCase{"ㄱㅏ ㄴㅏ", "가 나", "나"},
    TypingCase{"가ㄴ", "가ㄴ", "ㄴ"},
    TypingCase{"ㄱㅏé", "가é", ""}),
    ::velmoran::testing::caseNamesBy(&typingLabel));

TEST(HangulComposer, WorkedExampleEdits) {
    HangulComposer c;
    std::vector<Edit> edits;
    for (char32_t j : std::u32string_view(U"ㄱㅏㄴㅏ")) edits.push_back(c.input(j));

    auto edit = [](std::size_t del, const char* insert, const char* was, const char* composing) {
        Edit e(del, insert);
        e.was = was;
        e.composing = composing;
        return e;
    };
    // Each edit deletes the one composing character (none at the start) and inserts its new form;
    // the fourth deletes 간 and inserts 가나 because the vowel pulls ㄴ into a new syllable.
    EXPECT_EQ(edits[0], edit(0, "ㄱ", "", "ㄱ"));
    EXPECT_EQ(edits[1], edit(1, "가", "ㄱ", "가"));
    EXPECT_EQ(edits[2], edit(1, "간", "가", "간"));
    EXPECT_EQ(edits[3], edit(1, "가나", "간", "나"));
    EXPECT_EQ(edits[3].replacing(), "가나");
    // Backspace on 나 drops its vowel and leaves ㄴ composing.
    EXPECT_EQ(c.backspace(), edit(1, "ㄴ", "나", "ㄴ"));
}

TEST(HangulComposer, SecondConsonantAndPassThroughDeleteNothing) {
    HangulComposer c;
    c.input("ㄱ");
    // ㄴ cannot join a lone initial, so it starts its own syllable and deletes nothing.
    const Edit second = c.input("ㄴ");
    EXPECT_EQ(second.deleteCount, 0u);
    EXPECT_EQ(second.insert, "ㄴ");

    c.input("ㅏ");
    // A digit leaves 나 in place and commits it; composing is set to empty rather than left unset,
    // and no steps remain.
    const Edit digit = c.input("7");
    EXPECT_EQ(digit.deleteCount, 0u);
    EXPECT_EQ(digit.insert, "7");
    EXPECT_EQ(digit.was, "나");
    EXPECT_EQ(digit.composing, std::optional<std::string>(""));  // empty, not absent
    EXPECT_FALSE(c.isComposing());
    EXPECT_TRUE(c.steps().empty());
}

// --- backspace ---------------------------------------------------------------

struct BackspaceCase {
    const char* keys;
    std::vector<const char*> shows;  // the field after each backspace that gave an edit
};

// CTest names carry the printed case: its keys, never its bytes.
void PrintTo(const BackspaceCase& c, std::ostream* os) { *os << c.keys; }

class Backspace : public ::testing::TestWithParam<BackspaceCase> {};

// Every listed backspace must give an edit and the expected field; once the list runs out a
// further one gives none and composing has ended.
TEST_P(Backspace, TakesBackOneJamoAtATime) {
    const auto& c = GetParam();
    Typist t;
    t.type(c.keys);
    for (const char* expected : c.shows) {
        ASSERT_TRUE(t.backspace()) << c.keys;
        EXPECT_EQ(t.field.text(), expected) << c.keys;
    }
    EXPECT_FALSE(t.backspace()) << c.keys;
    EXPECT_FALSE(t.composer.isComposing());
}

std::string backspaceLabel(const BackspaceCase& c) {
    // Names each case by how many backspaces it expects.
    return std::to_string(c.shows.size()) + " backspaces";
}

// 관 unwinds one jamo at a time, splitting ㅘ back into ㅗ; after ㄱㅏㄹㄱㅏ only 가 is open, so it goes to
// 갈ㄱ then 갈, and 갈 stays; after a digit nothing is open at all.
INSTANTIATE_TEST_SUITE_P(Hangul, Backspace, ::testing::Values(
    BackspaceCase{"ㄱㅗㅏㄴ", {"과", "고", "ㄱ", ""}},
    BackspaceCase{"ㅗㅏ", {"ㅗ", ""}},
    BackspaceCase{"ㄱㅏㄹㄱ", {"갈", "가", "ㄱ", ""}},
    // A committed syllable is never reopened.
    BackspaceCase{"ㄱㅏㄹㄱㅏ", {"갈ㄱ", "갈"}},
    BackspaceCase{"ㄱㅏㄴㅏ", {"가ㄴ", "가"}},
    BackspaceCase{"ㄱㅏ1", {}}),
    ::velmoran::testing::caseNamesBy(&backspaceLabel));

TEST(HangulComposer, BackspaceWithoutCompositionGivesNothing) {
    HangulComposer c;
    EXPECT_EQ(c.backspace(), std::nullopt);
}

TEST(HangulComposer, CommitKeepsTheFieldAndEndsTheSyllable) {
    Typist t;
    t.type("ㄱㅏㄴ");
    // Committing keeps 간 in the field; afterwards backspace has nothing and a vowel starts fresh
    // instead of taking the ㄴ.
    t.composer.commit();
    EXPECT_FALSE(t.composer.isComposing());
    EXPECT_EQ(t.composer.composing(), "");
    EXPECT_FALSE(t.backspace());
    t.type("ㅏ");  // no longer moves the ㄴ on
    EXPECT_EQ(t.field.text(), "간ㅏ");
}

TEST(HangulComposer, ShapeAndWantsVowel) {
    using C = HangulComposer;
    HangulComposer c;
    // Shape names the open syllable's state: empty, an initial alone, initial and vowel, with a
    // final, or a vowel alone; only the lone initial wants a vowel, and steps counts one per jamo
    // input, four here.
    EXPECT_EQ(c.shape(), C::Shape(C::ShapeEmpty{}));
    EXPECT_FALSE(c.wantsVowel());
    c.input("ㄱ");
    EXPECT_EQ(c.shape(), C::Shape(C::ShapeInitial{U'ㄱ'}));
    EXPECT_TRUE(c.wantsVowel());
    c.input("ㅗ");
    c.input("ㅏ");
    EXPECT_EQ(c.shape(), C::Shape(C::ShapeOpen{U'ㅘ'}));
    EXPECT_FALSE(c.wantsVowel());
    c.input("ㄴ");
    EXPECT_EQ(c.shape(), C::Shape(C::ShapeClosed{U'ㄴ'}));
    EXPECT_EQ(c.steps().size(), 4u);

    HangulComposer v;
    v.input("ㅓ");
    EXPECT_EQ(v.shape(), C::Shape(C::ShapeVowel{U'ㅓ'}));
    EXPECT_FALSE(v.wantsVowel());
}

TEST(HangulComposer, IsAValue) {
    HangulComposer a;
    a.input("ㄱ");
    // Composers copy by value: changing the copy leaves the original alone, and the same input
    // makes them equal again.
    HangulComposer b = a;
    EXPECT_EQ(a, b);
    b.input("ㅏ");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.composing(), "ㄱ");
    a.input("ㅏ");
    EXPECT_EQ(a, b);
}

TEST(HangulComposer, ApplyGoesThroughCompose) {
    Typist t;
    t.type("ㄱㅏㄴ");
    // Three keys mean three compose calls; the two deletes come from 가 replacing ㄱ and 간 replacing
    // 가.
    ASSERT_EQ(t.field.composed.size(), 3u);
    EXPECT_EQ(t.field.composed[2].composing, "간");
    EXPECT_EQ(t.field.deletes, 2);
}

TEST(HangulComposer, EveryTypedSyllableComposes) {
    // Typing the keystrokes of any syllable on a fresh composer shows exactly
    // that syllable, still composing.
    for (char32_t s = Hangul::syllableBase; s < Hangul::syllableBase + Hangul::syllableCount; ++s) {
        const std::string ch = platform::fromScalar(s);
        const auto strokes = Hangul::keystrokes(ch);
        ASSERT_TRUE(strokes) << ch;
        Typist t;
        for (char32_t j : *strokes) t.composer.input(j).apply(t.field);
        ASSERT_EQ(t.field.text(), ch);
        ASSERT_EQ(t.composer.composing(), ch);
    }
}

// --- edits -------------------------------------------------------------------

TEST(HangulEdit, ReplacingKeepsTheCommonPrefix) {
    struct Case { const char* from; const char* to; std::size_t del; const char* insert; };
    // Text after the first differing character is replaced, comparing characters rather than
    // scalars: e and e with a combining mark differ, so the e is deleted and both go back in.
    const Case cases[] = {
        {"간", "가나", 1, "가나"},
        {"abc", "abd", 1, "d"},
        {"", "ㄱ", 0, "ㄱ"},
        {"ㄱ", "ㄱㄴ", 0, "ㄴ"},
        {"가", "", 1, ""},
        {"가", "가", 0, ""},
        {"e", "e\u0301", 1, "e\u0301"},      // a mark joins the character before it
        {"x\u0301y", "x\u0301z", 1, "z"},
    };
    for (const auto& c : cases) {
        const Edit e = Edit::replacing(c.from, c.to);
        EXPECT_EQ(e.deleteCount, c.del) << c.from << " -> " << c.to;
        EXPECT_EQ(e.insert, c.insert) << c.from << " -> " << c.to;
        EXPECT_EQ(e.was, "");
        EXPECT_EQ(e.composing, std::nullopt);
    }
    // Replacing text by itself deletes and inserts nothing.
    EXPECT_TRUE(Edit::replacing("가", "가").isEmpty());
    EXPECT_FALSE(Edit(0, "a").isEmpty());
}

TEST(HangulEdit, ReplacingTextNeedsTheComposition) {
    Edit e(1, "가나");
    EXPECT_EQ(e.replacing(), std::nullopt);
    e.was = "간";
    e.composing = "나";
    EXPECT_EQ(e.replacing(), "가나");
    e.deleteCount = 2;
    EXPECT_EQ(e.replacing(), std::nullopt);
}

TEST(HangulEdit, WriteDeletesThenInserts) {
    MemoryTextTarget field;
    field.before = "abc가";
    // abc가 minus two characters is ab, then xy goes in.
    Edit(2, "xy").write(field);
    EXPECT_EQ(field.before, "abxy");
    Edit(1, "").write(field);
    EXPECT_EQ(field.before, "abx");
    // The empty insert is not counted, so inserts stays at 1.
    EXPECT_EQ(field.inserts, 1);
    Edit(9, "").write(field);  // nothing left to delete is harmless
    EXPECT_EQ(field.before, "");
}

// --- the field ---------------------------------------------------------------

// A field that deletes one scalar per call and reports a fixed context when
// told to lag: the two ways a host may disagree with our characters.
struct ScalarField : TextTarget {
    // Text kept as scalars, so each deleteBackward removes one scalar, where MemoryTextTarget
    // removes whole characters.
    std::u32string before;
    bool frozen = false;
    std::u32string shown;
    int deletes = 0;
    void insertText(std::string_view text) override { before += platform::toUtf32(text); }
    void deleteBackward() override {
        ++deletes;
        if (!before.empty()) before.pop_back();
    }
    // While frozen, shown is reported in place of the real text, as a host whose context lags
    // would.
    std::optional<std::string> documentContextBeforeInput() const override {
        return utf8(frozen ? shown : before);
    }
    void moveCursor(std::int64_t) override {}
};

TEST(TextTarget, TakeBackRemovesTheTextsScalars) {
    struct Case { const char* field; const char* typed; const char* left; int deletes; };
    // The mark is its own scalar here, so e with its mark plus x needs three deletes;
    // MemoryTextTarget below takes the same text in two.
    const Case cases[] = {
        {"ab가나", "가나", "ab", 2},            // characters and scalars agree
        {"abe\u0301x", "e\u0301x", "ab", 3},   // a mark is its own scalar here
        {"ab\u1100\u1161", "\u1100\u1161", "ab", 2},
    };
    for (const auto& c : cases) {
        ScalarField f;
        f.before = platform::toUtf32(c.field);
        f.takeBack(c.typed);
        EXPECT_EQ(utf8(f.before), c.left) << c.typed;
        EXPECT_EQ(f.deletes, c.deletes) << c.typed;
    }
    MemoryTextTarget m;
    m.before = "abe\u0301x";
    m.takeBack("e\u0301x");
    EXPECT_EQ(m.before, "ab");
    EXPECT_EQ(m.deletes, 2);

    // A field that reports its text late: each delete it does not report
    // counts as one character of the text last seen. Deleting whole
    // characters, taking back "é" costs one delete and never the "d" before it.
    struct LateCharacterField : MemoryTextTarget {
        std::optional<std::string> shown;
        std::optional<std::string> documentContextBeforeInput() const override {
            return shown ? shown : MemoryTextTarget::documentContextBeforeInput();
        }
    };
    LateCharacterField late;
    late.before = "abcde\u0301";
    // shown is set once and never updated, so the context still holds é after the delete.
    late.shown = late.before;
    late.takeBack("e\u0301");
    EXPECT_EQ(late.before, "abcd");
    EXPECT_EQ(late.deletes, 1);

    // A field whose context never changes still ends: one character of what
    // it last showed per delete, or everything once it showed nothing.
    ScalarField lagging;
    lagging.before = platform::toUtf32("abcde\u0301");
    lagging.shown = lagging.before;
    lagging.frozen = true;
    lagging.takeBack("e\u0301");
    EXPECT_EQ(lagging.deletes, 1);
    ScalarField blank;
    blank.before = platform::toUtf32("abe\u0301\u0302");
    blank.frozen = true;
    blank.takeBack("e\u0301\u0302");
    EXPECT_EQ(blank.deletes, 1);
}

TEST(TextTarget, DefaultsOfAPlainField) {
    // A TextTarget overriding only these four calls reports itself local, with no answers,
    // selection, after-text or marking.
    ScalarField f;
    EXPECT_FALSE(f.isRemote());
    EXPECT_EQ(f.answers(), std::nullopt);
    EXPECT_EQ(f.selectedText(), std::nullopt);
    EXPECT_EQ(f.documentContextAfterInput(), std::nullopt);
    EXPECT_FALSE(f.canMark());
    EXPECT_FALSE(f.hasSelection());
    f.before = U"간";
    f.compose(Edit(1, "가나"));  // written out: one scalar deleted, then the insert
    EXPECT_EQ(utf8(f.before), "가나");
}

// --- Hangul tables -------------------------------------------------------------

TEST(Hangul, KeysOfJamo) {
    struct Case { const char* character; std::optional<std::u32string> keys; };
    // Compound vowels and double finals split into their two keys; syllables, other text, empty
    // text, jamo outside the layout, two jamo and truncated UTF-8 give nothing.
    const Case cases[] = {
        {"ㄱ", U"ㄱ"}, {"ㅃ", U"ㅃ"}, {"ㅖ", U"ㅖ"}, {"ㅡ", U"ㅡ"},
        {"ㅘ", U"ㅗㅏ"}, {"ㅙ", U"ㅗㅐ"}, {"ㅚ", U"ㅗㅣ"}, {"ㅝ", U"ㅜㅓ"},
        {"ㅞ", U"ㅜㅔ"}, {"ㅟ", U"ㅜㅣ"}, {"ㅢ", U"ㅡㅣ"},
        {"ㄳ", U"ㄱㅅ"}, {"ㄵ", U"ㄴㅈ"}, {"ㄶ", U"ㄴㅎ"}, {"ㄺ", U"ㄹㄱ"}, {"ㄻ", U"ㄹㅁ"},
        {"ㄼ", U"ㄹㅂ"}, {"ㄽ", U"ㄹㅅ"}, {"ㄾ", U"ㄹㅌ"}, {"ㄿ", U"ㄹㅍ"}, {"ㅀ", U"ㄹㅎ"},
        {"ㅄ", U"ㅂㅅ"},
        {"가", std::nullopt}, {"a", std::nullopt}, {"", std::nullopt},
        {"ㅥ", std::nullopt}, {"ㆍ", std::nullopt}, {"ㄱㄱ", std::nullopt},
        {"\xE3\x84", std::nullopt},  // a cut-off jamo
    };
    for (const auto& c : cases) EXPECT_EQ(Hangul::keys(c.character), c.keys) << c.character;
}

TEST(Hangul, JamoForKey) {
    struct Case { const char* key; bool shifted; std::optional<char32_t> jamo; };
    // An uppercase letter or the shift flag gives the shifted jamo where the key has one; a has
    // none, so it still gives ㅁ.
    const Case cases[] = {
        {"q", false, U'ㅂ'}, {"Q", false, U'ㅃ'}, {"q", true, U'ㅃ'},
        {"a", true, U'ㅁ'}, {"A", false, U'ㅁ'}, {"o", true, U'ㅒ'}, {"m", false, U'ㅡ'},
        {"é", false, std::nullopt}, {"1", true, std::nullopt}, {"", false, std::nullopt},
        {"ㄱ", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hangul::jamo(c.key, c.shifted), c.jamo) << c.key << " " << c.shifted;
}

TEST(Hangul, KeyForJamoInvertsTheKeyMap) {
    // key() undoes jamo() for every letter of both layers; a compound vowel or a Latin letter has
    // no key.
    for (char k : Hangul::plainKeyLetters) {
        const auto j = Hangul::jamo(std::string(1, k), false);
        ASSERT_TRUE(j);
        EXPECT_EQ(Hangul::key(*j), (Hangul::KeyOfJamo{k, false}));
    }
    for (char k : Hangul::shiftedKeyLetters) {
        const auto j = Hangul::jamo(std::string(1, k), true);
        ASSERT_TRUE(j);
        EXPECT_EQ(Hangul::key(*j), (Hangul::KeyOfJamo{k, true}));
    }
    EXPECT_EQ(Hangul::key(U'ㅘ'), std::nullopt);
    EXPECT_EQ(Hangul::key(U'a'), std::nullopt);
}

TEST(Hangul, SyllableArithmetic) {
    // syllable composes initial, medial and optional final, and gives nothing when the final
    // cannot close a syllable, the initial is a double final, or the second jamo is no vowel.
    EXPECT_EQ(Hangul::syllable(U'ㄱ', U'ㅏ'), U'가');
    EXPECT_EQ(Hangul::syllable(U'ㅎ', U'ㅣ', U'ㅎ'), U'힣');
    EXPECT_EQ(Hangul::syllable(U'ㅇ', U'ㅙ', U'ㄴ'), U'왠');
    EXPECT_EQ(Hangul::syllable(U'ㄸ', U'ㅏ', U'ㄸ'), std::nullopt);  // ㄸ is no final
    EXPECT_EQ(Hangul::syllable(U'ㄳ', U'ㅏ'), std::nullopt);
    EXPECT_EQ(Hangul::syllable(U'ㄱ', U'ㄱ'), std::nullopt);

    EXPECT_EQ(Hangul::decompose("갉"), (Hangul::SyllableParts{U'ㄱ', U'ㅏ', U'ㄺ'}));
    EXPECT_EQ(Hangul::decompose("가"), (Hangul::SyllableParts{U'ㄱ', U'ㅏ', std::nullopt}));
    EXPECT_EQ(Hangul::decompose("ㄱ"), std::nullopt);
    // decompose and syllable round-trip over the whole block.
    for (char32_t s = Hangul::syllableBase; s < Hangul::syllableBase + Hangul::syllableCount; ++s) {
        const auto p = Hangul::decompose(s);
        ASSERT_TRUE(p);
        ASSERT_EQ(Hangul::syllable(p->initial, p->medial, p->final), s);
    }
}

TEST(Hangul, SyllableIndex) {
    // The index counts from 가 at 0 to 힣 at 11171; a conjoining initial, medial and optional final
    // counts as its syllable, and anything but exactly one syllable gives nothing.
    EXPECT_EQ(Hangul::syllableIndex("가"), 0);
    EXPECT_EQ(Hangul::syllableIndex("힣"), 11171);
    EXPECT_EQ(Hangul::syllableIndex("\u1100\u1161"), 0);               // conjoining ᄀ ᅡ
    EXPECT_EQ(Hangul::syllableIndex("\u1112\u1175\u11C2"), 11171);     // conjoining ᄒ ᅵ ᇂ
    EXPECT_EQ(Hangul::syllableIndex("ㄱ"), std::nullopt);
    EXPECT_EQ(Hangul::syllableIndex("a"), std::nullopt);
    EXPECT_EQ(Hangul::syllableIndex("가나"), std::nullopt);
    EXPECT_EQ(Hangul::syllableIndex(""), std::nullopt);
    EXPECT_TRUE(Hangul::isSyllable("한"));
    EXPECT_FALSE(Hangul::isSyllable("ㅎ"));
    EXPECT_TRUE(Hangul::isVowel("ㅢ"));
    EXPECT_FALSE(Hangul::isVowel("ㄱ"));
}

TEST(Hangul, Keystrokes) {
    // A syllable spells out as the keys that type it, splitting compound vowels and double finals;
    // ㄲ stays whole because it has its own shifted key.
    EXPECT_EQ(Hangul::keystrokes("왠"), U"ㅇㅗㅐㄴ");
    EXPECT_EQ(Hangul::keystrokes("값"), U"ㄱㅏㅂㅅ");
    EXPECT_EQ(Hangul::keystrokes("까"), U"ㄲㅏ");
    EXPECT_EQ(Hangul::keystrokes("ㅙ"), U"ㅗㅐ");
    EXPECT_EQ(Hangul::keystrokes("ㄱ"), U"ㄱ");
    EXPECT_EQ(Hangul::keystrokes("a"), std::nullopt);
}

TEST(Hangul, TablesHoldTheLayout) {
    EXPECT_EQ(utf8(Hangul::plainKeyJamo), "ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔㅁㄴㅇㄹㅎㅗㅓㅏㅣㅋㅌㅊㅍㅠㅜㅡ");
    EXPECT_EQ(utf8(Hangul::shiftedKeyJamo), "ㅃㅉㄸㄲㅆㅒㅖ");
    EXPECT_EQ(utf8({Hangul::initials.data(), Hangul::initials.size()}), "ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ");
    EXPECT_EQ(utf8({Hangul::medials.data(), Hangul::medials.size()}), "ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ");
    EXPECT_EQ(utf8({Hangul::finals.data(), Hangul::finals.size()}),
              "ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ");
    // finalIndex counts from 0 in finals, so ㅎ, the 27th, is 26; the tests below count finals from
    // 1 with 0 for none, giving 힣 final 27.
    EXPECT_EQ(Hangul::finalIndex(U'ㅎ'), 26);
    EXPECT_EQ(Hangul::finalIndex(U'ㄸ'), std::nullopt);
    // Order matters: ㅗ then ㅏ makes ㅘ, the reverse nothing, and likewise ㄹ then ㄱ.
    EXPECT_EQ(Hangul::compoundVowel(U'ㅗ', U'ㅏ'), U'ㅘ');
    EXPECT_EQ(Hangul::compoundVowel(U'ㅏ', U'ㅗ'), std::nullopt);
    EXPECT_EQ(Hangul::doubleFinal(U'ㄹ', U'ㄱ'), U'ㄺ');
    EXPECT_EQ(Hangul::doubleFinal(U'ㄱ', U'ㄹ'), std::nullopt);
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST(HangulSyllables, ArithmeticMatchesTheTables) {
    struct Case {
        char32_t syllable;
        int initial, medial, final;
    };
    // 한 is initial ㅎ 18, medial ㅏ 0, final ㄴ 4 (index 3 in finals plus one), so it sits at 0xAC00
    // + (18*21+0)*28+4 = 0xAC00 + 10588.
    for (const Case c : {Case{U'가', 0, 0, 0}, Case{U'각', 0, 0, 1}, Case{U'한', 18, 0, 4}, Case{U'힣', 18, 20, 27},
                         Case{U'뷁', 7, 15, 9}}) {
        SCOPED_TRACE(static_cast<int>(c.syllable));
        EXPECT_TRUE(Hangul::isSyllable(c.syllable));
        EXPECT_EQ(Hangul::initialIndexOf(c.syllable), c.initial);
        EXPECT_EQ(Hangul::medialIndexOf(c.syllable), c.medial);
        EXPECT_EQ(Hangul::finalIndexOf(c.syllable), c.final);
        EXPECT_EQ(Hangul::hasFinal(c.syllable), c.final != 0);
        EXPECT_EQ(Hangul::composedSyllable(c.initial, c.medial, c.final), c.syllable);
    }
    // Next to the block, and jamo, are no syllables and have no final.
    for (const char32_t other : {char32_t{0xABFF}, char32_t{0xD7A4}, char32_t{U'ㄱ'}, char32_t{U'a'}}) {
        EXPECT_FALSE(Hangul::isSyllable(other));
        EXPECT_FALSE(Hangul::hasFinal(other));
    }
}

TEST(HangulSyllables, ContactQuestionsReadTheFinalOfTheFirstScalar) {
    // closed asks whether the first scalar is a syllable with a final: 민 ends in ㄴ, 수 in none; a
    // jamo, Latin, empty, absent or truncated text all give false.
    EXPECT_TRUE(ContactAsk::closed("민"));
    EXPECT_FALSE(ContactAsk::closed("수"));
    EXPECT_FALSE(ContactAsk::closed("ㄱ"));
    EXPECT_FALSE(ContactAsk::closed("a"));
    EXPECT_FALSE(ContactAsk::closed(""));
    EXPECT_FALSE(ContactAsk::closed(std::nullopt));
    EXPECT_FALSE(ContactAsk::closed("\xEB\xAF"));  // "민" cut short
}

}  // namespace
}  // namespace velmoran
