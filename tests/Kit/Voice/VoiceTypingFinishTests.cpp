// The end of a dictation and its text: silence, the settling waits, rules,
// translation and clean-up with their patience, spacing at the caret, live
// typing, and the dictation kept when the keyboard closes.
#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "tests/Kit/Voice/VoiceTypingFixture.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::MainJob;
using Kind = VoiceReport::Kind;

// One call of `onSaid`. It holds the text heard, the text inserted after rules, the language, and
// the translation target when a translation was used.
struct Said {
    std::string heard;
    std::string inserted;
    VoiceLanguage language;
    std::optional<std::string> translatedTo;
};

// An answer that comes after `after`, or never.
MainJob<std::optional<std::string>> answerLater(std::optional<std::string> answer,
                                                std::optional<platform::Clock::Duration> after) {
    // Without a delay, the job sleeps a year of test time. No test advances that far, so it never
    // answers.
    if (!after) {
        co_await MainJob<>::pause(std::chrono::hours(24 * 365));
        co_return std::nullopt;
    }
    // The answer may itself be none. That stands for a translation or clean-up that gives nothing.
    co_await MainJob<>::pause(*after);
    co_return answer;
}

class VoiceTypingFinishTest : public testing::VoiceTypingFixture {
protected:
    // Every `onSaid` call is recorded in `said`. The high heartbeat limit keeps the app's missing
    // beats from ending any dictation in these tests.
    void SetUp() override {
        VoiceTypingFixture::SetUp();
        voice->onSaid = [this](const std::string& heard, const std::string& inserted, const VoiceLanguage& language,
                               const std::optional<std::string>& to) { said.push_back({heard, inserted, language, to}); };
        voice->missedPulses = 1000;
    }
    // Through the app: listening, with the app reporting `text`, then done.
    void dictate(const std::string& text) {
        startInApp();
        appSays(Kind::listening, text);
    }
    // Cleared by tests that run several cases, so each case sees only its own call.
    std::vector<Said> said;
};

// Two endings with no words are traced. One ended by silence, after 8 s because no words came,
// becomes the "nothing" need even when the final report holds only spaces. One ended by the user
// simply turns off. Neither counts an insertion or calls onSaid.
TEST_F(VoiceTypingFinishTest, NothingHeardTypesNothing) {
    voice->silence = 2s;
    startInApp();
    time.advance(8s);
    EXPECT_EQ(voice->phase(), Phase::finishing());
    appSays(Kind::final, "  ");
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::nothing))) << "ended by silence";

    startInApp();
    voice->done();
    appSays(Kind::final, "");
    EXPECT_EQ(voice->phase(), Phase::off()) << "ended by the user";
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(voice->insertions(), 0);
}

// The final text is trimmed. A space is added after a word before the caret, but not after an
// existing space, in an empty field, or after the CJK text in the last case.
TEST_F(VoiceTypingFinishTest, TheTextIsSpacedForTheCaret) {
    struct Case {
        const char* before;
        const char* typed;
    };
    const std::vector<Case> cases{{"Say", "Say hello"}, {"Say ", "Say hello"}, {"", "hello"}, {"東京", "東京hello"}};
    for (const auto& c : cases) {
        *field = StringTarget(c.before);
        dictate("  hello  ");
        voice->done();
        appSays(Kind::final, "  hello  ");
        EXPECT_EQ(field->text(), c.typed) << c.before;
    }
    EXPECT_EQ(voice->insertions(), 4);
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0].heard, "hello");
    EXPECT_EQ(said[0].inserted, "hello");
    EXPECT_EQ(said[0].language, VoiceLanguage::english());
}

// The rules get the final text and its language. Here they give "yes, please." for English, while
// `heard` keeps the unruled words.
TEST_F(VoiceTypingFinishTest, RulesApplyToTheFinalText) {
    voice->rules = [](const std::string& text, const VoiceLanguage& language) {
        return platform::replacedAll(text, " comma", ",") + (language == VoiceLanguage::english() ? "." : "");
    };
    dictate("yes comma please");
    voice->done();
    appSays(Kind::final, "yes comma please");
    EXPECT_EQ(field->text(), "yes, please.");
    EXPECT_EQ(said.at(0).heard, "yes comma please");
    EXPECT_EQ(said.at(0).inserted, "yes, please.");
}

// With writesAsHeard, each settled prefix that grows and still begins with what was typed is
// inserted live. Shorter or diverging settled text types nothing. The final text adds only what
// goes beyond the typed part, and a final that diverges adds nothing.
TEST_F(VoiceTypingFinishTest, SettledWordsAreTypedWhileListeningHere) {
    voice->writesAsHeard = true;
    listenHere();
    hears("Hello", false, "Hello");
    EXPECT_EQ(field->text(), "Hello");
    hears("Hello world", false, "Hello world");
    EXPECT_EQ(field->text(), "Hello world");
    EXPECT_EQ(voice->insertions(), 2);
    // "Hello" is shorter than the 11 characters already typed, and "Help" no longer begins with
    // them, so both are skipped.
    hears("Hello world again", false, "Hello");  // fewer settled characters: nothing
    hears("Help", false, "Help");                // no longer begins with what was typed: nothing
    EXPECT_EQ(field->text(), "Hello world");
    voice->done();
    hears("Hello world and more", true);
    EXPECT_EQ(field->text(), "Hello world and more");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].heard, "Hello world and more");
    EXPECT_EQ(said[0].inserted, "Hello world and more");

    // A final text that no longer begins with what was typed adds nothing.
    listenHere();
    hears("Hello", false, "Hello");
    voice->done();
    hears("Help", true);
    // The live "Hello" was spaced after the earlier text. The final "Help" diverges from it, so
    // nothing follows.
    EXPECT_EQ(field->text(), "Hello world and more Hello");
    EXPECT_EQ(said.back().heard, "Help");

    // Live typing waits when there is a clean-up.
    voice->clean = [](std::string) { return answerLater(std::nullopt, 0s); };
    listenHere();
    hears("Later", false, "Later");
    EXPECT_EQ(field->text(), "Hello world and more Hello");
}

// Translation runs before clean-up, and the clean-up gets the translated text. Each step is
// bounded by its own patience: here a clean-up at 7 s is used while one at 9 s is dropped at 8 s,
// and a translation at 11 s is used while one at 13 s is dropped at 12 s. Empty, blank or missing
// answers fall back to the words heard. A translation target is recorded only when a translation
// is typed.
TEST_F(VoiceTypingFinishTest, TranslationAndCleanUpRunInOrderWithinTheirPatience) {
    struct Case {
        const char* name;
        std::optional<std::string> translation;  // none: no translate
        std::optional<platform::Clock::Duration> translationTakes;
        std::optional<std::string> cleaned;      // none: no clean
        std::optional<platform::Clock::Duration> cleanTakes;
        platform::Clock::Duration waited;
        const char* typed;
        std::optional<std::string> to;
    };
    const std::vector<Case> cases{
        {"clean-up gives none", std::nullopt, {}, std::string(), 1s, 1s, "hello", std::nullopt},
        {"clean-up gives spaces", std::nullopt, {}, std::string("   "), 1s, 1s, "hello", std::nullopt},
        {"clean-up in time", std::nullopt, {}, std::string(" Hello! "), 7s, 7s, "Hello!", std::nullopt},
        {"clean-up too late", std::nullopt, {}, std::string("Late"), 9s, 8s, "hello", std::nullopt},
        {"Bonjour", std::string("Bonjour"), 1s, std::nullopt, {}, 1s, "Bonjour", std::string("fr")},
        {"translation too late", std::string("Bonjour"), 13s, std::nullopt, {}, 12s, "hello", std::nullopt},
        {"translation in time", std::string("Bonjour"), 11s, std::nullopt, {}, 11s, "Bonjour", std::string("fr")},
        {"no translation", std::string(""), 1s, std::nullopt, {}, 1s, "hello", std::nullopt},
        {"translated then cleaned", std::string("bonjour"), 1s, std::string("Bonjour !"), 1s, 2s, "Bonjour !",
         std::string("fr")},
        {"never answers", std::string("x"), std::nullopt, std::nullopt, {}, 12s, "hello", std::nullopt},
    };
    for (const auto& c : cases) {
        *field = StringTarget();
        said.clear();
        voice->setTranslateTo(std::string("fr"));
        voice->translate = nullptr;
        voice->clean = nullptr;
        std::vector<std::string> cleanedFrom;
        if (c.translation) {
            voice->translate = [c](std::string, VoiceLanguage) { return answerLater(c.translation, c.translationTakes); };
        }
        if (c.cleaned) {
            // An empty `cleaned` in a case stands for a clean-up that answers none.
            std::optional<std::string> answer = c.cleaned->empty() ? std::nullopt : c.cleaned;
            voice->clean = [answer, after = c.cleanTakes, &cleanedFrom](std::string text) {
                cleanedFrom.push_back(text);
                return answerLater(answer, after);
            };
        }
        dictate("hello");
        voice->done();
        appSays(Kind::final, "hello");
        ASSERT_EQ(voice->phase(), Phase::cleaning()) << c.name;
        EXPECT_EQ(voice->isTranslating(), c.translation.has_value()) << c.name;
        // The clock steps in 100 ms pieces up to 1 ms before the expected end, so no wait is
        // skipped over in one jump.
        time.advanceBy(c.waited - 1ms, 100ms);
        EXPECT_EQ(voice->phase(), Phase::cleaning()) << c.name;
        time.advance(1ms);
        EXPECT_EQ(voice->phase(), Phase::off()) << c.name;
        EXPECT_EQ(field->text(), c.typed) << c.name;
        ASSERT_EQ(said.size(), 1u) << c.name;
        EXPECT_EQ(said[0].translatedTo, c.to) << c.name;
        EXPECT_FALSE(voice->isTranslating());
        // A further 10 s shows that answers arriving after the patience ran out are not typed
        // again.
        time.advance(10s);
        EXPECT_EQ(field->text(), c.typed) << c.name << ": typed once";
        if (c.name == std::string("translated then cleaned")) {
            EXPECT_EQ(cleanedFrom, std::vector<std::string>{"bonjour"});
        }
    }
}

// A second done during the 5 s translation types the ruled text at once, with no translation. When
// the translation answers later, it neither changes the field nor calls onSaid again.
TEST_F(VoiceTypingFinishTest, DoneWhileCleaningTypesTheRuledTextAtOnce) {
    voice->rules = [](const std::string& text, const VoiceLanguage&) { return text + "."; };
    voice->setTranslateTo(std::string("fr"));
    voice->translate = [](std::string, VoiceLanguage) { return answerLater(std::string("Bonjour"), 5s); };
    dictate("hello");
    voice->done();
    appSays(Kind::final, "hello");
    ASSERT_EQ(voice->phase(), Phase::cleaning());
    voice->done();
    EXPECT_EQ(field->text(), "hello.");
    EXPECT_EQ(said.at(0).translatedTo, std::nullopt);
    time.advance(6s);
    EXPECT_EQ(field->text(), "hello.");
    EXPECT_EQ(said.size(), 1u);
}

// Switching translation off applies only to the running dictation. The next begin turns it back
// on.
TEST_F(VoiceTypingFinishTest, TheTranslationToggleIsResetByEveryBegin) {
    voice->translate = [](std::string, VoiceLanguage) { return answerLater(std::string("Hola"), 0s); };
    dictate("hello");
    voice->setTranslating(false);
    voice->done();
    appSays(Kind::final, "hello");
    EXPECT_EQ(field->text(), "hello") << "translation switched off for this dictation";
    dictate("again");
    EXPECT_TRUE(voice->translating());
}

// After done, a missing final report is asked for once by re-posting at 1500 ms, without rewriting
// the done command. After another 1500 ms the dictation is cancelled, and the last listening text
// "so far" is typed.
TEST_F(VoiceTypingFinishTest, TheAppsMissingFinalReportIsAskedForThenGivenUp) {
    dictate("so far");
    voice->done();
    auto command = channel.command(time.now());
    EXPECT_EQ(command->kind, VoiceCommand::Kind::done);
    const auto knocks = posts(VoiceChannel::commandNotification);
    time.advance(1499ms);
    EXPECT_EQ(posts(VoiceChannel::commandNotification), knocks);
    time.advance(1ms);
    EXPECT_EQ(posts(VoiceChannel::commandNotification), knocks + 1);
    EXPECT_EQ(channel.command(time.now())->kind, VoiceCommand::Kind::done) << "not written again";
    time.advance(1500ms);
    EXPECT_EQ(channel.command(time.now())->kind, VoiceCommand::Kind::cancel);
    EXPECT_EQ(field->text(), "so far");
    EXPECT_EQ(voice->phase(), Phase::off());
}

// Settling after done inside the keyboard takes 10 s when streaming words. When collecting audio
// it grows with the time listened: 30 s gives 25 s and 200 s gives 90 s.
TEST_F(VoiceTypingFinishTest, SettlingWaitsInsideTheKeyboard) {
    struct Case {
        const char* name;
        bool collecting;
        platform::Clock::Duration listened;
        platform::Clock::Duration settles;
    };
    const std::vector<Case> cases{
        {"streaming", false, 1s, 10s}, {"collecting 30 s", true, 30s, 25s}, {"collecting 200 s", true, 200s, 90s}};
    for (const auto& c : cases) {
        withHere();
        voice->setLook(c.collecting ? VoiceLook::wave : VoiceLook::words);
        const auto passes = recogniser->passes();
        voice->tap();
        time.until([&] { return voice->isListening(); });
        if (!c.collecting) {
            // The words look starts a recogniser pass. The test waits for it and aims `hears` at
            // that pass.
            time.until([&] { return recogniser->passes() == passes + 1; });
            pass = passes;
            hears("words");
        }
        time.advance(c.listened);
        voice->done();
        time.advance(c.settles - 1ms);
        EXPECT_EQ(voice->phase(), Phase::finishing()) << c.name;
        time.advance(1ms);
        EXPECT_NE(voice->phase(), Phase::finishing()) << c.name;
        voice->cancel();
        // The listener is dropped so the next case's withHere builds a new one.
        here.reset();
    }
}

// With no words heard, settling does not end at `hereSettling` (4 s). It waits 10 s in all before
// ending in the "nothing" need.
TEST_F(VoiceTypingFinishTest, ADictationHereWithNoWordsWaitsForItsFirstWords) {
    voice->hereSettling = 4s;
    listenHere();
    voice->done();
    time.advance(4s);
    EXPECT_EQ(voice->phase(), Phase::finishing());
    time.advance(6s - 1ms);
    EXPECT_EQ(voice->phase(), Phase::finishing());
    time.advance(1ms);
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::nothing)));
}

// While collecting audio, silence is judged by loudness on half-second ticks. With no voice, 2 s
// ends after 8 s and 12 s ends after 12 s. Voice heard at 5 s with 2 s of silence ends after 7 s.
TEST_F(VoiceTypingFinishTest, TheSilenceWatchListensToLoudnessWhileCollecting) {
    struct Case {
        std::chrono::seconds silence;
        std::optional<std::chrono::seconds> voiceAt;
        std::chrono::milliseconds endsAt;  // after listening began, on the half-second ticks
    };
    const std::vector<Case> cases{{2s, std::nullopt, 8000ms}, {2s, 5s, 7000ms}, {12s, std::nullopt, 12000ms}};
    withHere();
    voice->setLook(VoiceLook::wave);
    for (const auto& c : cases) {
        voice->silence = c.silence;
        // Every captured piece is the same tone. A push is what makes the loudness watch record
        // voice, and the loop waits for that before stepping on.
        capture->setPiece([] { return VoiceAudio::tone(0.01, 0.5f); });
        voice->tap();
        time.until([&] { return voice->isListening(); });
        time.briefly();
        platform::Clock::Duration at{0};
        // The 20 s cap stops the loop if the watch never ends the listening.
        while (voice->isListening() && at < 20s) {
            if (c.voiceAt && at == *c.voiceAt) {
                capture->push();
                time.until([&] { return voice->loudness().voiceAt().has_value(); });
            }
            time.advance(500ms);
            at += 500ms;
        }
        EXPECT_EQ(at, c.endsAt) << c.silence.count();
        EXPECT_EQ(voice->phase(), Phase::finishing());
        voice->cancel();
    }
}

// With no field to type into, the insertion is still counted and onSaid still runs.
TEST_F(VoiceTypingFinishTest, WithoutAFieldTheDictationIsStillCountedAndSaid) {
    field.reset();
    dictate("into nothing");
    voice->done();
    appSays(Kind::final, "into nothing");
    EXPECT_EQ(voice->insertions(), 1);
    EXPECT_EQ(said.size(), 1u);
}

// The controller is released in the middle of its settling and clean-up waits. None of them types
// or calls onSaid afterwards. make() gives the fixture a controller again.
TEST_F(VoiceTypingFinishTest, ReleasedWhileEveryWaitRunsNothingHappens) {
    voice->silence = 2s;
    voice->clean = [](std::string) { return answerLater(std::string("x"), 5s); };
    dictate("words");
    voice->done();
    time.advance(1s);
    voice.reset();
    time.advance(30s);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(field->text(), "");
    make();
}

// ---- kept dictation -----------------------------------------------------------------

class VoiceKeptTest : public VoiceTypingFinishTest {
protected:
    // The hooks read the test's `fieldId` and `before` each time they are called, so tests can
    // change the field between steps.
    void SetUp() override {
        VoiceTypingFinishTest::SetUp();
        voice->field = [this] { return fieldId; };
        voice->before = [this] { return before; };
    }
    // Listening through the app with words heard, then the keyboard goes.
    void cutOff(const std::string& text) {
        dictate(text);
        voice->disappeared();
        ASSERT_EQ(voice->phase(), Phase::off());
    }
    std::optional<std::string> fieldId = std::string("FIELD-1");
    std::optional<std::string> before = std::string("Dear Sam, ");
};

// A kept dictation is offered, stopped with the "left" problem, only within 60 s. At 59 s its text
// comes back and done types it. At exactly 60 s nothing is offered and the kept dictation is
// dropped.
TEST_F(VoiceKeptTest, ADictationCutOffIsOfferedAgainInTheSameFieldWithinAMinute) {
    cutOff("see you");
    time.advance(59s);
    voice->appeared();
    EXPECT_EQ(voice->phase(), Phase::stopped(P::left));
    EXPECT_EQ(voice->text(), "see you");
    voice->done();
    EXPECT_EQ(field->text(), "see you");

    cutOff("too late");
    time.advance(60s);
    voice->appeared();
    EXPECT_EQ(voice->phase(), Phase::off());
    EXPECT_FALSE(voice->keeper->kept);
}

// A kept dictation matches its field by identifier, or by the end of the text before the caret. A
// different field with other text drops it. When too little is known to judge, it is kept but not
// offered.
TEST_F(VoiceKeptTest, TheFieldIsKnownByItsIdentifierOrTheTextBeforeTheCaret) {
    struct Case {
        const char* name;
        std::optional<std::string> fieldNow;
        std::optional<std::string> beforeNow;
        bool offered;
        bool stays;
    };
    // The kept text before the caret is cut to 200 characters, as the long-text test shows. The
    // extra "more before " at the front still leaves the end of this text matching.
    const std::string longBefore = std::string(300, 'x') + "Dear Sam, ";
    const std::vector<Case> cases{
        {"same identifier", std::string("FIELD-1"), std::string("other"), true, false},
        {"no identifier, same text", std::nullopt, "more before " + longBefore, true, false},
        {"other identifier, same text", std::string("FIELD-2"), "more before " + longBefore, true, false},
        {"another field", std::string("FIELD-2"), std::string("Hello"), false, false},
        {"nothing known", std::nullopt, std::nullopt, false, true},
        {"identifier, no text", std::string("FIELD-2"), std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        fieldId = "FIELD-1";
        before = longBefore;
        cutOff("words");
        fieldId = c.fieldNow;
        before = c.beforeNow;
        voice->fieldChanged();
        EXPECT_EQ(voice->phase().is(Phase::Kind::stopped), c.offered) << c.name;
        EXPECT_EQ(voice->keeper->kept.has_value(), c.stays) << c.name;
        voice->cancel();
    }

    // Kept at the start of an empty field, with an identifier and no text now.
    fieldId = std::nullopt;
    before = std::nullopt;
    cutOff("start");
    fieldId = "FIELD-9";
    voice->fieldChanged();
    EXPECT_EQ(voice->text(), "start") << "an empty text is compared";
}

// Leaving keeps a dictation only if one is running with words. Leaving while off leaves the
// earlier kept one. Leaving while starting, or while listening with no words, drops it.
TEST_F(VoiceKeptTest, GoingAwayKeepsOnlyWordsOfARunningDictation) {
    cutOff("kept");
    voice->disappeared();  // off: the earlier one stays
    EXPECT_TRUE(voice->keeper->kept);

    startInApp(false);
    voice->disappeared();  // starting: nothing to keep, the earlier one goes
    EXPECT_FALSE(voice->keeper->kept);

    dictate("");
    voice->disappeared();
    EXPECT_FALSE(voice->keeper->kept) << "no words";
}

TEST_F(VoiceKeptTest, AfterAnOfferDoneTypesOnlyWhatGoesBeyondWhatWasTyped) {
    // The kept dictation holds the words "Hello world" with "Hello" already typed, in this field,
    // kept just now.
    voice->keeper->kept = VoiceTyping::Kept{"Hello world", "Hello", fieldId, "", time.clock->now()};
    *field = StringTarget("Hello");
    voice->appeared();
    ASSERT_EQ(voice->phase(), Phase::stopped(P::left));
    voice->done();
    // Only " world" is inserted after the typed "Hello". onSaid still reports the whole text
    // heard.
    EXPECT_EQ(field->text(), "Hello world");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].heard, "Hello world");
}

// 10,000 heard characters are typed in full, while the 100,000 characters before the caret are
// kept as their last 200.
TEST_F(VoiceKeptTest, ALongKeptDictationAndALongTextBeforeTheCaret) {
    const std::string text(10'000, 'a');
    before = std::string(100'000, 'b');
    cutOff(text);
    ASSERT_TRUE(voice->keeper->kept);
    EXPECT_EQ(voice->keeper->kept->before.size(), 200u);
    voice->appeared();
    voice->done();
    EXPECT_EQ(field->text(), text);
}

// VoiceKeeper::shared() returns the same keeper every time. What one controller keeps is therefore
// offered to a new controller made afterwards, once its field hook is set.
TEST_F(VoiceKeptTest, TheSharedKeeperServesEveryController) {
    EXPECT_EQ(VoiceKeeper::shared(), VoiceKeeper::shared());
    voice->keeper = VoiceKeeper::shared();
    cutOff("across");
    make();
    voice->keeper = VoiceKeeper::shared();
    voice->field = [this] { return fieldId; };
    voice->appeared();
    EXPECT_EQ(voice->text(), "across");
    voice->cancel();
}

}  // namespace
}  // namespace velmoran
