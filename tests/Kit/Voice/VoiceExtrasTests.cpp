// Voice translation and the dictation follow-up: the translation setting,
// translating a dictated text by device and engine, and what follow()
// installs in voice typing, through to the voice history file.
#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"

#include <fstream>

#include "Platform/Simulation/ScriptedTranslator.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Records/HistoryLog.hpp"
#include "VelmoranKit/Records/RunRecord.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Voice/VoiceExtras.hpp"
#include "tests/Kit/Voice/VoiceTypingFixture.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using Kind = VoiceReport::Kind;

// An engine whose runs play the events the test gives them.
class HandEngine : public SkillEngine {
public:
    // The events each run yields, in order, before its stream ends.
    std::vector<RunEvent> events;
    // When set, the run's stream fails with this exception after the events; when null it finishes
    // normally.
    std::exception_ptr endsWith;
    // Every request passed to run, kept so tests can check what a translation asked the engine
    // for.
    std::vector<RunRequest> requests;

    EngineAvailability availability() const override { return EngineAvailability::available(); }
    // All events are yielded and the stream is finished or failed before it is returned, so each
    // run plays the whole script at once.
    platform::Stream<RunEvent> run(const RunRequest& request) override {
        requests.push_back(request);
        auto [stream, continuation] = platform::makeStream<RunEvent>();
        for (const auto& event : events) continuation.yield(event);
        if (endsWith) {
            continuation.fail(endsWith);
        } else {
            continuation.finish();
        }
        return std::move(stream);
    }
};

// The outer optional marks that the job has completed; the inner one is the translation, or
// nullopt when there is none. translate() waits on the outer one.
platform::MainTask awaitTranslation(std::shared_ptr<RunController> run, std::string text, std::string from,
                                    std::string to, std::optional<std::optional<std::string>>* out) {
    auto job = VoiceExtras::translated(*run, std::move(text), std::move(from), std::move(to));
    *out = co_await job;
}

class VoiceExtrasTest : public testing::VoiceTypingFixture {
protected:
    // The scripted translator is made the current device translator, and the run's languages are
    // the ones the engine request is expected to carry.
    void SetUp() override {
        VoiceTypingFixture::SetUp();
        platform::Translator::setCurrent(translator);
        run->setLanguages({"en", "ko"});
    }
    void TearDown() override {
        // The current translator is cleared before the base teardown so no later test sees this
        // one.
        platform::Translator::setCurrent(nullptr);
        VoiceTypingFixture::TearDown();
    }
    // The task is held in a local until the queue has been served far enough for the coroutine to
    // write out; if it never does, until() fails the test and nullopt is returned.
    std::optional<std::string> translate(const std::string& text, const std::string& from, const std::string& to) {
        std::optional<std::optional<std::string>> out;
        auto task = awaitTranslation(run, text, from, to, &out);
        time.until([&] { return out.has_value(); });
        return out.value_or(std::nullopt);
    }

    KeyboardSettings settings{platform::Defaults::suite("group.app.velmoran")};
    std::shared_ptr<platform::ScriptedTranslator> translator = std::make_shared<platform::ScriptedTranslator>();
    std::shared_ptr<HandEngine> engine = std::make_shared<HandEngine>();
    std::shared_ptr<RunController> run = RunController::make(engine, nullptr, nullptr);
};

// A stored setting is read only when it is JSON with a boolean "on" and a "to"; "from" is
// optional. Anything else, including a missing key, reads as the default: off, into "es".
TEST_F(VoiceExtrasTest, TheTranslationSettingReadsItsDefaultUnlessWhole) {
    const VoiceTranslation standard;
    EXPECT_EQ(VoiceExtras::voiceTranslation(settings), standard);
    EXPECT_FALSE(standard.on);
    EXPECT_EQ(standard.to, "es");
    struct Case {
        const char* stored;
        VoiceTranslation read;
    };
    const std::vector<Case> cases{
        {R"({"on":true,"to":"fr"})", {true, std::nullopt, "fr"}},
        {R"({"on":true,"from":"en-GB","to":"ko"})", {true, "en-GB", "ko"}},
        {R"({"on":true})", standard},
        {R"({"to":"fr"})", standard},
        {R"({"on":"yes","to":"fr"})", standard},
        {"not json", standard},
    };
    for (const auto& c : cases) {
        settings.defaults()->set("voiceTranslation", platform::DefaultsValue::Data{c.stored});
        EXPECT_EQ(VoiceExtras::voiceTranslation(settings), c.read) << c.stored;
    }
    // A plain string, not data, also falls back to the default.
    settings.defaults()->set("voiceTranslation", "a string");
    EXPECT_EQ(VoiceExtras::voiceTranslation(settings), standard);

    // With no source language, the stored JSON leaves out "from" rather than writing a null.
    VoiceExtras::setVoiceTranslation(settings, {true, std::nullopt, "de"});
    auto stored = nlohmann::json::parse(settings.defaults()->data("voiceTranslation")->bytes);
    EXPECT_FALSE(stored.contains("from"));
    EXPECT_EQ(VoiceExtras::voiceTranslation(settings), (VoiceTranslation{true, std::nullopt, "de"}));

    // Unknown codes, with or without a region, come back unchanged as their own name.
    EXPECT_EQ(VoiceTranslation::languages().size(), 20u);
    EXPECT_EQ(VoiceTranslation::languages().front(), "ar");
    EXPECT_EQ(VoiceTranslation::languages().back(), "zh-Hant");
    EXPECT_EQ(VoiceTranslation::englishName("zh-Hans"), VoiceTranslation::englishName("zh"));
    EXPECT_EQ(VoiceTranslation::englishName("fr"), "French");
    EXPECT_EQ(VoiceTranslation::englishName("qq"), "qq");
    EXPECT_EQ(VoiceTranslation::name("qq-ZZ"), "qq-ZZ");
}

// Languages count as the same when only region differs (en-US, en) or only script (zh-Hans,
// zh-Hant): neither the translator nor the engine is asked.
TEST_F(VoiceExtrasTest, NothingIsTranslatedIntoItsOwnLanguage) {
    EXPECT_EQ(translate("colour", "en-US", "en"), "colour");
    EXPECT_EQ(translate("你好", "zh-Hans", "zh-Hant"), "你好");
    EXPECT_TRUE(translator->asked().empty());
    EXPECT_TRUE(engine->requests.empty());

    // A real language change reaches the translator with the source text unchanged.
    translator->install("zh-Hans", "en", {{"你好", "Hello"}});
    EXPECT_EQ(translate("你好", "zh-Hans", "en"), "Hello") << "the source keeps its script";
    EXPECT_EQ(translator->asked(), std::vector<std::string>{"你好"});
}

// Nothing is installed for en into fr, so the device translator cannot help and the request goes
// to the engine.
TEST_F(VoiceExtrasTest, TheEngineTranslatesWhatTheDeviceCannot) {
    engine->events = {RunEvent::step("read", "Reading", RunStep::State::done), RunEvent::result("Bonjour"),
                      RunEvent::result("later")};
    // Only the first result is taken; the step event and the later result are ignored.
    EXPECT_EQ(translate("Hello", "en-US", "fr"), "Bonjour");
    ASSERT_EQ(engine->requests.size(), 1u);
    const auto& request = engine->requests[0];
    EXPECT_EQ(request.skill.id, "voice-translate");
    EXPECT_EQ(request.skill.name, "Translate");
    // The instructions name the target by its English name, not its code.
    EXPECT_EQ(request.skill.instructions, "Translate into French.");
    EXPECT_EQ(request.skill.color, SkillColor::blue);
    EXPECT_EQ(request.text, "Hello");
    EXPECT_EQ(request.languages, (std::vector<std::string>{"en", "ko"}));

    // A run that fails, and a run that ends without any result, both give nullopt.
    engine->events = {RunEvent::step("read", "Reading", RunStep::State::done)};
    engine->endsWith = std::make_exception_ptr(std::runtime_error("broke"));
    EXPECT_EQ(translate("Hello", "en-US", "fr"), std::nullopt);
    engine->endsWith = nullptr;
    EXPECT_EQ(translate("Hello", "en-US", "fr"), std::nullopt) << "no result";
    // Translation runs do not move the controller out of idle.
    EXPECT_EQ(run->phase(), RunController::Phase::idle()) << "not shown as a run";
}

// With every dictation rule off and history off, follow() removes what was set before: rules,
// translation and the said hook.
TEST_F(VoiceExtrasTest, FollowInstallsOnlyWhatTheSettingsAsk) {
    settings.setDictationRules(DictationRules{false, false, false, false, DictationRules::DateStyle::asSaid, {}});
    voice->rules = [](const std::string& text, const VoiceLanguage&) { return text; };
    voice->setTranslateTo(std::string("xx"));
    voice->onSaid = [](auto&&...) {};
    auto history = HistoryLog<VoiceRecord>::voice(home.path());
    voice->follow(settings, run, history, [] { return true; });
    EXPECT_FALSE(voice->rules);
    EXPECT_FALSE(voice->translate);
    EXPECT_EQ(voice->translateTo(), std::nullopt);
    EXPECT_FALSE(voice->onSaid) << "voice history is off";

    // History on but no log given still leaves the said hook unset.
    settings.setVoiceHistory(ClipRetention::week);
    VoiceExtras::setVoiceTranslation(settings, {true, std::nullopt, "fr"});
    voice->follow(settings, run, nullptr, [] { return true; });
    EXPECT_FALSE(voice->onSaid) << "no log";
    EXPECT_EQ(voice->translateTo(), "fr");
    EXPECT_TRUE(voice->translate);

    // The translation's source language replaces the listening language only while translation is
    // on and a source is set.
    EXPECT_EQ(VoiceTyping::listening(VoiceLanguage::korean(), settings), VoiceLanguage::korean());
    VoiceExtras::setVoiceTranslation(settings, {true, std::string("en-GB"), "fr"});
    EXPECT_EQ(VoiceTyping::listening(VoiceLanguage::korean(), settings), VoiceLanguage("en-GB"));
    VoiceExtras::setVoiceTranslation(settings, {false, std::string("en-GB"), "fr"});
    EXPECT_EQ(VoiceTyping::listening(VoiceLanguage::korean(), settings), VoiceLanguage::korean());
}

TEST_F(VoiceExtrasTest, ADictationIsRuledTranslatedTypedAndKept) {
    DictationRules rules;
    // The word rule turns the heard "velmo ran" into "Velmoran" before translation, so the
    // installed translation matches only after the rules have run.
    rules.words = {DictationRules::Word("6F1C3C51-8F27-4F7C-9B0B-2B5D2B0B9E11", "velmo ran", "Velmoran")};
    settings.setDictationRules(rules);
    VoiceExtras::setVoiceTranslation(settings, {true, std::nullopt, "fr"});
    settings.setVoiceHistory(ClipRetention::week);
    translator->install("en", "fr", {{"I like Velmoran", "J'aime Velmoran"}});
    auto history = HistoryLog<VoiceRecord>::voice(home.path());
    bool recordable = true;
    voice->follow(settings, run, history, [&] { return recordable; });
    voice->missedPulses = 1000;

    // The app reports partial text, dictation is ended, then the final text arrives; the test
    // waits until voice typing has switched off.
    startInApp();
    appSays(Kind::listening, "I like velmo ran");
    voice->done();
    appSays(Kind::final, "I like velmo ran");
    time.until([&] { return voice->phase() == Phase::off(); });
    EXPECT_EQ(field->text(), "J'aime Velmoran");

    std::vector<VoiceRecord> kept;
    // The record is written to the log asynchronously, so the test serves the queue until it
    // appears.
    time.until([&] {
        kept = history->load(Date::now(), ClipRetention::week);
        return !kept.empty();
    });
    ASSERT_EQ(kept.size(), 1u);
    // The record keeps the text as heard, before rules, and the text as inserted, after rules and
    // translation.
    EXPECT_EQ(kept[0].heard, "I like velmo ran");
    EXPECT_EQ(kept[0].inserted, "J'aime Velmoran");
    EXPECT_EQ(kept[0].language, "en-US");
    EXPECT_EQ(kept[0].translatedTo, "fr");
    EXPECT_EQ(history->url().filename(), "voice-history.jsonl");

    // A long dictation is kept cut to 4000 characters; one not recordable is not kept.
    VoiceExtras::setVoiceTranslation(settings, {false, std::nullopt, "fr"});
    // Following again with translation off installs a said hook that the test calls directly.
    voice->follow(settings, run, history, [&] { return recordable; });
    const std::string longText(5000, 'a');
    voice->onSaid(longText, longText, VoiceLanguage::english(), std::nullopt);
    time.until([&] { return history->load(Date::now(), ClipRetention::week).size() == 2; });
    // The heard text of the long dictation is stored cut to 4000 characters.
    EXPECT_EQ(history->load(Date::now(), ClipRetention::week).front().heard.size(), 4000u);
    // Neither the call made while not recordable nor the one made after history is turned off adds
    // a record.
    recordable = false;
    voice->onSaid("not me", "not me", VoiceLanguage::english(), std::nullopt);
    settings.setVoiceHistory(ClipRetention::off);
    recordable = true;
    voice->onSaid("history off", "history off", VoiceLanguage::english(), std::nullopt);
    // Serving the queue briefly gives any late writes a chance before the count is checked to be
    // still two.
    time.briefly();
    EXPECT_EQ(history->load(Date::now(), ClipRetention::week).size(), 2u);
}

}  // namespace
}  // namespace velmoran
