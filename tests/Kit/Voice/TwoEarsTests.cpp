// The recogniser that listens through the relay and falls back to the
// device: the relay stand-in over the real socket, the voice pass in the
// real keychain, a scripted device that records the audio it is replayed,
// and the diagnostics events read back from the journal's files.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Keychain.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Voice/DeepgramRecogniser.hpp"
#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"
#include "VelmoranKit/Voice/TwoEars.hpp"
#include "VelmoranKit/Voice/URLSessionDeepgram.hpp"
#include "VelmoranKit/Voice/VoiceHere.hpp"
#include "VelmoranKit/Voice/VoicePassDoor.hpp"
#include "VelmoranKit/Voice/VoiceText.hpp"
#include "tests/support/NodePeer.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsServer.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Each case joins its pieces with VoiceHere::join. The first piece stays exactly as given. Every
// later piece is trimmed at both ends. A space goes in only when the text so far does not end in
// white space and neither side of the seam is an unspaced character. Pieces that are empty or all
// white space add nothing.
TEST(VoiceJoining, spacesByScript) {
    struct Case {
        std::vector<std::string> pieces;
        const char* joined;
    };
    // Worked case: in {"hello ", " there"} the second piece trims to "there", and since "hello "
    // already ends in a space, nothing is added, giving "hello there". In {"a", "０"} the fullwidth
    // zero is not unspaced, so a space goes in.
    const Case cases[] = {
        {{"hello there", "how are you"}, "hello there how are you"},
        {{"", "  hello ", "", " you\n"}, "  hello you"},  // the first piece as it is
        {{"hello ", " there"}, "hello there"},                // no second space after white space
        {{"line\n", "next"}, "line\nnext"},
        {{"こんにちは", "元気"}, "こんにちは元気"},
        {{"hello", "元気"}, "hello元気"},
        {{"元気", "hello"}, "元気hello"},
        {{"ສະບາຍດີ", "ok"}, "ສະບາຍດີok"},  // Lao
        {{"end.", "。"}, "end.。"},
        {{"a", "０"}, "a ０"},  // U+FF10 is not among the unspaced marks
        {{"a", "："}, "a："},
        {{"a", "\xF0\xA0\x80\x80"}, "a\xF0\xA0\x80\x80"},  // U+20000
        {{"a", "   "}, "a"},
        {{}, ""},
    };
    // The expected text is streamed into the failure message, so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(VoiceHere::join(c.pieces), c.joined) << c.joined;

    // Pairs such as U+109F/U+10A0, U+FF0F/U+FF10, U+FF20/U+FF21 and U+2FA1F/U+2FA20 sit on either
    // side of a range edge, so an off-by-one in a bound fails here. A base letter with a combining
    // accent, the empty string and a lone 0xFF byte (never valid UTF-8) are all spaced.
    const std::pair<const char*, bool> characters[] = {
        {"\u0E01", true},  {"\u109F", true},  {"\u10A0", false}, {"\u17FF", true}, {"\u3000", true},
        {"\u31F0", true},  {"\u4DBF", true},  {"\uF900", true},  {"\uFF0F", true}, {"\uFF10", false},
        {"\uFF20", true},  {"\uFF21", false}, {"\xF0\xAF\xA8\x9F", true},           // U+2FA1F
        {"\xF0\xAF\xA8\xA0", false},                                                 // U+2FA20
        {"e\u0301", false}, {"", false},      {"\xFF", false}};
    for (auto [character, unspaced] : characters) EXPECT_EQ(VoiceText::unspaced(character), unspaced) << character;
}

// Copies channel 0 of the audio as 16-bit samples. The buffer must hold an int16 first channel.
// The tests use the first value to tell which numbered buffer a replay began with.
std::vector<std::int16_t> samplesOf(const VoiceAudio& audio) {
    const auto& buffer = *audio.buffer();
    const auto* first = buffer.int16Channel(0);
    return {first, first + buffer.frameLength()};
}

// Kept holds the audio sent to the cloud, counted by absolute sample index from the first sample
// added. offset() is the index of the oldest sample still held. A settled point may drop what lies
// behind it, and stream() replays from an index onward.
TEST(KeptAudio, dropsBehindTheSettledPointAndReplays) {
    platform::TaskGroup tasks;
    auto kept = std::make_shared<TwoEars::Kept>();
    // At 16,000 samples a second (sampleAt(2.5) is 40000), this is one second. Its ramp of i %
    // 1000 makes each buffer start at sample value 0.
    std::vector<std::int16_t> second(16000);
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::int16_t>(i % 1000);
    for (int i = 0; i < 3; ++i) kept->add(*TwoEars::Kept::audio(second).buffer());
    EXPECT_EQ(kept->count(), 48000u);

    kept->settled(16000);  // exactly a second droppable: nothing goes
    // A negative settled point drops nothing either, so the oldest kept index stays 0.
    kept->settled(-5);
    EXPECT_EQ(kept->offset(), 0);
    // 16001 is more than a second past offset 0, so samples 0 to 16000 go and 31,999 remain.
    kept->settled(16001);
    EXPECT_EQ(kept->offset(), 16001);
    kept->settled(20000);  // not more than a second behind the last drop
    EXPECT_EQ(kept->offset(), 16001);
    kept->settled(1'000'000);  // only what is kept can go
    // Dropping is clamped to what was added: all 48,000 samples go and the offset rests at the
    // end, 48000.
    EXPECT_EQ(kept->count(), 0u);
    EXPECT_EQ(kept->offset(), 48000);

    // Two more seconds arrive, holding absolute indices 48000 to 79999.
    kept->add(*TwoEars::Kept::audio(second).buffer());
    kept->add(*TwoEars::Kept::audio(second).buffer());
    // Once the cloud is marked gone, the kept audio is what the device must be given. A settled
    // point of 80000, which would otherwise empty the store, leaves all 32,000 samples.
    kept->setGone();
    kept->settled(80000);
    EXPECT_EQ(kept->count(), 32000u) << "nothing is dropped once the cloud is gone";

    // A start older than what is kept begins at the oldest sample; the
    // stream follows what comes later and ends after the end.
    auto replay = kept->stream(0, tasks);
    std::size_t read = 0;
    std::vector<std::size_t> sizes;
    // The replay hands out 1600-sample pieces, so the 32,000 kept samples come out as exactly
    // twenty reads.
    for (int i = 0; i < 20; ++i) {
        auto piece = replay.next();
        ASSERT_TRUE(piece);
        if (i == 0) {
            EXPECT_EQ(samplesOf(*piece).front(), 0);
        }
        sizes.push_back(piece->buffer()->frameLength());
        read += sizes.back();
    }
    EXPECT_EQ(read, 32000u);
    EXPECT_EQ(sizes.front(), 1600u);
    // Audio added after the replay has caught up still reaches it, as one 100-sample piece shorter
    // than the usual 1600.
    kept->add(*TwoEars::Kept::audio(std::vector<std::int16_t>(100, 7)).buffer());
    auto late = replay.next();
    ASSERT_TRUE(late);
    EXPECT_EQ(samplesOf(*late), std::vector<std::int16_t>(100, 7));
    // end() closes the kept audio, and the replay then reports its end with nullopt.
    kept->end();
    EXPECT_EQ(replay.next(), std::nullopt);

    // The live cap while the cloud lives.
    auto capped = std::make_shared<TwoEars::Kept>();
    // 960,000 samples is one minute. After three minutes the cap keeps 1,920,000 samples (two
    // minutes), and an offset of 960,000 shows the first minute was dropped even with no settled
    // point.
    std::vector<std::int16_t> minute(960'000, 1);
    for (int i = 0; i < 3; ++i) capped->add(*TwoEars::Kept::audio(minute).buffer());
    EXPECT_EQ(capped->count(), 1'920'000u);
    EXPECT_EQ(capped->offset(), 960'000);

    // A settled time that gives no sample index is no settled point.
    EXPECT_EQ(TwoEars::sampleAt(2.5), 40000);
    EXPECT_EQ(TwoEars::sampleAt(std::nan("")), std::nullopt);
    EXPECT_EQ(TwoEars::sampleAt(1e300), std::nullopt);
    EXPECT_EQ(TwoEars::sampleAt(-1e300), std::nullopt);
}

// The scripted device, recording what it is given: the first sample of
// each buffer and the count of all.
class TappedDevice : public VoiceRecogniser {
public:
    // Every call below is forwarded to the ScriptedRecogniser built from the given phrases. Only
    // transcribe adds the tap.
    explicit TappedDevice(ScriptedRecogniser::Phrases phrases) : inner(std::move(phrases)) {}

    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token token = {}) override {
        return inner.readiness(language, token);
    }
    void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                 std::stop_token token = {}) override {
        inner.prepare(language, progress, token);
    }
    // The incoming audio is wrapped in a spawned stream that records each buffer and yields it
    // unchanged to the inner recogniser. The input is shared so that both the task and its stop
    // callback can reach it.
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) override {
        auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
        auto tapped = VoiceAudioStream::spawn(tasks, [this, input](const platform::Continuation<VoiceAudio>& out) {
            // When the consumer stops the tapped stream, this cancels the input too, so stopping
            // reaches the audio behind the tap.
            std::stop_callback stopping(out.stopToken(), [input] { input->cancel(); });
            while (auto piece = input->next()) {
                {
                    // The lock guards firsts and samples, which tapped() reads from the test's
                    // thread while this task writes them.
                    std::lock_guard guard(lock);
                    const auto& buffer = *piece->buffer();
                    // Only buffers with frames and an int16 first channel give a first value.
                    // Every buffer adds its length to the count.
                    if (buffer.frameLength() > 0 && buffer.int16Channel(0)) firsts.push_back(*buffer.int16Channel(0));
                    samples += buffer.frameLength();
                }
                out.yield(std::move(*piece));
            }
        });
        return inner.transcribe(std::move(tapped), language);
    }
    using VoiceRecogniser::transcribe;
    bool hasBetter(const VoiceLanguage& language) override { return inner.hasBetter(language); }
    void keep(const std::vector<VoiceLanguage>& languages) override { inner.keep(languages); }

    // Returns copies taken under the lock, so the caller holds a consistent pair.
    std::pair<std::vector<std::int16_t>, std::size_t> tapped() {
        std::lock_guard guard(lock);
        return {firsts, samples};
    }

    ScriptedRecogniser inner;
    std::mutex lock;
    std::vector<std::int16_t> firsts;
    std::size_t samples = 0;
    // Declared last, the task group is destroyed first, before inner, the lock and the records
    // that its task reaches through this.
    platform::TaskGroup tasks;  // last
};

// Builds one relay message in the Results shape, with the words at
// channel.alternatives[0].transcript. For example, result("hello there", true, 0, 1.5) is a final
// covering 0 to 1.5 s.
std::string result(const std::string& words, bool final, double start, double duration) {
    return json{{"type", "Results"},
                {"is_final", final},
                {"start", start},
                {"duration", duration},
                {"channel", {{"alternatives", {{{"transcript", words}}}}}}}
        .dump();
}

// 0.1 s in the relay's format, every sample holding the buffer's number.
VoiceAudio numbered(int n) {
    // 1600 samples is 0.1 s at 16,000 a second. The first value a device sees therefore names
    // where a replay began: 25 means buffer 25, absolute sample 40,000.
    return TwoEars::Kept::audio(std::vector<std::int16_t>(1600, static_cast<std::int16_t>(n)));
}

// TearDown searches every file outside the keychain for this string, so the pass must never be
// written elsewhere.
const std::string secret = "vp-0f3a9c-secret";
const VoiceLanguage english("en-US");
const VoiceLanguage japanese("ja-JP");

class TwoEarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Turning the app's diagnostics off and on, then flushing, has each test start with the
        // journal writing. The running-task count taken next is the level TearDown waits to return
        // to.
        Diagnostics::shared().configure(false, Diagnostics::Writer::app);
        Diagnostics::shared().configure(true, Diagnostics::Writer::app);
        Diagnostics::shared().flush();
        baseline = platform::TaskGroup::runningEverywhere();
        // The device hears "and", "more" in English and "元気", "です" in Japanese. Any other language
        // gets no words, only an empty final.
        device = std::make_shared<TappedDevice>(ScriptedRecogniser::Phrases{
            {english, {"and", "more"}}, {japanese, {"元気", "です"}}});
    }
    void TearDown() override {
        // The ears, cloud and device are released first, so their tasks can end before the
        // running-task count is compared with the baseline.
        ears.reset();
        cloud.reset();
        device.reset();
        EXPECT_TRUE(testing::eventually([&] { return platform::TaskGroup::runningEverywhere() == baseline; }));
        Diagnostics::shared().flush();
        Diagnostics::shared().configure(false, Diagnostics::Writer::app);
        // The keychain is the only file the pass rests in.
        const auto keychain = platform::Keychain::file()->parent_path();
        // Every regular file under the temporary home, such as the journal's events and the
        // defaults, is read whole and must not contain the secret. Only files directly inside the
        // keychain's folder are skipped.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
            if (!entry.is_regular_file() || entry.path().parent_path() == keychain) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
        }
    }

    // The recogniser over a relay stand-in (when scripted) or a batch origin.
    void start(std::optional<json> script, bool withPass = true, std::optional<std::string> origin = {}) {
        if (script) {
            // GTEST_SKIP only returns from start, so each scripted test checks IsSkipped itself
            // before going on.
            if (auto why = testing::NodePeer::missing("relay", "ws")) GTEST_SKIP() << *why;
            relay = std::make_unique<testing::NodePeer>("relay", "relay.mjs", std::vector<std::string>{script->dump()});
            ASSERT_GT(relay->port(), 0);
            origin = "http://127.0.0.1:" + std::to_string(relay->port());
        }
        // Writes a pass holding the secret, a date twenty days (20 × 86400 s) from now and now
        // itself into the keychain store. Without it, the cloud has no pass to present.
        if (withPass) VoicePass{secret, platform::Date::now().adding(20 * 86400), platform::Date::now()}.write(*store);
        auto door = std::make_shared<VoicePassDoor>(origin, store, platform::Defaults::suite("group.app.velmoran"),
                                                    platform::Defaults::suite("voice-test"));
        cloud = std::make_shared<DeepgramRecogniser>(door, std::make_shared<URLSessionDeepgram>(),
                                                     [] { return std::vector<VoiceLanguage>{}; });
        // The ears ask this lambda for useCloud whenever they consult it, so a test can switch
        // between cloud and device without rebuilding anything.
        ears = std::make_shared<TwoEars>(cloud, device, [this] { return useCloud.load(); });
    }
    // All buffers, numbered 0 to n−1, are queued and the feed finished before transcribing, so the
    // audio ends after buffer n−1. When error is given, a failure is reported there instead of
    // failing the test.
    std::vector<VoiceTranscript> dictate(int buffers, const VoiceLanguage& language, std::string* error = nullptr) {
        auto [audio, feed] = platform::makeStream<VoiceAudio>();
        for (int i = 0; i < buffers; ++i) feed.yield(numbered(i));
        feed.finish();
        auto transcripts = ears->transcribe(std::move(audio), language);
        std::vector<VoiceTranscript> got;
        // Waits up to 20 s for the transcripts to end, collecting each one into got.
        auto failure = testing::readInto(transcripts, got, 20s);
        if (error) *error = failure ? "failed" : "";
        else EXPECT_FALSE(failure);
        return got;
    }
    // The events of the journal's file, each with its measures.
    std::vector<std::pair<std::string, std::map<std::string, double>>> events() {
        // Flushing first puts buffered events into the file before it is read.
        Diagnostics::shared().flush();
        std::vector<std::pair<std::string, std::map<std::string, double>>> all;
        std::ifstream file(*Diagnostics::folder() / "app-events.jsonl");
        for (std::string line; std::getline(file, line);) {
            // Parsing without exceptions turns a torn or bad line into a non-object, which is
            // skipped.
            auto event = json::parse(line, nullptr, false);
            if (!event.is_object()) continue;
            std::map<std::string, double> measures;
            // An event's measures sit under "v" and its name under "e"; a missing name reads as
            // empty.
            if (event.contains("v")) measures = event["v"].get<std::map<std::string, double>>();
            all.emplace_back(event.value("e", ""), measures);
        }
        return all;
    }
    std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        for (const auto& [name, measures] : events()) names.push_back(name);
        return names;
    }

    // Declared first, the temporary home is built before and torn down after every other member.
    testing::TempHome home;
    std::shared_ptr<KeychainStore> store = std::make_shared<KeychainStore>();
    std::unique_ptr<testing::NodePeer> relay;
    std::shared_ptr<TappedDevice> device;
    std::shared_ptr<DeepgramRecogniser> cloud;
    std::shared_ptr<TwoEars> ears;
    // Atomic because the ears read it through the lambda, possibly off the test's thread.
    std::atomic<bool> useCloud{true};
    std::size_t baseline = 0;
};

TEST_F(TwoEarsTest, theDeviceServesWhenTheCloudIsOffOrDeaf) {
    // Port 9 on the local host with no relay scripted gives the cloud nothing to talk to, so every
    // dictation here goes to the device.
    start(std::nullopt, true, "http://127.0.0.1:9");
    device->inner.ready[english] = VoiceReadiness::needsDownload;
    device->inner.ready[VoiceLanguage("ga-IE")] = VoiceReadiness::unsupported;
    // With the cloud allowed, English reads as ready even though the device needs a download. A
    // language the device cannot do still reads as unsupported.
    EXPECT_EQ(ears->readiness(english), VoiceReadiness::ready);
    EXPECT_EQ(ears->readiness(VoiceLanguage("ga-IE")), VoiceReadiness::unsupported);
    useCloud = false;
    EXPECT_EQ(ears->readiness(english), VoiceReadiness::needsDownload);

    // The device's two scripted words arrive as one final with "and more" settled.
    EXPECT_EQ(dictate(3, english).back(), VoiceTranscript("and more", true, "and more"));
    useCloud = true;
    EXPECT_EQ(dictate(3, VoiceLanguage("ga-IE")).size(), 1u);  // nothing scripted in Irish: one empty final
    // The device records the languages it was asked for, in order; both dictations reached it.
    EXPECT_EQ(device->inner.languages(), (std::vector<VoiceLanguage>{english, VoiceLanguage("ga-IE")}));
    // Each dictation logs which ear served it, here the device both times.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"voice.ear.iphone", "voice.ear.iphone"}));

    // prepare, keep and hasBetter pass through to the device.
    ears->prepare(english, {});
    EXPECT_EQ(device->inner.readiness(english), VoiceReadiness::ready);
    ears->keep({japanese});
    EXPECT_EQ(device->inner.kept, std::vector<VoiceLanguage>{japanese});
    device->inner.better.insert(japanese);
    EXPECT_TRUE(ears->hasBetter(japanese));
}

TEST_F(TwoEarsTest, aCloudThatEndsNormallyNeverAsksTheDevice) {
    // The relay sends an interim, then a final covering 0 to 1.5 s, and closes normally with code
    // 1000 once it receives CloseStream.
    start(json{{"send", {{{"text", result("hello", false, 0, 0)}}, {{"text", result("hello there", true, 0, 1.5)}}}},
               {"close", {{"code", 1000}}},
               {"closeAfter", "CloseStream"}});
    if (IsSkipped()) return;
    auto transcripts = dictate(10, english);
    // The third field is the settled text. The relay's final comes out first as not final with
    // "hello there" settled, and the true final follows only when the stream ends.
    EXPECT_EQ(transcripts, (std::vector<VoiceTranscript>{{"hello", false, ""},
                                                         {"hello there", false, "hello there"},
                                                         {"hello there", true, "hello there"}}));
    EXPECT_TRUE(device->inner.languages().empty());
    EXPECT_EQ(eventNames(), std::vector<std::string>{"voice.ear.deepgram"});
}

TEST_F(TwoEarsTest, noPassReplaysTheWholeDictationToTheDevice) {
    // No pass is written, so the cloud is gone before hearing anything. The whole dictation, ten
    // buffers from buffer 0 (16,000 samples), is replayed to the device.
    start(json::object(), false);
    if (IsSkipped()) return;
    auto transcripts = dictate(10, english);
    EXPECT_EQ(transcripts, (std::vector<VoiceTranscript>{
                               {"and", false, ""}, {"and more", false, "and"}, {"and more", true, "and more"}}));
    auto [firsts, samples] = device->tapped();
    ASSERT_FALSE(firsts.empty());
    EXPECT_EQ(firsts.front(), 0);
    EXPECT_EQ(samples, 16000u);
    auto all = events();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].first, "voice.deepgram.gone");
    // The gone event measures settled as 0, since nothing had been settled when the cloud went.
    EXPECT_EQ(all[1].second, (std::map<std::string, double>{{"settled", 0}}));
    EXPECT_EQ(relay->line(300ms), std::nullopt) << "no pass: the relay is never asked";
}

TEST_F(TwoEarsTest, aLostStreamCarriesOnFromTheSettledPoint) {
    struct Case {
        VoiceLanguage language;
        const char* heard;
        std::vector<VoiceTranscript> expected;
    };
    const Case cases[] = {
        {english,
         "hello there",
         {{"hello there", false, "hello there"},
          {"hello there and", false, "hello there"},
          {"hello there and more", false, "hello there and"},
          {"hello there and more", true, "hello there and more"}}},
        {japanese,
         "こんにちは",
         {{"こんにちは", false, "こんにちは"},
          {"こんにちは元気", false, "こんにちは"},
          {"こんにちは元気 です", false, "こんにちは元気"},
          {"こんにちは元気 です", true, "こんにちは元気 です"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        const auto before = events().size();
        // The relay settles 0 to 2.5 s, then closes with 1011. The device hears from sample 40,000
        // (buffer 25) to the end and its words join after the settled text. Each case needs two
        // new events: the ear, then gone with settled 1.
        start(json{{"send", {{{"text", result(c.heard, true, 0, 2.5)}}}},
                   {"close", {{"code", 1011}, {"reason", "upstream gone"}}}});
        if (IsSkipped()) return;
        EXPECT_EQ(dictate(40, c.language), c.expected);
        // From sample 40,000 (buffer 25) to the end.
        auto [firsts, samples] = device->tapped();
        ASSERT_FALSE(firsts.empty());
        EXPECT_EQ(firsts.front(), 25);
        // Buffers 25 to 39 are fifteen of 1600 samples, giving 24,000.
        EXPECT_EQ(samples, 24000u);
        auto all = events();
        ASSERT_EQ(all.size(), before + 2);
        EXPECT_EQ(all.back(), (std::pair<std::string, std::map<std::string, double>>{"voice.deepgram.gone",
                                                                                  {{"settled", 1}}}));
        // Tearing down and setting up by hand gives each case a fresh relay, pass, device and task
        // baseline within the one test.
        TearDown();
        SetUp();
    }
}

TEST_F(TwoEarsTest, twoMinutesWithNothingSettledReplayOnlyTheLastTwo) {
    // The relay settles nothing and closes with 1011 after CloseStream, so only the live cap
    // limits what is replayed.
    start(json{{"close", {{"code", 1011}}}, {"closeAfter", "CloseStream"}});
    if (IsSkipped()) return;
    auto transcripts = dictate(1300, english);
    ASSERT_FALSE(transcripts.empty());
    EXPECT_EQ(transcripts.back(), VoiceTranscript("and more", true, "and more"));
    auto [firsts, samples] = device->tapped();
    ASSERT_FALSE(firsts.empty());
    EXPECT_EQ(firsts.front(), 100);  // 130 s less the 120 s kept
    // 1300 buffers are 130 s. The device gets the last 120 s, buffers 100 to 1299, which is
    // 1,920,000 samples.
    EXPECT_EQ(samples, 1'920'000u);
}

TEST_F(TwoEarsTest, aReaderStoppingEndsWithoutAFallback) {
    start(json::object());
    if (IsSkipped()) return;
    auto [audio, feed] = platform::makeStream<VoiceAudio>();
    auto transcripts = ears->transcribe(std::move(audio), english);
    feed.yield(numbered(1));
    // The relay logs the upgrade request, then one binary frame: the buffer's 1600 two-byte
    // samples are 3200 bytes.
    EXPECT_EQ(relay->line(), "upgrade /v1/voice/stream?language=en");
    EXPECT_EQ(relay->line(), "binary 3200 3200");
    // Cancelling the transcripts is the reader stopping. The cloud closes with 1000, the tasks
    // end, and the device is never asked.
    transcripts.cancel();
    EXPECT_EQ(relay->line(), "closed 1000 ");
    EXPECT_TRUE(testing::eventually([&] { return platform::TaskGroup::runningEverywhere() == baseline; }));
    EXPECT_TRUE(device->inner.languages().empty());
    EXPECT_EQ(eventNames(), std::vector<std::string>{"voice.ear.deepgram"});
}

TEST_F(TwoEarsTest, recordingsGoToTheBatchAndFallBackToTheDevice) {
    testing::LocalServer server;
    std::atomic<int> status{200};
    // The batch origin answers every recording with an empty text under whatever status the test
    // sets.
    server.routes().Post("/v1/voice/transcribe", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status.load();
        res.set_content(R"({"text":""})", "application/json");
    });
    server.start();
    start(std::nullopt, true, "http://127.0.0.1:" + std::to_string(server.port()));
    std::vector<VoiceAudio> recording{numbered(1), numbered(2), numbered(3)};

    // A 200 answer is used as it is: one empty final, and the device is not asked.
    auto heard = ears->transcribe(recording, english).collect();
    EXPECT_EQ(heard, std::vector<VoiceTranscript>{VoiceTranscript("", true, "")});
    EXPECT_TRUE(device->inner.languages().empty());

    // A 500 makes the recording fall back to the device. The journal gets three events: the
    // recording ear first and, last, gone with a recording measure of 1. The server was asked both
    // times.
    status = 500;
    heard = ears->transcribe(recording, english).collect();
    EXPECT_EQ(heard.back(), VoiceTranscript("and more", true, "and more"));
    auto all = events();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].first, "voice.ear.deepgram.recording");
    EXPECT_EQ(all[2], (std::pair<std::string, std::map<std::string, double>>{"voice.deepgram.gone",
                                                                              {{"recording", 1}}}));
    EXPECT_EQ(server.served(), 2);
}

}  // namespace
}  // namespace velmoran
