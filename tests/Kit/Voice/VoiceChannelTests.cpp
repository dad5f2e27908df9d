// The voice records and the voice channel between the keyboard and its app.
#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using P = VoiceProblem::Case;

// ---- records ---------------------------------------------------------------

TEST(VoiceRecords, ReportsAndStatusesDecodeOnlyWhenWhole) {
    // A report without a problem encodes with no "problem" key at all, and decodes back equal to
    // the original.
    const VoiceReport quiet{"ID", VoiceReport::Kind::listening, "hello", std::nullopt, Date{10.5}};
    const auto text = quiet.encoded();
    ASSERT_TRUE(text);
    EXPECT_FALSE(nlohmann::json::parse(*text).contains("problem"));
    EXPECT_EQ(VoiceReport::decoded(*text), quiet);
    const VoiceReport failed{"ID", VoiceReport::Kind::failed, "", P::asleep, Date{1}};
    EXPECT_EQ(VoiceReport::decoded(*failed.encoded()), failed);

    struct Case {
        const char* json;
        bool decodes;
    };
    // Decoding needs id as a string, kind as a known lower-case word, text, and a numeric at. A
    // null problem and unknown keys are accepted; an unknown problem value rejects the whole
    // report, and so does 1e300 being accepted as a date show no range limit on at.
    const std::vector<Case> reports{
        {R"({"id":"a","kind":"final","text":"","at":3})", true},
        {R"({"id":"a","kind":"final","text":"","at":3,"problem":null,"extra":1})", true},
        {R"({"id":"a","kind":"final","text":"","at":3,"problem":"sleepy"})", false},
        {R"({"id":"a","kind":"Final","text":"","at":3})", false},
        {R"({"id":"a","kind":"final","at":3})", false},
        {R"({"id":"a","kind":"final","text":"","at":"3"})", false},
        {R"({"id":7,"kind":"final","text":"","at":3})", false},
        {R"(["id"])", false},
        {"not json", false},
        {R"({"id":"a","kind":"final","text":"","at":1e300})", true},
    };
    for (const auto& c : reports) EXPECT_EQ(VoiceReport::decoded(c.json).has_value(), c.decodes) << c.json;

    struct StatusCase {
        const char* json;
        std::optional<VoiceStatus> status;
    };
    // A status is an object with exactly one known case key whose payload is an object. ready
    // needs its until. off may carry a problem under "_0".
    const std::vector<StatusCase> statuses{
        {R"({"never":{}})", VoiceStatus::never()},
        {R"({"ready":{"until":12.25}})", VoiceStatus::ready(Date{12.25})},
        {R"({"off":{}})", VoiceStatus::off()},
        {R"({"off":{"_0":"asleep"}})", VoiceStatus::off(P::asleep)},
        {R"({})", std::nullopt},
        {R"({"never":{},"off":{}})", std::nullopt},
        {R"({"ready":{}})", std::nullopt},
        {R"({"off":"asleep"})", std::nullopt},
        {R"({"sometimes":{}})", std::nullopt},
    };
    for (const auto& c : statuses) EXPECT_EQ(VoiceStatus::decoded(c.json), c.status) << c.json;
    for (const auto& status : {VoiceStatus::never(), VoiceStatus::ready(Date{3}), VoiceStatus::off(P::tooLong)})
        EXPECT_EQ(VoiceStatus::decoded(*status.encoded()), status);
    // An off status without a problem encodes to an empty payload object.
    EXPECT_EQ(*VoiceStatus::off().encoded(), R"({"off":{}})");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN date cannot be encoded, so encoded() gives no text.
    EXPECT_FALSE((VoiceCommand{VoiceCommand::Kind::start, "x", VoiceLanguage::english(), Date{nan}}.encoded()));
    const VoiceAsk ask(VoiceLanguage::korean(), VoiceRoute::keyboard, Date{4});
    EXPECT_EQ(VoiceAsk::decoded(*ask.encoded()), ask);
}

TEST(VoiceRecords, LanguagesOfKeyboardsAndTheirNames) {
    struct Case {
        const char* code;
        const char* voice;
    };
    // A keyboard's language maps to a voice language with a region, and a code that already has a
    // region keeps it.
    const std::vector<Case> cases{{"en", "en-US"}, {"ko", "ko-KR"}, {"pt-PT", "pt-PT"}, {"sr", "sr-RS"}};
    for (const auto& c : cases) EXPECT_EQ(VoiceLanguage(KeyboardLanguage{c.code}).rawValue, c.voice) << c.code;
    EXPECT_EQ(VoiceLanguage(KeyboardLanguage{"und"}).rawValue, "en-US") << "ICU's likeliest for no language";
    // For a code it cannot read, the voice language is the code's base before the dash.
    EXPECT_EQ(VoiceLanguage(KeyboardLanguage{"!!-x"}).rawValue, "!!") << "unreadable: the code's base";

    // typed keeps the languages it knows, in their given order, and drops the rest.
    EXPECT_EQ(VoiceLanguage::typed({"en", "zz-unknown", "ko"}),
              (std::vector<VoiceLanguage>{VoiceLanguage::english(), VoiceLanguage::korean()}));
    EXPECT_TRUE(VoiceLanguage::typed({}).empty());

    EXPECT_EQ(VoiceLanguage("en-US").name(), "English");
    // A language with no known name is named by its raw code.
    EXPECT_EQ(VoiceLanguage("qq-QQ").name(), "qq-QQ");
}

TEST(VoiceRecords, JoiningSpacesByScript) {
    struct Case {
        const char* text;
        const char* before;
        const char* joined;
    };
    // joining gives the text to insert after before. "  hello  " after "word" trims to "hello" and
    // takes one leading space, giving " hello". After text ending in a space or newline, or after
    // empty text, no space is added. All-white text gives nothing. Kana, kanji and Thai on either
    // side join without a space, while Hangul and fullwidth digits take one.
    const std::vector<Case> joining{
        {"  hello  ", "word", " hello"},
        {" hello", "word ", "hello"},
        {"hello", "line\n", "hello"},
        {"hello", "", "hello"},
        {"   ", "word", ""},
        {"東京", "word", "東京"},
        {"word", "東京", "word"},
        {"ひらがな", "a", "ひらがな"},
        {"ภาษา", "a", "ภาษา"},
        {"안녕", "하세요", " 안녕"},
        {"１２", "a", " １２"},
    };
    for (const auto& c : joining) EXPECT_EQ(VoiceText::joining(c.text, c.before), c.joined) << c.text;
    // join keeps the right side as it is when the left is empty, and adds nothing when the right
    // is empty.
    EXPECT_EQ(VoiceText::join("", "  padded "), "  padded ");
    EXPECT_EQ(VoiceText::join("one", "two"), "one two");
    EXPECT_EQ(VoiceText::join("one", ""), "one");
    EXPECT_FALSE(VoiceText::unspaced(""));
    EXPECT_TRUE(VoiceText::unspaced("\U00020000"));
}

// ---- the channel -----------------------------------------------------------

class VoiceChannelTest : public ::testing::Test {
protected:
    // Dates in the channel read the fixture's now, so a test can set ages exactly. TearDown
    // restores the default provider.
    void SetUp() override { Date::setNowProvider([this] { return now; }); }
    void TearDown() override { Date::setNowProvider({}); }
    testing::TempHome home;
    Date now{1000};
    std::vector<std::string> posted;
    // The channel's post hook records each notification name, so tests can count what was posted.
    VoiceChannel channel{platform::Defaults::suite("group.app.velmoran"),
                         [this](std::string_view name) { posted.emplace_back(name); }};
    // Gives the channel's own defaults, so tests can plant or inspect raw keys.
    platform::Defaults& store() { return *channel.defaults(); }
};

TEST_F(VoiceChannelTest, CommandsAsksAndWishesAge) {
    const auto at = [&](double ago) { return now.adding(-ago); };
    struct Case {
        VoiceCommand::Kind kind;
        double ago;
        bool read;
    };
    // A start command is read only while it is at most 5 s old: 5.001 s is too old, while 4 s
    // ahead is read. A cancel an hour old and a done an hour ahead are both read.
    const std::vector<Case> commands{{VoiceCommand::Kind::start, 5, true},
                                     {VoiceCommand::Kind::start, 5.001, false},
                                     {VoiceCommand::Kind::start, -4, true},
                                     {VoiceCommand::Kind::cancel, 3600, true},
                                     {VoiceCommand::Kind::done, -3600, true}};
    for (const auto& c : commands) {
        channel.send(c.kind, "ID", VoiceLanguage::english(), at(c.ago));
        EXPECT_EQ(channel.command(now).has_value(), c.read) << c.ago;
        EXPECT_EQ(channel.command(now).has_value(), c.read) << "reading never removes";
    }
    EXPECT_EQ(posted.size(), commands.size());

    // An ask 11 s old is not taken but is still removed, while one 10 s old is taken once and then
    // gone. Asks post no notification.
    channel.ask(VoiceLanguage::korean(), VoiceRoute::app, at(11));
    EXPECT_FALSE(channel.takeAsk(now));
    EXPECT_FALSE(store().object("voice.ask")) << "an old ask still goes";
    channel.ask(VoiceLanguage::korean(), VoiceRoute::app, at(10));
    EXPECT_EQ(channel.takeAsk(now), VoiceAsk(VoiceLanguage::korean(), VoiceRoute::app, at(10)));
    EXPECT_FALSE(channel.takeAsk(now));
    EXPECT_EQ(posted.size(), commands.size()) << "asks post nothing";

    struct Wish {
        double ago;
        bool read;
    };
    // A wish is read from 0 to 120 s old, but not at 121 s or 1 s ahead. wish() only reads;
    // takeWish removes; dropWish discards.
    for (auto [ago, read] : {Wish{120, true}, Wish{121, false}, Wish{-1, false}, Wish{0, true}}) {
        channel.wish(VoiceRoute::keyboard, at(ago));
        EXPECT_EQ(channel.wish().has_value(), read) << ago;
        EXPECT_EQ(channel.wish().has_value(), read) << ago;
    }
    EXPECT_EQ(channel.takeWish(), VoiceRoute::keyboard);
    EXPECT_FALSE(channel.wish());
    channel.wish(VoiceRoute::app, now);
    channel.dropWish();
    EXPECT_FALSE(channel.takeWish());

    // A string where data belongs and data that is not JSON both read as no command.
    store().set("voice.command", "not data");
    EXPECT_FALSE(channel.command(now));
    store().set("voice.command", platform::DefaultsValue::Data{"{]"});
    EXPECT_FALSE(channel.command(now));
}

TEST_F(VoiceChannelTest, MicrophoneStatusAndStartingOver) {
    // The microphone reads unasked until set. Only a change posts the status notification. An
    // unreadable stored value reads back as unasked.
    EXPECT_EQ(channel.microphone(), VoicePermission::unasked);
    channel.setMicrophone(VoicePermission::unasked);
    EXPECT_TRUE(posted.empty()) << "the same value writes and posts nothing";
    channel.setMicrophone(VoicePermission::granted);
    EXPECT_EQ(posted, (std::vector<std::string>{"app.velmoran.voice.status"}));
    EXPECT_EQ(channel.microphone(), VoicePermission::granted);
    store().set("voice.microphone", "maybe");
    EXPECT_EQ(channel.microphone(), VoicePermission::unasked);

    struct Case {
        std::optional<VoiceStatus> before;
        VoiceStatus after;
        std::size_t posts;
    };
    // startOver turns ready into off and posts once. An off status stays as it is and posts
    // nothing. No status at all becomes never without posting. Each case first plants a command, a
    // report, a garbage report key and two beats.
    const std::vector<Case> cases{{VoiceStatus::ready(now.adding(60)), VoiceStatus::off(), 1},
                                  {VoiceStatus::off(P::asleep), VoiceStatus::off(P::asleep), 0},
                                  {std::nullopt, VoiceStatus::never(), 0}};
    for (const auto& c : cases) {
        store().remove("voice.status");
        if (c.before) channel.setStatus(*c.before);
        channel.send(VoiceCommand::Kind::done, "ID", VoiceLanguage::english(), now);
        channel.report({"ID", VoiceReport::Kind::listening, "", std::nullopt, now});
        store().set("voice.report.garbage", 3);
        channel.beat(VoiceEnd::keyboard, "ID", 4);
        channel.beat(VoiceEnd::app, "ID", 5);
        posted.clear();
        channel.startOver();
        EXPECT_EQ(channel.status(), c.after);
        EXPECT_EQ(posted.size(), c.posts);
        // After startOver, no key under voice.report or voice.beat may remain, but the command
        // survives.
        for (const auto& [key, value] : store().all()) {
            EXPECT_FALSE(key.starts_with("voice.report")) << key;
            EXPECT_FALSE(key.starts_with("voice.beat")) << key;
        }
        EXPECT_TRUE(channel.command(now)) << "the command stays";
    }
}

TEST_F(VoiceChannelTest, ReportsAreReadSkippedAndWiped) {
    const auto report = [&](const char* id, VoiceReport::Kind kind, const char* text, double ago) {
        channel.report({id, kind, text, std::nullopt, now.adding(-ago)});
    };
    report("listening", VoiceReport::Kind::listening, "", 0);
    report("failed", VoiceReport::Kind::failed, "", 0);
    report("final", VoiceReport::Kind::final, "words", 0);
    store().set("voice.report.garbage", platform::DefaultsValue::Data{"nope"});
    store().set("voice.reportish", "not data");
    // Only the three real reports post. The report-prefixed garbage and the near-miss key are not
    // counted as reports, though all five keys are stored.
    EXPECT_EQ(posted.size(), 3u);
    EXPECT_EQ(channel.reports().size(), 3u);
    EXPECT_EQ(store().all().size(), 5u) << "reading leaves garbage in place";
    EXPECT_EQ(channel.report(std::string("final"))->text, "words");
    // wipeText drops the report holding words and also clears the two stray keys, leaving the
    // store holding only the two wordless reports.
    channel.wipeText();
    EXPECT_EQ(channel.reports().size(), 2u);
    EXPECT_EQ(store().all().size(), 2u);

    report("ten", VoiceReport::Kind::listening, "", 10);
    report("older", VoiceReport::Kind::listening, "", 10.5);
    report("ahead", VoiceReport::Kind::listening, "", -11);
    store().set("voice.report.garbage", platform::DefaultsValue::Data{"nope"});
    // wipeOldReports keeps a report 10 s old but drops one 10.5 s old and one 11 s ahead, as well
    // as the garbage key.
    channel.wipeOldReports(now);
    std::vector<std::string> left;
    for (const auto& r : channel.reports()) left.push_back(r.id);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"failed", "listening", "ten"}));
    channel.clearReport("ten");
    EXPECT_FALSE(channel.report(std::string("ten")));

    // Stored in one write: ten thousand writes of a growing file take minutes on a busy machine.
    store().batch([&] {
        for (int i = 0; i < 10000; ++i) store().set("voice.report.k" + std::to_string(i), 1);
    });
    // Ten thousand plain report keys are wiped, leaving only the reports "failed" and "listening".
    channel.wipeOldReports(now);
    EXPECT_EQ(channel.reports().size(), 2u);
    EXPECT_EQ(store().all().size(), 2u) << "ten thousand keys go in one write";

    // Beats are counted per end and per id, read as 0 when absent, and reset to 0 by endBeats.
    EXPECT_EQ(channel.beats(VoiceEnd::keyboard, "ID"), 0);
    channel.beat(VoiceEnd::keyboard, "ID", 3);
    EXPECT_EQ(channel.beats(VoiceEnd::keyboard, "ID"), 3);
    EXPECT_EQ(channel.beats(VoiceEnd::app, "ID"), 0);
    EXPECT_TRUE(store().object("voice.beat.keyboard.ID"));
    channel.endBeats(VoiceEnd::keyboard, "ID");
    EXPECT_EQ(channel.beats(VoiceEnd::keyboard, "ID"), 0);
}

TEST_F(VoiceChannelTest, EachNotificationLooksThreeTimes) {
    // A manual clock drives the main queue's timers, so each look's time since the notification
    // can be checked exactly.
    auto clock = std::make_shared<platform::ManualClock>();
    auto& queue = platform::MainQueue::shared();
    queue.setClock(clock);
    std::vector<double> looks;
    const double start = platform::Uptime::now();
    auto listener = VoiceChannel::listener(VoiceChannel::reportNotification,
                                           [&] { looks.push_back(platform::Uptime::now() - start); });
    listener->handler()();
    queue.drain();
    clock->advance(120ms);
    queue.drain();
    clock->advance(400ms);
    queue.drain();
    // One notification gives three looks: at once, at 120 ms and at 520 ms.
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_NEAR(looks[1], 0.12, 1e-9);
    EXPECT_NEAR(looks[2], 0.52, 1e-9);

    looks.clear();
    for (int i = 0; i < 100; ++i) listener->handler()();
    queue.drain();
    clock->advance(120ms);
    queue.drain();
    clock->advance(400ms);
    queue.drain();
    // A hundred notifications give three hundred looks, so notifications are not merged.
    EXPECT_EQ(looks.size(), 300u);

    // Released between its looks, the listener leaves nothing behind that
    // would look through what its holder has freed.
    looks.clear();
    listener->handler()();
    queue.drain();
    ASSERT_EQ(looks.size(), 1u);
    listener.reset();
    queue.drain();
    // Released after its first look, the listener leaves no timer pending, and advancing past 520
    // ms brings no further look.
    EXPECT_EQ(clock->timers(), 0);
    clock->advance(520ms);
    queue.drain();
    EXPECT_EQ(looks.size(), 1u);
    queue.setClock(nullptr);
}

// ---- two processes ---------------------------------------------------------

constexpr const char* roleVariable = "VELMORAN_VOICE_CHANNEL_ROLE";

// The app's side: answers a start command with a listening report.
TEST(VoiceChannelChild, app) {
    // Run directly, this child test skips; it only acts in the process the two-process test
    // starts.
    if (testing::childSetting(roleVariable) != "app") GTEST_SKIP() << "run by VoiceChannel.twoProcesses";
    auto channel = VoiceChannel::shared();
    bool answered = false;
    auto listener = VoiceChannel::listener(VoiceChannel::commandNotification, [&] {
        auto command = channel.command(Date::now());
        // Only the first start command is answered; later notifications return early because
        // answered is set.
        if (!command || command->kind != VoiceCommand::Kind::start || answered) return;
        channel.report({command->id, VoiceReport::Kind::listening, "heard in the app", std::nullopt, Date::now()});
        answered = true;
    });
    // The beat tells the parent that this side is listening before any command is sent.
    channel.beat(VoiceEnd::app, "ready", 1);
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return answered; }, 20s));
}

TEST(VoiceChannel, TwoProcessesTalkThroughTheSharedSuite) {
    testing::TempHome home;
    auto channel = VoiceChannel::shared();
    std::optional<VoiceReport> heard;
    auto listener = VoiceChannel::listener(VoiceChannel::reportNotification,
                                           [&] { heard = channel.report(std::string("DICTATION")); });
    testing::SelfProcess app("VoiceChannelChild.app", {{roleVariable, "app"}});
    auto& queue = platform::MainQueue::shared();
    // Waits up to 200 × 50 ms, 10 s, for the child's ready beat, running the main queue between
    // checks so notifications are delivered.
    for (int i = 0; i < 200 && channel.beats(VoiceEnd::app, "ready") != 1; ++i) queue.runUntil([] { return false; }, 50ms);
    ASSERT_EQ(channel.beats(VoiceEnd::app, "ready"), 1) << "the app listens";
    // The start travels through the shared suite to the child, whose report wakes this side's
    // listener.
    channel.send(VoiceCommand::Kind::start, "DICTATION", VoiceLanguage::english(), Date::now());
    ASSERT_TRUE(queue.runUntil([&] { return heard.has_value(); }, 20s));
    EXPECT_EQ(heard->kind, VoiceReport::Kind::listening);
    EXPECT_EQ(heard->text, "heard in the app");
    // The child's exit code 0 shows that its own test passed.
    EXPECT_EQ(app.wait(), 0);
}

}  // namespace
}  // namespace velmoran
