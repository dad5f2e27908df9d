/*
 * Checks how records are shaped before they are stored and how they map to and from JSON.
 * RunRecord, VoiceRecord and RunTrace cut long text and mask secret-looking text with a fixed run
 * of bullets. They also reject JSON that lacks a required key or has a wrong type, matching the
 * lines a history load skips. ClipItem tests cover its exact encoding, its link detection, and the
 * retention labels, which change with the language chosen through Words::use.
 */
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/ClipRetention.hpp"
#include "VelmoranKit/Records/RunRecord.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using platform::Date;

// In every case below the mask is four bullets, whether it hides 6 characters or 8, so the stored
// text does not show the length.
const std::string bullets = "\u2022\u2022\u2022\u2022";
const std::string id = "0A1B2C3D-0000-4000-8000-00000000000A";

TEST(RecordForms, runAndVoiceRecordsCutMaskAndRoundTrip) {
    std::string input;
    // 5000 emoji, each one character but several bytes; the record keeps 4000 characters.
    for (int i = 0; i < 5000; ++i) input += "\U0001F600";
    std::vector<std::string> apps;
    // Ten app names, of which the record keeps the first eight.
    for (int i = 0; i < 10; ++i) apps.push_back("app" + std::to_string(i));
    RunTrace trace;
    trace.steps = {RunStep("gmail", "Reading mail", RunStep::State::done, std::nullopt, std::string("3 found"), Date{1}, Date{2})};
    trace.thinking = "think";
    trace.began = Date{0.5};
    const RunRecord record(id, Date{12.25}, "auto", "Auto", input, "code is 123456", RunRecord::Outcome::card, apps, trace);
    EXPECT_EQ(platform::characterCount(record.input), 4000u);
    EXPECT_EQ(record.output, "code is " + bullets);
    EXPECT_EQ(record.apps.size(), 8u);
    EXPECT_EQ(record.apps.back(), "app7");
    const json encoded = record;
    EXPECT_EQ(encoded["outcome"], "card");
    // Unset trace times are left out of the JSON rather than written as null.
    EXPECT_EQ(encoded["trace"]["began"], 0.5);
    EXPECT_FALSE(encoded["trace"].contains("ended"));
    EXPECT_EQ(encoded.get<RunRecord>(), record);

    const VoiceRecord voice(id, Date{3}, "my password: hunter22", "said", "en-US", std::nullopt);
    EXPECT_EQ(voice.heard, "my password: " + bullets);
    json voiceJSON = voice;
    EXPECT_FALSE(voiceJSON.contains("translatedTo"));
    // An explicit null decodes the same as an absent key.
    voiceJSON["translatedTo"] = nullptr;
    EXPECT_EQ(voiceJSON.get<VoiceRecord>(), voice);
    voiceJSON["translatedTo"] = "ko";
    EXPECT_EQ(voiceJSON.get<VoiceRecord>().translatedTo, "ko");

    const auto refused = [](json line) {
        RunRecord out;
        EXPECT_THROW(out = line.get<RunRecord>(), json::exception) << line.dump();
    };
    // Every one of these keys is required; dropping any one of them makes decoding throw.
    for (const char* key : {"id", "at", "skillID", "skillName", "input", "output", "outcome", "apps"}) {
        json line = encoded;
        line.erase(key);
        refused(line);
    }
    // Wrong values throw too: an outcome outside the enum, a text date, an id that is not a UUID,
    // apps as a string, and a trace with only steps.
    for (const auto& [key, value] : std::vector<std::pair<const char*, json>>{
             {"outcome", "done"}, {"at", "2026-01-01T00:00:00Z"}, {"id", "not-a-uuid"}, {"apps", "gmail"},
             {"trace", json::object({{"steps", json::array()}})}}) {
        json line = encoded;
        line[key] = value;
        refused(line);
    }
}

TEST(RecordForms, aTraceKeptForHistory) {
    RunTrace trace;
    for (int i = 0; i < 30; ++i) trace.steps.emplace_back("s" + std::to_string(i), "Step " + std::to_string(i), RunStep::State::done);
    trace.steps[0] = RunStep("gmail", std::string(200, 't'), RunStep::State::done, std::nullopt, std::string(70, 'd'));
    trace.steps[1] = RunStep("read", "token sk-proj-Abc123def456Ghi789jkl012", RunStep::State::working, std::string("mail"),
                             std::string("ok"));
    trace.thinking = std::string(1300, 'k');
    trace.ended = Date{9};

    // Titles written by kept come from the current language, so English is set first.
    Words::use("en");
    const auto plain = trace.kept(false);
    // kept(false) keeps 24 of the 30 steps, cuts titles to 160 characters, details to 60 and
    // thinking to 1200, masks the token, and keeps the end time.
    ASSERT_EQ(plain.steps.size(), 24u);
    EXPECT_EQ(plain.steps[0].title, std::string(160, 't'));
    EXPECT_EQ(plain.steps[0].detail, std::string(60, 'd'));
    EXPECT_EQ(plain.steps[1].title, "token " + bullets);
    EXPECT_EQ(plain.thinking, std::string(1200, 'k'));
    EXPECT_EQ(plain.ended, Date{9});

    // kept(true) replaces the titles of the gmail step and of the step carrying mail with a fixed
    // phrase, drops every detail and empties the thinking; other titles stay as they were.
    const auto mail = trace.kept(true);
    EXPECT_EQ(mail.steps[0].title, "Looking in your mail");
    EXPECT_EQ(mail.steps[1].title, "Looking in your mail") << "a step under mail";
    EXPECT_EQ(mail.steps[2].title, "Step 2");
    for (const auto& step : mail.steps) EXPECT_FALSE(step.detail);
    EXPECT_TRUE(mail.thinking.empty());
    // An empty trace stays empty after kept.
    EXPECT_FALSE(RunTrace{}.kept(false).isEmpty() != true);

    const json encoded = plain;
    EXPECT_EQ(encoded.get<RunTrace>(), plain);
    EXPECT_FALSE(encoded.contains("began"));
    EXPECT_EQ(encoded["ended"], 9);
}

TEST(RecordForms, clipItemsTheirLinksAndRetentionLabels) {
    ClipItem item{id, "https://example.com/a/b?q=1&r=2", Date{100.5}, true, std::nullopt};
    const json encoded = item;
    // Keys come out in this order, and picture is left out when absent.
    EXPECT_EQ(nlohmann::ordered_json(item).dump(),
              R"({"id":")" + id + R"(","text":"https://example.com/a/b?q=1&r=2","copiedAt":100.5,"pinned":true})");
    EXPECT_EQ(encoded.get<ClipItem>(), item);
    json nulled = encoded;
    nulled["picture"] = nullptr;
    EXPECT_EQ(nulled.get<ClipItem>(), item);
    ClipItem picture = item;
    picture.text = "";
    picture.picture = ClipPicture{"public.png", 3, 4, std::string(64, 'a'), std::string(64, 'b')};
    json pictureJSON = picture;
    EXPECT_EQ(pictureJSON.get<ClipItem>(), picture);
    // keptDigest is required inside a picture, and pinned is required inside an item.
    pictureJSON["picture"].erase("keptDigest");
    EXPECT_THROW(pictureJSON.get<ClipItem>(), json::exception);
    json unpinned = encoded;
    unpinned.erase("pinned");
    EXPECT_THROW(unpinned.get<ClipItem>(), json::exception);

    struct Case {
        std::string text;
        bool isLink;
        std::optional<std::string> link;
    };
    // isLink needs the whole text to be one http or https address, while link returns the first
    // such address in the text. Trailing punctuation and an unpaired closing parenthesis are cut,
    // and a space ends the address. A capitalized scheme is found only when a lowercase http
    // appears elsewhere in the text, and it comes back lowercased.
    const Case cases[] = {
        {"https://example.com/a/b?q=1&r=2", true, "https://example.com/a/b?q=1&r=2"},
        {"ftp://example.com/a", false, std::nullopt},
        {"see https://a.example/x, then http://b.example.", false, "https://a.example/x"},
        {"visit www.example.com today", false, std::nullopt},
        {"HTTP://EXAMPLE.COM", false, std::nullopt},
        {"HTTP://EXAMPLE.COM says http", false, "http://EXAMPLE.COM"},
        {"javascript:alert(1) http", false, std::nullopt},
        {" https://example.com", false, "https://example.com"},
        {"https://exa mple.com", false, "https://exa"},
        {"(http://example.com/wiki/A_(b))", false, "http://example.com/wiki/A_(b)"},
    };
    for (const auto& c : cases) {
        ClipItem entry{id, c.text, Date{0}, false, std::nullopt};
        EXPECT_EQ(entry.isLink(), c.isLink) << c.text;
        EXPECT_EQ(entry.link(), c.link) << c.text;
        // A picture that is still coming turns off both link answers.
        entry.picture = ClipPicture::coming;
        EXPECT_FALSE(entry.isLink());
        EXPECT_FALSE(entry.link());
    }
    // The address is still found after a 1 MiB run of text.
    EXPECT_EQ(ClipItem({id, std::string(1 << 20, 'h') + " https://x.example", Date{0}, false, {}}).link(),
              "https://x.example");

    EXPECT_TRUE(ClipPicture::coming.isComing());
    EXPECT_FALSE((ClipPicture{"", 0, 0, "ab", ""}).isComing());

    Words::use("en");
    EXPECT_EQ(label(ClipRetention::off), "Off");
    EXPECT_EQ(label(ClipRetention::day), "1 day");
    EXPECT_EQ(label(ClipRetention::month), "30 days");
    Words::use("ko");
    EXPECT_EQ(label(ClipRetention::off), "끔");
    EXPECT_EQ(label(ClipRetention::week), "7일");
    // English is set back so later tests read English labels.
    Words::use("en");
    // Only known day counts map to a retention; 14 gives none.
    EXPECT_FALSE(fromClipRetentionRaw(14));
    EXPECT_EQ(fromClipRetentionRaw(30), ClipRetention::month);
}

}  // namespace
}  // namespace velmoran
