// Cloud dictation: the relay's result messages read into transcripts, the
// recogniser's language rules and requests, streamed dictation through the
// relay stand-in over the real socket, and the batch upload to a local server.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/DeepgramRecogniser.hpp"
#include "VelmoranKit/Voice/URLSessionDeepgram.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/NodePeer.hpp"
#include "tests/support/TlsServer.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string result(const std::string& words, std::optional<bool> final, std::optional<double> start = {},
                   std::optional<double> duration = {}) {
    json message{{"type", "Results"}, {"channel", {{"alternatives", {{{"transcript", words}}}}}}};
    if (final) message["is_final"] = *final;
    if (start) message["start"] = *start;
    if (duration) message["duration"] = *duration;
    return message.dump();
}

TEST(DeepgramText, theWorkedExample) {
    DeepgramText text(" ");
    EXPECT_EQ(text.take(result("hello", false)), VoiceTranscript("hello", false, ""));
    EXPECT_EQ(text.take(result("hello there", true, 0, 1.5)), VoiceTranscript("hello there", false, "hello there"));
    EXPECT_EQ(text.parts().settledUntil, 1.5);
    EXPECT_EQ(text.take(result(" how are", false)), VoiceTranscript("hello there how are", false, "hello there"));
    EXPECT_EQ(text.take(result("", true, 1.5, 0.5)), VoiceTranscript("hello there", false, "hello there"));
    EXPECT_EQ(text.parts().settledUntil, 2.0);
}

TEST(DeepgramText, messagesThatGiveNothingChangeNothing) {
    const std::string ignored[] = {
        R"({"type":"Metadata","channel":{"alternatives":[{"transcript":"x"}]}})",
        R"({"type":"results","channel":{"alternatives":[{"transcript":"x"}]}})",
        R"({"type":"Results"})",
        R"({"type":"Results","channel":{"alternatives":[]}})",
        R"({"type":"Results","channel":{}})",
        R"({"type":"Results","channel":{"alternatives":[{"words":"x"}]}})",
        R"({"type":"Results","channel":{"alternatives":[{"transcript":5}]}})",
        R"({"type":"Results","is_final":"yes","channel":{"alternatives":[{"transcript":"x"}]}})",
        R"({"type":"Results","start":"0","channel":{"alternatives":[{"transcript":"x"}]}})",
        "not json",
        "[1,2]",
        "",
    };
    DeepgramText text(" ");
    text.take(result("kept", true, 0, 1));
    for (const auto& message : ignored) {
        SCOPED_TRACE(message);
        EXPECT_EQ(text.take(message), std::nullopt);
    }
    auto parts = text.parts();
    EXPECT_EQ(parts.finals, std::vector<std::string>{"kept"});
    EXPECT_EQ(parts.interim, "");
    EXPECT_EQ(parts.settledUntil, 1);
}

TEST(DeepgramText, partsJoinersAndSettledTime) {
    DeepgramText text(" ");
    // Only the first alternative counts; a null member is a missing one.
    EXPECT_EQ(text.take(R"({"type":"Results","is_final":null,"channel":{"alternatives":[{"transcript":"one"},)"
                        R"({"transcript":"two"}]}})")
                  ->text,
              "one");
    EXPECT_EQ(text.take(result("uno", false))->text, "uno");  // the second interim replaces the first
    EXPECT_EQ(text.take(result(" \t  ", true, 0, 1))->text, "");  // stored as nothing, interim emptied
    EXPECT_EQ(text.take(result("line\n", true))->text, "line\n");   // only spaces and tabs are trimmed
    EXPECT_EQ(text.parts().settledUntil, 1);                        // no start or duration: unchanged
    text.take(result("earlier", true, 0, 0.5));
    EXPECT_EQ(text.parts().settledUntil, 1);  // never decreases

    DeepgramText unspaced("");
    unspaced.take(result("ab", true));
    unspaced.take(result("cd", true));
    EXPECT_EQ(unspaced.take(result("ef", false)), VoiceTranscript("abcdef", false, "abcd"));
    EXPECT_EQ(unspaced.whole(), "abcdef");
}

TEST(DeepgramRules, codesReadinessAndRequests) {
    const std::pair<const char*, const char*> codes[] = {
        {"nb-NO", "no"}, {"zh-Hans-CN", "zh"}, {"en-US", "en"}, {"ko-KR", "ko"}, {"yue-HK", "yue"}};
    for (auto [raw, code] : codes) EXPECT_EQ(DeepgramRecogniser::code(VoiceLanguage(raw)), code) << raw;

    std::vector<VoiceLanguage> languages;
    DeepgramRecogniser recogniser(nullptr, nullptr, [&] { return languages; });
    EXPECT_EQ(recogniser.readiness(VoiceLanguage("en-US")), VoiceReadiness::ready);
    EXPECT_EQ(recogniser.readiness(VoiceLanguage("ga-IE")), VoiceReadiness::unheard);
    EXPECT_EQ(recogniser.readiness(VoiceLanguage("yue-HK")), VoiceReadiness::unheard);
    std::vector<double> progress;
    recogniser.prepare(VoiceLanguage("en-US"), [&](double p) { progress.push_back(p); });
    EXPECT_EQ(progress, std::vector<double>{1.0});

    struct Case {
        std::vector<std::string> languages;
        const char* dictating;
        const char* query;
    };
    const Case cases[] = {
        {{"en-US", "de-DE"}, "en-US", "language=multi&language_hint=en&language_hint=de"},
        {{"ko-KR"}, "ko-KR", "language=ko"},
        {{"en-US", "ga-IE"}, "en-US", "language=en"},
        {{"en-US", "en-GB"}, "en-US", "language=en"},
        {{"de-DE", "fr-FR", "es-ES", "it-IT", "nl-NL", "pl-PL", "en-US"},
         "en-US",
         "language=multi&language_hint=en&language_hint=de&language_hint=fr&language_hint=es&language_hint=it"},
    };
    for (const auto& c : cases) {
        languages.clear();
        for (const auto& raw : c.languages) languages.emplace_back(raw);
        auto request = recogniser.request({"wss://relay.test/v1/voice/stream?old=1", "p4ss"}, VoiceLanguage(c.dictating));
        EXPECT_EQ(request.url, std::string("wss://relay.test/v1/voice/stream?") + c.query);
        EXPECT_EQ(request.timeout, 10s);
        EXPECT_EQ(request.headers, (platform::Http::Headers{{"Authorization", "Bearer p4ss"}}));
    }

    platform::Http::Request stream;
    stream.url = "wss://relay.test:8443/v1/voice/stream?language=en";
    EXPECT_EQ(DeepgramRecogniser::recording(stream).url, "https://relay.test:8443/v1/voice/transcribe?language=en");
    stream.url = "ws://127.0.0.1:9/v1/voice/stream";
    EXPECT_EQ(DeepgramRecogniser::recording(stream).url, "http://127.0.0.1:9/v1/voice/transcribe");
}

// Hands out one access (or none) and keeps the refusals it hears of.
struct ScriptedDoor : DeepgramDoor {
    std::optional<DeepgramAccess> given;
    std::vector<int> refusals;
    std::optional<DeepgramAccess> access(std::stop_token) override { return given; }
    void refused(int status) override { refusals.push_back(status); }
};

const std::string pass = "voice-pass";

// A dictation of `buffers` tenths of a second through a relay stand-in.
class CloudDictation : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testing::NodePeer::missing("relay", "ws")) GTEST_SKIP() << *why;
        baseline = platform::TaskGroup::runningEverywhere();
    }
    void TearDown() override {
        recogniser.reset();
        EXPECT_TRUE(testing::eventually([&] { return platform::TaskGroup::runningEverywhere() == baseline; }));
    }
    void start(json script, bool secure = false) {
        if (script.is_null()) script = json::object();
        if (secure) {
            script["cert"] = leaf.certificate();
            script["key"] = leaf.key();
        }
        relay = std::make_unique<testing::NodePeer>("relay", "relay.mjs", std::vector<std::string>{script.dump()});
        ASSERT_GT(relay->port(), 0);
        platform::Http::Configuration session;
        std::string url = "ws://127.0.0.1:" + std::to_string(relay->port()) + "/v1/voice/stream";
        if (secure) {
            session.extraAuthorities = testing::serviceCertificates().authorityFile().string();
            session.loopbackPorts = {{"relay.test", relay->port()}};
            url = "wss://relay.test/v1/voice/stream";
        }
        door = std::make_shared<ScriptedDoor>();
        door->given = DeepgramAccess{url, pass};
        recogniser = std::make_shared<DeepgramRecogniser>(door, std::make_shared<URLSessionDeepgram>(session),
                                                          [] { return std::vector<VoiceLanguage>{}; });
    }
    // The transcripts of a dictation, and the error it ended with ("" for none).
    std::pair<std::vector<VoiceTranscript>, std::string> dictate(int buffers) {
        auto [audio, feed] = platform::makeStream<VoiceAudio>();
        for (int i = 0; i < buffers; ++i) feed.yield(VoiceAudio::tone(0.1, 0.3));
        feed.finish();
        auto transcripts = recogniser->transcribe(std::move(audio), VoiceLanguage("en-US"));
        std::vector<VoiceTranscript> got;
        std::string error;
        try {
            while (auto t = transcripts.next()) got.push_back(*t);
        } catch (const DeepgramError& e) {
            error = e.kind() == DeepgramError::Case::refused ? "refused " + std::to_string(e.status())
                    : e.kind() == DeepgramError::Case::closed ? "closed " + e.reason()
                                                             : "noAccess";
        }
        return {got, error};
    }
    std::vector<std::string> relayLines(std::chrono::milliseconds quiet = 300ms) {
        std::vector<std::string> lines;
        while (auto line = relay->line(quiet)) lines.push_back(*line);
        return lines;
    }

    testing::LeafFiles leaf{testing::serviceCertificates()};
    std::unique_ptr<testing::NodePeer> relay;
    std::shared_ptr<ScriptedDoor> door;
    std::shared_ptr<DeepgramRecogniser> recogniser;
    std::size_t baseline = 0;
};

const json heardHello = json::array({{{"text", result("hello", false)}},
                                     {{"text", result("hello there", true, 0, 1.5)}},
                                     {{"text", R"({"type":"Metadata"})"}}});

TEST_F(CloudDictation, streamsFramesAndEndsWithTheWholeText) {
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "wss" : "ws");
        start({{"bearer", pass}, {"query", "language=en"}, {"send", heardHello},
               {"close", {{"code", 1000}}}, {"closeAfter", "CloseStream"}},
              secure);
        auto [transcripts, error] = dictate(10);
        EXPECT_EQ(error, "");
        ASSERT_EQ(transcripts.size(), 3u);
        EXPECT_EQ(transcripts[0], VoiceTranscript("hello", false, ""));
        EXPECT_EQ(transcripts[1], VoiceTranscript("hello there", false, "hello there"));
        EXPECT_EQ(transcripts[2], VoiceTranscript("hello there", true, "hello there"));
        auto lines = relayLines();
        ASSERT_GE(lines.size(), 12u);
        EXPECT_EQ(lines[0], "upgrade /v1/voice/stream?language=en");
        EXPECT_EQ(lines[1], "binary 3200 3200");  // one message per 100 ms buffer
        EXPECT_EQ(lines[10], "binary 3200 32000");
        EXPECT_EQ(lines[11], R"(text {"type":"CloseStream"})");
        recogniser.reset();
    }
}

TEST_F(CloudDictation, noAudioSendsOnlyTheClosingMessage) {
    start({{"close", {{"code", 1000}}}, {"closeAfter", "CloseStream"}});
    auto [transcripts, error] = dictate(0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(transcripts, std::vector<VoiceTranscript>{VoiceTranscript("", true, "")});
    auto lines = relayLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], R"(text {"type":"CloseStream"})");
}

TEST_F(CloudDictation, aRelayThatNeverClosesTimesOutWithoutAFinal) {
    start({{"send", heardHello}});
    recogniser->setSettleWithin(200ms);
    auto [transcripts, error] = dictate(2);
    EXPECT_EQ(error, "closed timeout");
    ASSERT_FALSE(transcripts.empty());
    EXPECT_FALSE(transcripts.back().isFinal);
}

TEST_F(CloudDictation, refusalsReachTheDoorAndNoAccessSendsNothing) {
    start({{"refuse", 401}});
    EXPECT_EQ(dictate(1).second, "refused 401");
    EXPECT_EQ(door->refusals, std::vector<int>{401});

    door->given.reset();
    EXPECT_EQ(dictate(1).second, "noAccess");
    EXPECT_EQ(relayLines(), std::vector<std::string>{"upgrade /v1/voice/stream?language=en"});  // the first only
}

TEST_F(CloudDictation, aRefusalIsTheReadersOnceReadWhileTheDictationStillEnds) {
    // The dictation's thread is held in its ending (the audio's end waits)
    // until the reader has read the refusal and let it go; whatever that
    // thread then does with the error must already be ordered after the
    // reader's reads, as the thread sanitizer checks. The hold orders nothing
    // itself: its flag is relaxed and shared through no reference count.
    static std::atomic<bool> read;
    read.store(false, std::memory_order_relaxed);
    start({{"refuse", 401}});
    auto [audio, feed] = platform::makeStream<VoiceAudio>();
    feed.onTermination([] {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             !read.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(1ms);
    });
    auto transcripts = recogniser->transcribe(std::move(audio), VoiceLanguage("en-US"));
    try {
        transcripts.next();
        ADD_FAILURE() << "a refused dictation must fail";
    } catch (const DeepgramError& e) {
        EXPECT_EQ(e, DeepgramError::refused(401));
    }
    read.store(true, std::memory_order_relaxed);
}

TEST_F(CloudDictation, aRelayClosingAbnormallyEndsTheStreamWithItsReason) {
    start({{"close", {{"code", 1011}, {"reason", "upstream gone"}}}, {"closeAfter", "CloseStream"}});
    EXPECT_EQ(dictate(1).second, "closed upstream gone");
}

TEST_F(CloudDictation, aReaderStoppingSendsNoClosingMessageAndClosesNormally) {
    start({});
    auto [audio, feed] = platform::makeStream<VoiceAudio>();
    auto transcripts = recogniser->transcribe(std::move(audio), VoiceLanguage("en-US"));
    feed.yield(VoiceAudio::tone(0.1, 0.3));
    EXPECT_EQ(relay->line(), "upgrade /v1/voice/stream?language=en");
    EXPECT_EQ(relay->line(), "binary 3200 3200");
    transcripts.cancel();
    EXPECT_EQ(relay->line(), "closed 1000 ");
    EXPECT_EQ(relay->line(300ms), std::nullopt);
}

TEST(CloudBatch, uploadsTheRecordingAndReadsItsText) {
    testing::LocalServer server;
    std::string seen;
    int status = 200;
    server.routes().Post("/v1/voice/transcribe", [&](const httplib::Request& req, httplib::Response& res) {
        seen = req.get_header_value("Authorization") + " " + req.get_header_value("Content-Type") + " " +
               req.get_param_value("language") + " " + std::to_string(req.body.size());
        res.status = status;
        res.set_content(R"({"text":"hello world","other":1})", "application/json");
    });
    server.start();
    auto door = std::make_shared<ScriptedDoor>();
    door->given = DeepgramAccess{"ws://127.0.0.1:" + std::to_string(server.port()) + "/v1/voice/stream", pass};
    DeepgramRecogniser recogniser(door, nullptr, [] { return std::vector<VoiceLanguage>{}; });
    std::vector<VoiceAudio> recording(5, VoiceAudio::tone(0.1, 0.3));

    EXPECT_EQ(recogniser.transcribed(recording, VoiceLanguage("en-US")), "hello world");
    EXPECT_EQ(seen, "Bearer voice-pass application/octet-stream en 16000");

    EXPECT_EQ(recogniser.transcribed({}, VoiceLanguage("en-US")), "");
    EXPECT_EQ(server.served(), 1) << "an empty recording asks nothing";

    status = 201;
    EXPECT_THROW(recogniser.transcribed(recording, VoiceLanguage("en-US")), DeepgramError);
    EXPECT_EQ(door->refusals, std::vector<int>{201});

    door->given.reset();
    try {
        recogniser.transcribed({}, VoiceLanguage("en-US"));
        ADD_FAILURE() << "no access must fail first";
    } catch (const DeepgramError& e) {
        EXPECT_EQ(e, DeepgramError::noAccess());
    }
}

}  // namespace
}  // namespace velmoran
