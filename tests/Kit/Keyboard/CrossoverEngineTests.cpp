/*
 * Tests the crossover engine, which follows the presses typed into a field, weighs whether the
 * current word was meant on another language's keys, decides whether to change it, offer a change
 * or leave it, and learns from how the user reacts. The Typist fixture keeps its own copy of the
 * text before the cursor and hands the engine each press together with that text before and after
 * it. Its tongues are built at once at a width of 393, and a scripted dictionary answers the
 * host's "knows" questions. Most tests follow one order of calls: type presses, get a verdict from
 * wholeWord or weigh, decide, make a change and report it with crossed, then report a reaction
 * such as tookBack, stood or refused.
 */
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "tests/support/CrossoverTyping.hpp"

namespace velmoran {
namespace {

using testing::typing;
using Kind = CrossoverPolicy::Decision::Kind;
const KeyboardLanguage en{"en"};
const KeyboardLanguage ko{"ko"};

// Keys for one language: its code, the first layout the catalog lists for it, and dollar currency
// keys. The catalog lookup is dereferenced without a check, so the code must be one the catalog
// knows.
CrossoverEngine::Keys keysOf(const std::string& code) {
    return {{code}, LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar()};
}

// An engine over shipped tongues at 393 points, a scripted dictionary, and a
// field the presses are typed into.
struct Typist {
    CrossoverEngine engine;
    // The field's text before the cursor as the Typist mirrors it; press() edits it before handing
    // the old and new text to the engine.
    std::string before;
    // The scripted dictionary behind the knows callback, looked up by language code; tests add
    // words to it to make a reading known.
    std::map<std::string, std::set<std::string>> dictionary{{"en", {"hello", "the", "a"}}, {"ko", {"안녕", "a"}}};
    // Counts every call to the knows callback, so tests can tell when the engine reuses an answer
    // instead of asking again.
    int asked = 0;

    explicit Typist(const std::vector<std::string>& codes = {"en", "ko"},
                    LanguageSwitching mode = LanguageSwitching::automatic) {
        // Builds tongues synchronously inside prepare, so no main-queue serving is needed;
        // BackgroundBuildsInstallOnlyTheNewestShape covers the other path.
        engine.atOnce = true;
        engine.mode = mode;
        std::vector<CrossoverEngine::Keys> keys;
        for (const auto& code : codes) keys.push_back(keysOf(code));
        engine.setKeys(keys);
        engine.prepare(393, false, false);
        // The callback returns an optional; an empty one means the dictionary cannot tell, which
        // the trust test relies on.
        engine.setKnows([this](const std::string& word, const KeyboardLanguage& language, bool) {
            ++asked;
            return std::optional<bool>(dictionary[language.code].contains(word));
        });
    }

    void press(const CrossoverPress& press, bool repeated = false) {
        const std::string was = before;
        // A delete removes the last character counted by characters, not bytes, so a Hangul
        // syllable goes as one unit.
        if (press.kind == CrossoverPress::Kind::deleteKey) {
            before = std::string(platform::prefixCharacters(before, platform::characterCount(before) - 1));
        } else if (press.kind != CrossoverPress::Kind::shift) {
            before += press.text;
        }
        auto p = press;
        p.repeated = repeated;
        // The last two arguments are the same empty string and false in every call in these tests.
        engine.pressed(p, was, before, "", false);
    }
    void type(const std::string& word, const std::string& on = "en") {
        for (const auto& p : typing(word, on)) press(p);
    }
    void erase(int times = 1, bool repeated = false) {
        // Deletes always use the English tongue's delete key, whatever language the word is typed
        // in.
        for (int i = 0; i < times; ++i) press(testing::pressAt(testing::shippedTongue("en"), "key-delete"), repeated);
    }
    // The word ends with a space and stands as typed.
    CrossoverPolicy::Decision end(const std::string& word, bool stands = true) {
        type(word);
        const auto verdict = engine.wholeWord(en);
        // The decision is taken before stood records the word; with no verdict it is leave.
        const auto decision = verdict ? engine.decide(*verdict, en) : CrossoverPolicy::Decision::leave();
        if (stands) {
            // The space is reported to the engine and then added to `before`, so the next word
            // starts after it.
            engine.stood(verdict, " ", en, true);
            before += " ";
        }
        return decision;
    }
};

TEST(CrossoverEngineFlow, PressesFollowTheFieldUntilTheWordIsLeft) {
    Typist t;
    // A lone mark starts no run; `before` is reset afterwards because press() appended the mark to
    // it.
    t.press(testing::markPress("."));
    EXPECT_TRUE(t.engine.run.presses.empty());
    t.before = "";

    t.type("hi");
    EXPECT_EQ(t.engine.run.text, "hi");
    EXPECT_TRUE(t.engine.run.alone);
    t.erase(2);
    // Once both letters are erased the run equals a default-constructed one.
    EXPECT_EQ(t.engine.run, CrossoverRun{}) << "a word deleted entirely starts afresh";
    // Field text ending in a digit, so the next run is marked afterNumber.
    t.before = "x 2";
    t.type("a");
    EXPECT_TRUE(t.engine.run.afterNumber) << "the next letter runs the context tests again";

    // A delete that takes the word and the space before it reaches older text.
    t.engine.end();
    t.before = "x ";
    t.type("a");
    // Passing "x a" then "x" in a single call models a delete that takes the letter and the space
    // before it.
    t.engine.pressed(testing::pressAt(testing::shippedTongue("en"), "key-delete"), "x a", "x", "", false);
    EXPECT_TRUE(t.engine.run.left);
    // A letter typed after the run was left is still appended to the run's text.
    t.engine.pressed(testing::typing("b").front(), "x", "xb", "", false);
    EXPECT_TRUE(t.engine.run.text.ends_with("b")) << "a left word is still followed";

    // Texts that share nothing, a long field and odd scalars never break the run.
    t.engine.end();
    // The old text shares no prefix with the new text and is 100000 bytes long; the run is left
    // but nothing breaks.
    t.engine.pressed(typing("q").front(), std::string(100000, 'z'), "q\u1100\u1161", "", false);
    EXPECT_TRUE(t.engine.run.left);
    t.engine.end();
    // Combining marks after the letter stay in the run text exactly as typed.
    t.engine.pressed(typing("q").front(), "", "q\u0301\u0302\u0303", "", false);
    EXPECT_EQ(t.engine.run.text, "q\u0301\u0302\u0303");

    t.engine.end();
    t.before = "";
    // Thirty-two presses keep the run; the assertion after the 33rd shows 32 is the most a run
    // follows.
    for (int i = 0; i < 32; ++i) t.type("a");
    EXPECT_FALSE(t.engine.run.left);
    t.type("a");
    EXPECT_TRUE(t.engine.run.left) << "the 33rd press";
}

TEST(CrossoverEngineFlow, DeletesWithoutAWordForgetWhatWasKept) {
    Typist t;
    t.end("hello");
    ASSERT_EQ(t.engine.earlier.size(), 1u);
    // A repeated delete with no word under way clears the kept earlier word, and with it maybe()
    // and kept().
    t.erase(1, true);
    EXPECT_TRUE(t.engine.earlier.empty());
    EXPECT_FALSE(t.engine.maybe());
    EXPECT_FALSE(t.engine.kept());
}

TEST(CrossoverEngineFlow, ShapesSwitchesAndWhetherItIsOn) {
    Typist t;
    const auto* first = t.engine.tongue(en);
    ASSERT_TRUE(first);
    t.engine.prepare(393, false, false);
    // Same pointer after a second prepare at the same shape, so the tongue was not rebuilt.
    EXPECT_EQ(t.engine.tongue(en), first) << "the same shape builds once";
    t.type("ab");
    t.engine.prepare(393, false, true);
    // The third argument set at an unchanged width keeps the run; the same flag with a new width
    // leaves it.
    EXPECT_FALSE(t.engine.run.left) << "the globe alone keeps the word";
    t.engine.prepare(300, false, true);
    EXPECT_TRUE(t.engine.run.left);
    // Zero, NaN and negative widths are ignored, so the shape keeps the last good width, 300.
    for (const double width : {0.0, double(NAN), -1.0}) {
        t.engine.prepare(width, false, false);
        EXPECT_EQ(t.engine.shape().width, 300) << width;
    }
    t.engine.prepare(10000, false, false);
    EXPECT_EQ(t.engine.tongues().size(), 2u);
    // Fifty more shapes still leave one tongue per language.
    for (int i = 0; i < 50; ++i) t.engine.prepare(300 + i, i % 2, false);
    EXPECT_EQ(t.engine.tongues().size(), 2u);

    t.engine.end();
    t.type("ab");
    // false keeps the run and the chosen value 0; true clears the presses and sets chosen to 2.
    t.engine.switched(false);
    EXPECT_EQ(t.engine.run.text, "ab");
    EXPECT_EQ(t.engine.belief.chosen, 0);
    t.engine.switched(true);
    EXPECT_TRUE(t.engine.run.presses.empty());
    EXPECT_EQ(t.engine.belief.chosen, 2);

    const struct {
        LanguageSwitching mode;
        int languages;
        CrossoverField field;
        bool on;
    } cases[] = {{LanguageSwitching::automatic, 2, CrossoverField::text, true},
                 {LanguageSwitching::offer, 3, CrossoverField::chat, true},
                 {LanguageSwitching::off, 2, CrossoverField::text, false},
                 {LanguageSwitching::automatic, 1, CrossoverField::text, false},
                 {LanguageSwitching::automatic, 2, CrossoverField::closed, false}};
    // Each case changes one thing from a working setup: off mode, a single language or a closed
    // field turns the engine off; offer mode with three languages in a chat field keeps it on.
    for (const auto& c : cases) {
        t.engine.mode = c.mode;
        t.engine.field = c.field;
        EXPECT_EQ(t.engine.isOn(c.languages), c.on);
    }

    // Unknown layouts and one language twice: the first is kept.
    CrossoverEngine odd;
    odd.atOnce = true;
    // A second "en" entry with an unknown layout and an unknown code with an unknown layout beside
    // a valid English entry.
    odd.setKeys({keysOf("en"), {{"en"}, "no-such-layout", CurrencyKeys::dollar()}, {{"xx"}, "nope", {}}});
    odd.prepare(393, false, false);
    EXPECT_EQ(odd.tongues().size(), 2u);
}

TEST(CrossoverEngineFlow, BackgroundBuildsInstallOnlyTheNewestShape) {
    auto& queue = platform::MainQueue::shared();
    CrossoverEngine engine;
    engine.setKeys({keysOf("en"), keysOf("ko")});
    // Without atOnce the build runs in the background, so building() is true straight after
    // prepare.
    engine.prepare(393, false, false);
    EXPECT_TRUE(engine.building());
    // A newer shape asked for mid-build; only its tongue may be installed once the queue has run.
    engine.prepare(300, false, false);
    ASSERT_TRUE(queue.runUntil([&] { return !engine.building(); }));
    ASSERT_TRUE(engine.tongue(en));
    // A tongue built directly at 300 points, whose first place must match the installed one.
    const CrossoverTongue narrow(en, testing::shippedTongue("en").layout, 300, false, false, std::nullopt);
    EXPECT_EQ(engine.tongue(en)->places.front().rect, narrow.places.front().rect);

    {
        // The engine is destroyed while its build is still pending; drain then runs the leftover
        // work after it is gone.
        CrossoverEngine gone;
        gone.setKeys({keysOf("en"), keysOf("ko")});
        gone.prepare(393, false, false);
    }
    queue.drain();

    // A weighing that finds a tongue missing builds at once.
    CrossoverEngine hurried;
    hurried.mode = LanguageSwitching::automatic;
    hurried.setKeys({keysOf("en"), keysOf("ko")});
    hurried.prepare(393, false, false);
    for (const auto& p : typing("dkssud")) hurried.pressed(p, "", "", "", false);
    // The pressed calls passed empty text, so the run text is set by hand for wholeWord to read.
    hurried.run.text = "dkssud";
    EXPECT_TRUE(hurried.wholeWord(en));
    // wholeWord needed a tongue that was still being built, so it built it at once, and nothing is
    // left building.
    EXPECT_FALSE(hurried.building());
    queue.drain();
}

TEST(CrossoverEngineFlow, TonguesBuiltAtOnceFollowANewCalibration) {
    Typist t;
    const auto before = t.engine.tongue(en)->places.front().middle;
    TouchCalibration learnt = TouchCalibration::fresh();
    for (const auto& area : TouchCalibration::letters())
        for (const auto& slot : area)
            for (int i = 0; i < 20; ++i) learnt.add(slot, {6, 4});
    t.engine.touches = learnt;
    // Drops the built tongues so that the next prepare rebuilds them with the new calibration.
    t.engine.drop();
    t.engine.prepare(393, false, false);
    const auto after = t.engine.tongue(en)->places.front().middle;
    EXPECT_NE(after, before);
    // Another engine at the same shape without the calibration gets the plain middles back.
    Typist plain;
    // A fresh Typist gets the plain middles, so the calibration belongs to one engine only.
    EXPECT_EQ(plain.engine.tongue(en)->places.front().middle, before);
}

// ---- weighing ----------------------------------------------------------------------------

TEST(CrossoverEngineWeigh, QuestionsNeedAnotherLanguageAndAWordThatStandsAlone) {
    Typist one({"en"});
    one.type("dkssud");
    int calls = 0;
    // With one language there is nothing to cross to: weigh never calls back and wholeWord gives
    // no verdict.
    one.engine.weigh(en, [&](const CrossoverVerdict&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(one.engine.wholeWord(en));

    Typist t;
    t.type("dkssud");
    t.engine.weigh(en, [&](const CrossoverVerdict& v) {
        ++calls;
        // While the word is being weighed mid-typing, the verdict is not marked whole.
        EXPECT_FALSE(v.whole);
    });
    EXPECT_EQ(calls, 1);
    // A leading + turns each captureless lambda into a function pointer, giving the braced list
    // one element type; each spoil alone must block wholeWord, and the run is restored after each.
    for (const auto spoil : {+[](CrossoverRun& r) { r.left = true; }, +[](CrossoverRun& r) { r.alone = false; },
                             +[](CrossoverRun& r) { r.crossed = CrossoverRun::Crossed{en, "x", 1}; }}) {
        const auto kept = t.engine.run;
        spoil(t.engine.run);
        EXPECT_FALSE(t.engine.wholeWord(en));
        t.engine.run = kept;
    }
}

TEST(CrossoverEngineWeigh, TheHostDictionaryIsTestedBeforeItIsTrusted) {
    Typist t;
    EXPECT_TRUE(t.engine.trusts(en));
    // The first trust check asks the knows callback three times; the second reuses the answer.
    EXPECT_EQ(t.asked, 3);
    EXPECT_TRUE(t.engine.trusts(en));
    EXPECT_EQ(t.asked, 3) << "the answer is kept";

    // Claiming two of the three nonsense words is not trusted; one is.
    for (const auto& [claims, trusted] : std::vector<std::pair<int, bool>>{{2, false}, {1, true}, {3, false}}) {
        int n = 0;
        t.engine.setKnows([&n, claims = claims](const std::string&, const KeyboardLanguage&, bool) {
            return std::optional<bool>(n++ < claims);
        });
        EXPECT_EQ(t.engine.trusts(en), trusted) << claims;
    }
    // A dictionary that cannot tell is asked again next time.
    int unsure = 0;
    t.engine.setKnows([&](const std::string&, const KeyboardLanguage&, bool) {
        ++unsure;
        // An empty optional means "cannot tell": the result is not trusted and not kept, so each
        // check asks again and trusted() stays empty.
        return std::optional<bool>();
    });
    EXPECT_FALSE(t.engine.trusts(en));
    EXPECT_FALSE(t.engine.trusts(en));
    EXPECT_EQ(unsure, 2);
    EXPECT_TRUE(t.engine.trusted().empty());

    // Warm-up: one language per call, then nothing left to warm.
    Typist w;
    EXPECT_TRUE(w.engine.isCold());
    // Two languages, so two calls warm something and the third finds nothing left.
    EXPECT_TRUE(w.engine.warmNext());
    EXPECT_TRUE(w.engine.warmNext());
    EXPECT_FALSE(w.engine.isCold());
    EXPECT_FALSE(w.engine.warmNext());
}

TEST(CrossoverEngineWeigh, WordTestsAndReweighingAfterAChangeInsideAWord) {
    Typist t;
    const auto& korean = *t.engine.tongue(ko);
    EXPECT_TRUE(t.engine.word("안녕", korean, true));
    EXPECT_FALSE(t.engine.word("zzkq", *t.engine.tongue(en), true));
    // The names are set after the answer for "zzkq" was kept, so the kept answer still holds.
    t.engine.names = {"zzkq"};
    EXPECT_FALSE(t.engine.word("zzkq", *t.engine.tongue(en), true)) << "answers are kept for the word";
    // The third argument false marks a beginning of a word, for which names are not consulted.
    EXPECT_FALSE(t.engine.word("zzk", *t.engine.tongue(en), false)) << "a beginning does not ask names";

    t.type("dks");
    const auto verdict = t.engine.wholeWord(en);
    ASSERT_TRUE(verdict && verdict->first());
    auto change = t.engine.change(*verdict->first(), en, false, false);
    // Reporting the change marks the run as crossed, which evidence depends on.
    t.engine.crossed(change);
    ASSERT_TRUE(t.engine.run.crossed);
    // Evidence needs at least one press after the change, so it has none until "s" is typed.
    EXPECT_FALSE(t.engine.evidence("dks", ko)) << "no press after the change yet";
    t.type("s");
    const auto odds = t.engine.evidence("dkss", ko);
    ASSERT_TRUE(odds);
    // Russian is not among the Typist's keys, so there is no tongue to weigh it on.
    const auto none = t.engine.evidence("dkss", KeyboardLanguage{"ru"});
    EXPECT_FALSE(none) << "no tongue for the language";
    EXPECT_TRUE(t.engine.weighAgain("dkss", ko));
}

// ---- whole words, end to end -------------------------------------------------------------

TEST(CrossoverEngineWords, WrongLayoutWordsAreChangedOfferedOrLeft) {
    Typist automatic;
    automatic.type("dkssud");
    const auto verdict = automatic.engine.wholeWord(en);
    ASSERT_TRUE(verdict);
    const auto decision = automatic.engine.decide(*verdict, en);
    ASSERT_EQ(decision.kind, Kind::change);
    EXPECT_EQ(decision.meant->text, "안녕");
    const auto change = automatic.engine.change(*decision.meant, en, true, true);
    EXPECT_EQ(change.typed, "dkssud");
    EXPECT_EQ(change.meant, "안녕");
    // No earlier words, so the change reaches back over none.
    EXPECT_EQ(change.back, 0);
    automatic.engine.crossed(change);
    // Reporting the change clears the run's presses and counts one changed word.
    EXPECT_TRUE(automatic.engine.run.presses.empty());
    EXPECT_EQ(automatic.engine.words(), 1);

    Typist offering({"en", "ko"}, LanguageSwitching::offer);
    // Offer mode turns the same wrong-layout word into an offer instead of a change.
    EXPECT_EQ(offering.end("dkssud").kind, Kind::offer);
    Typist english;
    EXPECT_EQ(english.end("hello").kind, Kind::leave);

    // Taken back by hand: the same word for the same pair is left from then on.
    Typist back;
    back.type("dkssud");
    const auto first = back.engine.decide(*back.engine.wholeWord(en), en);
    ASSERT_EQ(first.kind, Kind::change);
    const auto made = back.engine.change(*first.meant, en, true, true);
    back.engine.crossed(made);
    Crossing crossing;
    crossing.typed = made.typed;
    crossing.meant = made.meant;
    crossing.from = en;
    crossing.to = ko;
    crossing.done = true;
    crossing.after = " ";
    crossing.lastTyped = made.lastTyped;
    crossing.lastMeant = made.lastMeant;
    // Taking the change back lowers calm below 0.2 and records the word for this language pair.
    back.engine.tookBack(crossing, true, true);
    EXPECT_LT(back.engine.belief.calm, 0.2f);
    // `before` needs the space by hand, since tookBack does not go through press().
    back.before += " ";
    EXPECT_EQ(back.end("dkssud").kind, Kind::leave);
}

// ryxhd reads 교통, whose letters the Korean letter table rates below random
// keys; the fixer's word list lacks it and spells it 고통, one key away.
TEST(CrossoverEngineWords, AReadingTheDictionaryKnowsIsNotPassedOverForItsNeighbour) {
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        Typist t;
        t.dictionary["ko"].insert("고통");
        if (known) t.dictionary["ko"].insert("교통");
        std::vector<std::string> fixed;
        // Records each word the fixer is asked about in Korean, and mends 교통 into 고통.
        t.engine.fixes = [&](const std::string& word, const KeyboardLanguage& language) -> std::optional<std::string> {
            if (language == ko) fixed.push_back(word);
            if (word == "교통") return "고통";
            return std::nullopt;
        };
        t.type("ryxhd");
        const auto verdict = t.engine.wholeWord(en);
        ASSERT_TRUE(verdict && verdict->first());
        const auto decision = t.engine.decide(*verdict, en);
        if (known) {
            // When the dictionary knows 교통 the fixer is never asked, and the change uses the
            // reading marked as known.
            EXPECT_TRUE(fixed.empty()) << "a word the dictionary knows has no nearer spelling";
            ASSERT_EQ(decision.kind, Kind::change);
            EXPECT_EQ(decision.meant->text, "교통");
            EXPECT_EQ(decision.meant->weight.dictionary, true);
        } else {
            // Otherwise the mended 고통 leads, with at least one slip, and the decision must not be
            // a change.
            EXPECT_EQ(verdict->first()->text, "고통");
            EXPECT_GE(verdict->first()->slips, 1);
            EXPECT_NE(decision.kind, Kind::change) << "a mended reading is never changed to at once";
        }
    }
}

TEST(CrossoverEngineWords, NamesNumbersAndGluedWords) {
    Typist t;
    t.engine.names = {"dkssud"};
    // A typed word listed among the names is left as it is.
    EXPECT_EQ(t.end("dkssud").kind, Kind::leave);
    t.engine.names = {"dkssudgkeh"};
    t.type("dks");
    const auto verdict = t.engine.wholeWord(en);
    ASSERT_TRUE(verdict);
    auto progress = *verdict;
    // Treated as an in-progress verdict, since the typed "dks" begins the listed name.
    progress.whole = false;
    EXPECT_EQ(t.engine.decide(progress, en).kind, Kind::leave) << "a name begins so";
    t.engine.end();

    // With the last switch by hand the policy is asked to offer only.
    Typist chosen;
    // A switch made by hand leaves only an offer for the next wrong-layout word.
    chosen.engine.switched(true);
    EXPECT_EQ(chosen.end("dkssud").kind, Kind::offer);

    // After a number a Korean counter is changed; a unit is not.
    Typist counter;
    // A digit before the word marks the run afterNumber.
    counter.before = "3";
    counter.type("ro");  // 개
    const auto v = counter.engine.wholeWord(en);
    ASSERT_TRUE(v);
    ASSERT_TRUE(counter.engine.run.afterNumber);
    const auto d = counter.engine.decide(*v, en);
    EXPECT_EQ(d.kind, Kind::change);
    if (d.meant) {
        EXPECT_EQ(d.meant->text, "개");
    }
    Typist unit;
    unit.before = "3";
    unit.type("km");
    const auto u = unit.engine.wholeWord(en);
    // For a unit there may be no verdict at all; if there is one, it must be leave.
    EXPECT_TRUE(!u || unit.engine.decide(*u, en).kind == Kind::leave);
}

TEST(CrossoverEngineWords, AKoreanEndingGluedToAForeignWord) {
    Typist t;
    t.type("hellofmf");  // hello + 를
    const auto glued = t.engine.gluedEnd(en);
    ASSERT_TRUE(glued);
    EXPECT_EQ(glued->meant, "hello를");
    EXPECT_EQ(glued->to, ko);

    const struct {
        std::string typed;
        std::string reason;
    } absent[] = {{"fmf", "three letters"}, {"hifmf", "a two-letter head that is no unit"}};
    for (const auto& c : absent) {
        Typist a;
        a.type(c.typed);
        EXPECT_FALSE(a.engine.gluedEnd(en)) << c.reason;
    }
    Typist name;
    auto presses = typing("hellofmf");
    // Capitals in the head's text while each press keeps its key, so the field reads "HeLlofmf".
    presses[0].text = "H";
    presses[2].text = "L";
    for (const auto& p : presses) name.press(p);
    EXPECT_TRUE(name.engine.gluedEnd(en)) << "a capital inside the head is a name";
    // With Korean as the current language no glued ending is offered.
    EXPECT_FALSE(name.engine.gluedEnd(ko)) << "never on the Korean keyboard";
}

// Slips of English words whose last keys read as a Korean particle after a
// known head: what the keyboard's correction spells is meant, never a word
// half in Korean.
TEST(CrossoverEngineWords, ASlipOfAWordGetsNoKoreanEnd) {
    const struct {
        std::string typed, fixed, glued;
    } cases[] = {{"thansk", "thanks", "than나"},
                 {"probems", "problems", "prob든"},
                 {"levems", "levels", "lev든"},
                 {"eatrh", "earth", "eat고"},
                 {"allso", "also", "all내"},
                 {"hellofmf", "", "hello를"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Typist t;
        // The heads go into the English dictionary, so each tail reads as a Korean particle after
        // a known word.
        t.dictionary["en"].insert({"than", "prob", "lev", "eat", "all"});
        t.type(c.typed);
        const auto unfixed = t.engine.gluedEnd(en);
        ASSERT_TRUE(unfixed) << "read alone, the tail is a particle";
        EXPECT_EQ(unfixed->meant, c.glued);

        std::vector<std::string> asked;
        // Records each word the correction is asked about; only English gets a spelling, and only
        // when the case has one.
        t.engine.fixes = [&](const std::string& word, const KeyboardLanguage& language) -> std::optional<std::string> {
            asked.push_back(word);
            if (language != en || c.fixed.empty()) return std::nullopt;
            return c.fixed;
        };
        const auto glued = t.engine.gluedEnd(en);
        // The whole typed word is asked about exactly once, never its head or its tail.
        EXPECT_EQ(asked, std::vector<std::string>{c.typed}) << "the whole word is asked about, once";
        if (c.fixed.empty()) {
            ASSERT_TRUE(glued) << "a word no correction spells keeps its Korean end";
            EXPECT_EQ(glued->meant, c.glued);
        } else {
            // With a correction for the whole word, no half-Korean reading is made.
            EXPECT_FALSE(glued);
        }
    }
}

// Slips of English words that read as rare Korean words on the Korean keys,
// or as Korean words only through a slip of their own: the Korean word is
// offered, not made in place of the word English correction spells. A
// common Korean word read exactly, or a correction to a name, does not hold
// the Korean word back.
TEST(CrossoverEngineWords, ASlipOfAWordIsNotChangedToAnotherLanguage) {
    const struct {
        std::string typed, fixed, korean;
        // `whole` picks a decision on the finished word or on one still being typed; `made` says
        // whether the change survives the English correction.
        bool whole, made;
    } cases[] = {{"tjen", "then", "서두", false, false}, {"rkck", "rock", "가차", true, false},
                 {"tnak", "tank", "수마", true, false},  {"alcks", "lacks", "미안", true, false},
                 {"wlrk", "work", "지가", false, false}, {"skan", "skin", "나무", true, true},
                 {"cnfdus", "Cnidus", "출연", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Typist t;
        t.dictionary["ko"].insert(c.korean);
        bool english = false;
        t.engine.fixes = [&](const std::string& word, const KeyboardLanguage& language) -> std::optional<std::string> {
            // Lets the alcks case reach 미안 only through a slip of its own Korean reading.
            if (language == ko && word == "미찬") return "미안";  // alcks: 미안 is aldks
            // The English correction is off for the first decision and on for the second.
            if (english && language == en && word == c.typed) return c.fixed;
            return std::nullopt;
        };
        t.type(c.typed);
        const auto decided = [&] {
            if (c.whole) return t.engine.decide(*t.engine.wholeWord(en), en);
            // Stays default-constructed if weigh never calls back.
            CrossoverPolicy::Decision d;
            t.engine.weigh(en, [&](const CrossoverVerdict& v) { d = t.engine.decide(v, en); });
            return d;
        };
        const auto unfixed = decided();
        ASSERT_EQ(unfixed.kind, Kind::change) << "read alone, the Korean word is made";
        EXPECT_EQ(unfixed.meant->text, c.korean);

        english = true;
        const auto fixed = decided();
        if (c.made) {
            EXPECT_EQ(fixed.kind, Kind::change);
        } else {
            EXPECT_NE(fixed.kind, Kind::change);
            if (fixed.meant) {
                EXPECT_EQ(fixed.meant->text, c.korean);
            }
        }
    }
}

TEST(CrossoverEngineSplits, AKoreanParticleTypedOnAnEnglishWordIsSplitOff) {
    Typist t;
    t.type("hellofmf");  // hello + 를
    const auto split = t.engine.split(en, true);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->meant, "hello를");
    EXPECT_EQ(split->to, ko);
    // The head stays English; only the particle is Korean.
    EXPECT_FALSE(split->headIsOther);
    EXPECT_EQ(split->stands, "hello");

    Typist three;
    three.type("fmf");
    EXPECT_FALSE(three.engine.split(en, true)) << "three letters never split";
    Typist marked;
    marked.type("hello");
    marked.press(testing::markPress("'"));
    marked.type("fmf");
    // A mark between head and tail blocks the split.
    EXPECT_FALSE(marked.engine.split(en, true)) << "a mark never splits";
    Typist off;
    off.engine.mode = LanguageSwitching::off;
    off.type("hellofmf");
    // With switching off no split is made.
    EXPECT_FALSE(off.engine.split(en, true));
}

// A word its language's correction spells as another word, or a word its
// dictionary knows with a letter left out, is a slip of that word, never
// split into two scripts; a word that is neither still is.
TEST(CrossoverEngineSplits, ASlipOfAWordIsNeverSplit) {
    const struct {
        std::string typed, fixed, known;
    } cases[] = {{"thansk", "thanks", ""},
                 {"spport", "sport", ""},
                 {"ausing", "", "causing"},
                 {"djacent", "", "adjacent"},
                 {"hellofmf", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Typist t;
        // Heads and tails in both dictionaries, so every case splits when read without a
        // correction.
        t.dictionary["en"].insert({"port", "th", "cent", "sing"});
        t.dictionary["ko"].insert({"무나", "네", "면", "엄"});
        t.type(c.typed);
        ASSERT_TRUE(t.engine.split(en, false)) << "read alone, one side is Korean";
        t.engine.fixes = [&](const std::string& word, const KeyboardLanguage& language) -> std::optional<std::string> {
            if (language != en || word != c.typed || c.fixed.empty()) return std::nullopt;
            return c.fixed;
        };
        // The known word is added only after the first split, so the first call still splits.
        if (!c.known.empty()) t.dictionary["en"].insert(c.known);
        const bool slip = !c.fixed.empty() || !c.known.empty();
        // Both values of the second argument agree: a slip is never split, and a word that is no
        // slip still is.
        EXPECT_EQ(t.engine.split(en, false).has_value(), !slip);
        EXPECT_EQ(t.engine.split(en, true).has_value(), !slip);
    }
}

// ---- reactions ---------------------------------------------------------------------------

Crossing crossingOf(const std::string& typed, const std::string& meant, bool done) {
    Crossing c;
    c.typed = typed;
    c.meant = meant;
    c.from = en;
    c.to = ko;
    c.done = done;
    c.lastTyped = typed;
    c.lastMeant = meant;
    return c;
}

TEST(CrossoverEngineReactions, ReactionsTeachTheEngine) {
    Typist t;
    const auto offer = crossingOf("dkssud", "안녕", false);
    t.engine.letGo(offer);
    EXPECT_TRUE(t.engine.putBack().all.empty()) << "one pass only counts";
    // An offer let go of is counted only on the second pass.
    t.engine.letGo(offer);
    EXPECT_EQ(t.engine.putBack().all.size(), 1u);
    // Taking the offer clears the count.
    t.engine.taken(offer);
    EXPECT_TRUE(t.engine.putBack().all.empty());
    t.engine.letGo(crossingOf("dkssud", "안녕", true));
    t.engine.letGo(crossingOf("dkssud", "안녕", true));
    // Changes already made are never counted, however often they are let go of.
    EXPECT_TRUE(t.engine.putBack().all.empty()) << "a done change is never counted";

    // Refusals damp the belief, never below its floor.
    for (int i = 0; i < 10; ++i) t.engine.refused(offer);
    // Ten refusals stop at the floor of 0.002 for calm.
    EXPECT_FLOAT_EQ(t.engine.belief.calm, 0.002f);

    // A deleted change and a switch back to its language reject it.
    t.engine.goneAgain(crossingOf("rkt", "갓", true));
    t.engine.turnedByHand(ko);
    // A deleted change followed by switching to the change's own language is not a rejection.
    EXPECT_FALSE(t.engine.deleted());
    const auto before = t.engine.putBack().all.size();
    t.engine.goneAgain(crossingOf("rkt", "갓", true));
    t.engine.turnedByHand(en);
    // Switching back to the typed language after the deletion rejects the change and adds one
    // entry.
    EXPECT_EQ(t.engine.putBack().all.size(), before + 1);

    // Without learning, refusals stay in the engine only.
    Typist quiet;
    quiet.engine.learns = false;
    quiet.engine.refused(offer);
    // Without learning, the refusal stays in putBack while the kept memory and the pairs stay
    // empty.
    EXPECT_EQ(quiet.engine.putBack().all.size(), 1u);
    EXPECT_TRUE(quiet.engine.memory.kept.all.empty());
    EXPECT_TRUE(quiet.engine.memory.pairs.empty());
    // Reactions to crossings the engine never made change nothing else.
    quiet.engine.stands(crossingOf("", "", true));
    quiet.engine.wasNoWord(crossingOf("x", "y", true));
    // Reactions to crossings with texts the engine never produced leave the run untouched.
    EXPECT_TRUE(quiet.engine.run.presses.empty());
}

TEST(CrossoverEngineReactions, TakingBackInsideAWordLeavesIt) {
    Typist t;
    t.type("dks");
    const auto v = t.engine.wholeWord(en);
    ASSERT_TRUE(v && v->first());
    t.engine.crossed(t.engine.change(*v->first(), en, false, false));
    auto crossing = crossingOf("dks", v->first()->text, true);
    // false for the second argument takes the change back while the word is still being typed.
    t.engine.tookBack(crossing, false, true);
    EXPECT_TRUE(t.engine.run.left);
    EXPECT_FALSE(t.engine.run.crossed);
    EXPECT_EQ(t.engine.run.text, "dks");
    // The run keeps the typed text and a tag for the pair; calm drops to exactly 0.15.
    EXPECT_EQ(t.engine.run.tookBack, std::optional<std::string>("en>ko"));
    EXPECT_FLOAT_EQ(t.engine.belief.calm, 0.15f);
}

TEST(CrossoverEngineReactions, AChangeReachesBackOverEarlierWrongWords) {
    Typist t;
    // No earlier words: the same change with or without reaching back.
    t.type("dkssud");
    const auto v = t.engine.wholeWord(en);
    ASSERT_TRUE(v && v->first());
    const auto alone = t.engine.change(*v->first(), en, true, false);
    const auto reaching = t.engine.change(*v->first(), en, true, true);
    // With no earlier words, reaching back gives the same typed text as not reaching back.
    EXPECT_EQ(alone.typed, reaching.typed);
    EXPECT_EQ(reaching.back, 0);

    // An earlier word without a verdict stops the walk.
    t.engine.earlier.push_back(CrossoverWord{CrossoverRun{}, " ", std::nullopt});
    // An earlier word without a verdict stops the walk at once.
    EXPECT_EQ(t.engine.change(*v->first(), en, true, true).back, 0);
    // An earlier word with a Korean reading good enough to go back is taken over.
    CrossoverVerdict older;
    CrossoverVerdict::Meant m;
    m.language = ko;
    m.text = "나";
    m.odds = 3;
    m.prior = 0;
    older.meant = {m};
    CrossoverRun empty;
    t.engine.earlier.push_back(CrossoverWord{empty, " ", older});
    const auto over = t.engine.change(*v->first(), en, true, true);
    // Only the newest earlier word is taken over, giving back 1, and its reading is joined to the
    // new one with the space that followed it.
    EXPECT_EQ(over.back, 1);
    EXPECT_EQ(over.meant, "나 안녕");
}

// ---- learning ----------------------------------------------------------------------------

// tjen reads 서두 on the Korean keys; once the keyboard corrects it to
// "then", the next English slip is weighed as after any English word.
TEST(CrossoverEngineLearning, AWordCorrectedInItsLanguageLeavesNoLeaningForTheNext) {
    for (const bool corrected : {false, true}) {
        SCOPED_TRACE(corrected);
        Typist t;
        t.dictionary["ko"].insert({"서두", "직"});
        t.end("tjen");
        // 서두 is known, so the Korean leaning after "tjen" is above 0.2.
        ASSERT_GT(t.engine.belief.wrong["ko"], 0.2f) << "서두 is a fair reading";
        // Reporting the English correction drops the Korean leaning altogether.
        if (corrected) t.engine.corrected("then", en);
        t.type("wlr");  // on the way to "worked"; 직 on the Korean keys
        CrossoverPolicy::Decision d;
        t.engine.weigh(en, [&](const CrossoverVerdict& v) { d = t.engine.decide(v, en); });
        if (corrected) {
            EXPECT_FALSE(t.engine.belief.wrong.contains("ko"));
            EXPECT_NE(d.kind, Kind::change);
        } else {
            // Without the correction the leaning carries over, and the prefix "wlr" is changed to
            // Korean.
            EXPECT_EQ(d.kind, Kind::change) << "the last word leaned Korean";
        }
    }
}

TEST(CrossoverEngineLearning, WhatMayBeLearnt) {
    const struct {
        std::string word;
        bool learnable;
    } cases[] = {{std::string(25, 'a'), false}, {"HELLO", false}, {"a1", false},   {"co-op", false},
                 {"a", false},                  {"don’t", true},  {"café", true}, {"я", true},
                 {"가", true},                  {"안녕", true},   {"", false}};
    // Too long, all capitals, digits, a hyphen, an empty word and a single ASCII letter are not
    // learnable; an apostrophe, accents, a single Cyrillic letter and a single Hangul syllable
    // are.
    for (const auto& c : cases) EXPECT_EQ(CrossoverEngine::learnable(c.word), c.learnable) << c.word;
}

// A verdict with no other-language chance: the word is certain.
CrossoverVerdict certain(const std::string& typed) {
    CrossoverVerdict v;
    v.typed = typed;
    v.whole = true;
    // Counts bytes, which equals letters for the ASCII words these tests pass.
    v.letters = static_cast<int>(typed.size());
    return v;
}

TEST(CrossoverEngineLearning, CertainWordsEnterTheMemoryOnlyWhenConfirmed) {
    Typist t;
    int saved = 0;
    t.engine.onLearnt = [&] { ++saved; };
    const auto standing = [&](const std::string& word, const std::optional<CrossoverVerdict>& verdict,
                              const KeyboardLanguage& on = en) {
        // The word is typed on its own language's keys before being reported as standing.
        t.type(word, on.code);
        t.engine.stood(verdict, " ", on, true);
        t.before += " ";
    };
    standing("apple", certain("apple"));
    EXPECT_TRUE(t.engine.kept());
    EXPECT_EQ(t.engine.times("apple", en), 0);
    standing("pear", certain("pear"));
    // A word goes into memory only when the next word stands, which confirms it.
    EXPECT_EQ(t.engine.times("apple", en), 1) << "the first is added when the second stands";
    EXPECT_EQ(t.engine.times("pear", en), 0);

    // An uncertain word followed by a certain word of another language is dropped.
    CrossoverVerdict unsure = certain("plum");
    CrossoverVerdict::Meant m;
    m.language = ko;
    m.odds = 0;
    // A Korean reading, even at odds 0, makes the word uncertain, so it waits in maybe().
    unsure.meant = {m};
    standing("plum", unsure);
    EXPECT_TRUE(t.engine.maybe());
    t.type("rk");
    t.engine.stood(certain("rk"), " ", ko, true);
    // The following Korean word is certain in another language, so plum is dropped, not learnt.
    EXPECT_EQ(t.engine.times("plum", en), 0);

    // Eight learning changes call onLearnt once.
    Typist many;
    int calls = 0;
    many.engine.onLearnt = [&] { ++calls; };
    for (const auto* word : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"}) {
        many.type(word);
        many.engine.stood(certain(word), " ", en, true);
        many.before += " ";
    }
    EXPECT_EQ(calls, 1);
    // At most four earlier words are kept, however many stand.
    EXPECT_LE(many.engine.earlier.size(), 4u);

    // In a search field, or keeping text as typed, nothing is learnt.
    Typist search;
    search.engine.field = CrossoverField::search;
    for (const auto* word : {"one", "two", "three"}) {
        search.type(word);
        search.engine.stood(certain(word), " ", en, true);
        search.before += " ";
    }
    // A search field keeps nothing, even after three certain words.
    EXPECT_EQ(search.engine.times("one", en), 0);
    EXPECT_EQ(search.engine.times("two", en), 0);
}

TEST(CrossoverEngineLearning, WrittenEvidenceNamesTheBestLanguage) {
    Typist t({"en", "ko", "ru"});
    // With no written evidence yet, no language is named, even with 0 as the argument.
    EXPECT_FALSE(t.engine.best(0));
    CrossoverVerdict v = certain("privet");
    v.here.known = -20;
    v.here.novel = -20;
    CrossoverVerdict::Same russian{{"ru"}, {}};
    russian.weight.known = -2;
    russian.weight.novel = -5;
    // Russian weighs far better than the English reading of the same text.
    v.same = {russian};
    for (int i = 0; i < 4; ++i) {
        t.type("privet");
        t.engine.stood(v, " ", en, true);
    }
    EXPECT_EQ(t.engine.best(5), std::optional<KeyboardLanguage>(KeyboardLanguage{"ru"}));
    // After four words, 5 names Russian while 100 names none.
    EXPECT_FALSE(t.engine.best(100));
    EXPECT_EQ(t.engine.assists([](const KeyboardLanguage&) { return false; }),
              std::optional<KeyboardLanguage>(KeyboardLanguage{"ru"}));
    t.engine.setKeys({keysOf("en"), keysOf("ko")});
    // Once Russian is no longer among the keys it is never named.
    EXPECT_FALSE(t.engine.best(5)) << "no longer among the keys";

    t.engine.forget(platform::Date{5});
    // forget records its date and empties putBack.
    EXPECT_EQ(t.engine.forgotten, std::optional<platform::Date>(platform::Date{5}));
    EXPECT_TRUE(t.engine.putBack().all.empty());
}

}  // namespace
}  // namespace velmoran
