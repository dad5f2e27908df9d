/*
 * Tests how the cloud records move through nlohmann::json: CloudCredits decoding, spending,
 * low-balance checks and reset times, CloudAnswer items and their typed field lookups, and request
 * bodies from CloudValueInput and CloudWriting. Input that does not fit a record throws
 * CloudDecodingError or CloudEncodingError instead of producing part of one. The stream tests
 * drive one NDJSONAnswer through a sequence of lines. Text accumulates across lines, stray lines
 * are skipped, and the last complete done line sets the summary. CloudFailure cases each map to
 * one fixed user line while still comparing their payloads.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Cloud/CloudFailure.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"
#include "VelmoranKit/Cloud/NDJSONAnswer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

// Holds every field the credits record requires; each test overlays changes on it with with().
const json baseCredits = {{"period", "month"}, {"allowance", 100}, {"used", 40}, {"left", 60}, {"resetsAt", "R"}};

// Overwrites only top-level keys, so a nested object such as costs is replaced whole, not merged.
json with(json base, const json& extra) {
    for (const auto& [key, value] : extra.items()) base[key] = value;
    return base;
}

TEST(CloudCreditsDecoding, DefaultsAndWhatFailsTheRecord) {
    // Absent optional fields fall back to defaults: bought 0, balance equal to left plus bought
    // (60), and the fixed costs and voice shown below.
    const auto plain = baseCredits.get<CloudCredits>();
    EXPECT_EQ(plain.bought, 0);
    EXPECT_EQ(plain.balance, 60);
    EXPECT_EQ(plain.costs, (CloudCredits::Costs{1, 18, 36}));
    EXPECT_TRUE(plain.hidden.empty());
    EXPECT_EQ(plain.voice, (CloudCredits::Voice{8, 9}));

    // With bought 25 and no balance, the balance is derived as 60 + 25 = 85; an explicit balance
    // of 10 wins over the sum.
    EXPECT_EQ(with(baseCredits, {{"bought", 25}}).get<CloudCredits>().balance, 85);
    EXPECT_EQ(with(baseCredits, {{"bought", 25}, {"balance", 10}}).get<CloudCredits>().balance, 10);
    // A costs object missing any of its three keys falls back to the full default instead of
    // mixing values.
    EXPECT_EQ(with(baseCredits, {{"costs", {{"fast", 2}}}}).get<CloudCredits>().costs, (CloudCredits::Costs{1, 18, 36}));
    EXPECT_EQ(with(baseCredits, {{"costs", {{"fast", 2}, {"standard", 3}, {"advanced", 4}}}}).get<CloudCredits>().costs,
              (CloudCredits::Costs{2, 3, 4}));
    // A voice of the wrong type falls back to its default, and an allowance written as 100.0 is
    // still accepted.
    EXPECT_EQ(with(baseCredits, {{"voice", "x"}}).get<CloudCredits>().voice, (CloudCredits::Voice{8, 9}));
    EXPECT_EQ(with(baseCredits, {{"hidden", {"a", "b"}}, {"allowance", 100.0}}).get<CloudCredits>().hidden,
              (std::vector<std::string>{"a", "b"}));

    // These fail the whole record: hidden not an array of strings, a textual or fractional count,
    // a null left, used beyond int64, left plus bought overflowing, and a top level that is not an
    // object.
    const std::vector<json> unreadable{
        with(baseCredits, {{"hidden", "a"}}),
        with(baseCredits, {{"hidden", {1}}}),
        with(baseCredits, {{"bought", "25"}}),
        with(baseCredits, {{"balance", 1.5}}),
        with(baseCredits, {{"left", nullptr}}),
        with(baseCredits, {{"used", 18446744073709551615ull}}),
        with(baseCredits, {{"left", std::numeric_limits<std::int64_t>::max()}, {"bought", 1}}),
        json::array(),
    };
    for (const auto& j : unreadable) {
        EXPECT_THROW(j.get<CloudCredits>(), CloudDecodingError) << j.dump();
    }
}

TEST(CloudCreditsOperations, SpendingLowBalanceAndRenewal) {
    // The arguments are period, allowance, used, left, resetsAt and bought; with no explicit
    // balance it is 60 + 25 = 85.
    const auto credits = CloudCredits::make("month", 100, 15, 60, "R", 25);
    EXPECT_EQ(credits.balance, 85);
    const struct {
        std::int64_t leaving, bought, left, used, balance;
    } spends[] = {{30, 25, 5, 95, 30}, {10, 10, 0, 100, 10}, {-5, 0, 0, 100, 0}, {85, 25, 60, 40, 85}};
    for (const auto& s : spends) {
        const auto after = credits.spent(s.leaving);
        EXPECT_EQ(after.bought, s.bought) << s.leaving;
        EXPECT_EQ(after.left, s.left) << s.leaving;
        EXPECT_EQ(after.used, s.used) << s.leaving;
        EXPECT_EQ(after.balance, s.balance) << s.leaving;
        EXPECT_EQ(after.period, "month");
    }
    // Differences that leave 64 bits saturate instead of wrapping.
    const auto odd = CloudCredits::make("m", std::numeric_limits<std::int64_t>::min(), 0, 0, "R", -10, 0);
    const auto spent = odd.spent(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(spent.left, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(spent.used, 0);

    // Only balances from 1 to 3 count as low; zero, four and negative balances do not.
    for (const auto& [balance, low] : std::vector<std::pair<std::int64_t, bool>>{{0, false}, {1, true}, {3, true}, {4, false}, {-2, false}}) {
        EXPECT_EQ(CloudCredits::make("m", 0, 0, 0, "R", 0, balance).isLow(), low) << balance;
    }
    // resets parses the reset text as an ISO 8601 instant with or without fractional seconds, and
    // a date with no time yields nothing.
    EXPECT_EQ(CloudCredits::make("m", 0, 0, 0, "2026-11-23T00:00:00.250Z").resets()->unixSeconds(), 1795392000.25);
    EXPECT_EQ(CloudCredits::make("m", 0, 0, 0, "2026-11-23T00:00:00Z").resets()->unixSeconds(), 1795392000.0);
    EXPECT_FALSE(CloudCredits::make("m", 0, 0, 0, "2026-11-23").resets());
    EXPECT_EQ(CloudCredits::make("m", 0, 0, 0, "R", 0, 42).line(), "42 credits");

    // Encoding and decoding again must reproduce the record exactly, derived balance included.
    const auto back = json(credits).get<CloudCredits>();
    EXPECT_EQ(back, credits);
}

// The extra top-level key must be ignored, and field values may be a number, boolean, string or
// null.
TEST(CloudAnswerDecoding, ItemsAndTheirPlainValues) {
    const json answer = {
        {"tool", "weather"},
        {"items",
         {{{"title", "Seoul"}, {"fields", {{"one", 1}, {"yes", true}, {"name", "x"}, {"none", nullptr}}}}}},
        {"source", {{"name", "KMA"}}},
        {"credits", {{"used", 2}, {"left", 50}}},
        {"extra", "ignored"},
    };
    const auto decoded = answer.get<CloudAnswer>();
    const auto& item = decoded.items.at(0);
    // Typed lookups never convert: 1 is not a boolean, true is not a number, and null and absent
    // keys both give nothing.
    EXPECT_EQ(item.number("one"), 1.0);
    EXPECT_EQ(item.boolean("one"), std::nullopt);
    EXPECT_EQ(item.boolean("yes"), true);
    EXPECT_EQ(item.number("yes"), std::nullopt);
    EXPECT_EQ(item.string("name"), "x");
    EXPECT_EQ(item.string("none"), std::nullopt);
    EXPECT_EQ(item.string("absent"), std::nullopt);
    EXPECT_EQ(decoded.credits, (CloudAnswer::Spent{2, 50}));
    // The answer must round-trip through JSON unchanged.
    EXPECT_EQ(json(decoded).get<CloudAnswer>(), decoded);

    // An array field value, an item without a title, a null source, or credits missing left each
    // fail the whole answer.
    for (const auto& bad : {with(answer, {{"items", {{{"title", "a"}, {"fields", {{"list", {1, 2}}}}}}}}),
                            with(answer, {{"items", {{{"title", "a"}}, {{"subtitle", "no title"}}}}}),
                            with(answer, {{"source", nullptr}}), with(answer, {{"credits", {{"used", 1}}}})}) {
        EXPECT_THROW(bad.get<CloudAnswer>(), CloudDecodingError) << bad.dump();
    }
}

TEST(CloudRequestBodies, InputsAndWritingsEncodeAsTheGatewayReadsThem) {
    // A point encodes as a latitude and longitude object, and an integer encodes without a decimal
    // point.
    EXPECT_EQ(json(CloudValueInput::point(37.5, 127)), (json{{"latitude", 37.5}, {"longitude", 127.0}}));
    EXPECT_EQ(json(CloudValueInput::integer(3)).dump(), "3");
    EXPECT_EQ(json(CloudValueInput::strings({"a", "b"})), (json{"a", "b"}));
    EXPECT_EQ(json(CloudValueInput::string("x")), json("x"));
    // Non-finite numbers cannot be written as JSON, so encoding them throws, whether alone or
    // inside a point.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(json(CloudValueInput::number(bad)), CloudEncodingError);
        EXPECT_THROW(json(CloudValueInput::point(bad, 1)), CloudEncodingError);
    }

    // An absent model and a false usedTools are left out of the body entirely, while the tier
    // appears by name.
    const auto without = json(CloudWriting::make(CloudTier::fast, std::nullopt, false, "r1", "i", {}, "a", 100));
    EXPECT_FALSE(without.contains("usedTools"));
    EXPECT_FALSE(without.contains("model"));
    EXPECT_EQ(without["tier"], "fast");
    // With only a model given, the tier key is omitted, and examples written as pairs decode back
    // as Example values.
    const auto withTools = json(CloudWriting::make(std::nullopt, "m1", true, "r1", "i", {{"q", "a"}}, "a", 100));
    EXPECT_EQ(withTools["usedTools"], true);
    EXPECT_FALSE(withTools.contains("tier"));
    EXPECT_EQ(withTools.get<CloudWriting>().examples.at(0), (CloudWriting::Example{"q", "a"}));
}

// --- the streamed answer ----------------------------------------------------------------------------------

TEST(NDJSONAnswerReading, TextDoneAndErrorLines) {
    NDJSONAnswer reader;
    struct {
        NDJSONAnswer& reader;
        // reader.read returns a pointer to the accumulated text when a line carries text and null
        // otherwise. The wrapper copies it so comparisons do not keep a reference to the reader's
        // buffer.
        std::optional<std::string> read(std::string_view line) {
            const auto* text = reader.read(line);
            return text ? std::optional<std::string>(*text) : std::nullopt;
        }
        std::pair<std::string, CloudDone> finished() const { return reader.finished(); }
    } answer{reader};
    EXPECT_EQ(answer.read(R"({"t":"A"})"), "A");
    // Non-JSON, empty lines, a non-string t and invalid UTF-8 are all skipped without failing the
    // stream.
    EXPECT_EQ(answer.read("not json"), std::nullopt);
    EXPECT_EQ(answer.read(""), std::nullopt);
    EXPECT_EQ(answer.read(R"({"t":42})"), std::nullopt);
    EXPECT_EQ(answer.read("{\"t\":\"\xff\"}"), std::nullopt);
    EXPECT_EQ(answer.read(R"({"t":"B"})"), "AB");
    // An empty t still counts as a text line, so the accumulated text comes back unchanged.
    EXPECT_EQ(answer.read(R"({"t":""})"), "AB");
    // A done line whose credits lack left is not a complete summary, so finishing at this point
    // fails.
    EXPECT_EQ(answer.read(R"({"done":true,"credits":{"used":3}})"), std::nullopt);
    EXPECT_THROW(answer.finished(), CloudFailure);
    EXPECT_EQ(answer.read(R"({"done":true,"credits":{"used":1,"left":2},"model":"x"})"), std::nullopt);
    // Later done lines replace earlier ones, so the last one sets the summary.
    EXPECT_EQ(answer.read(R"({"done":true,"credits":{"used":3,"left":40},"model":"M"})"), std::nullopt);
    // Error lines whose error is not an object or whose code is not a string are skipped, and text
    // on the same line still accumulates.
    EXPECT_EQ(answer.read(R"({"error":"text"})"), std::nullopt);
    EXPECT_EQ(answer.read(R"({"error":{"code":5}})"), std::nullopt);
    EXPECT_EQ(answer.read(R"({"t":"C","error":{"code":"x"}})"), "ABC");
    const auto [text, done] = answer.finished();
    EXPECT_EQ(text, "ABC");
    // The summary holds left, used and model in that order: 40, 3, "M".
    EXPECT_EQ(done, (CloudDone{40, 3, "M"}));
}

// An error object without a code fails with "error", and a string code becomes the reason. Text
// with no done line, or a done line without credits, fails as cut off.
TEST(NDJSONAnswerReading, FailuresEndTheWriting) {
    const struct {
        std::vector<std::string> lines;
        CloudFailure failure;
    } cases[] = {
        {{R"({"t":"A"})", R"({"error":{}})"}, CloudFailure::failed("error")},
        {{R"({"t":"A"})", R"({"error":{"code":"overloaded"}})"}, CloudFailure::failed("overloaded")},
        {{R"({"t":"A"})", R"({"t":"B"})"}, CloudFailure::failed("cut off")},
        {{R"({"done":true})"}, CloudFailure::failed("cut off")},
    };
    for (const auto& c : cases) {
        NDJSONAnswer answer;
        // Each case uses a fresh reader. A failure may come from read or from finished, and
        // reaching the end without one is reported.
        try {
            for (const auto& line : c.lines) answer.read(line);
            answer.finished();
            ADD_FAILURE() << "no failure";
        } catch (const CloudFailure& failure) {
            EXPECT_EQ(failure, c.failure) << c.lines.back();
        }
    }
    // A done line with an error sets the summary first, then fails.
    NDJSONAnswer answer;
    answer.read(R"({"t":"A"})");
    EXPECT_THROW(answer.read(R"({"done":true,"error":{"code":"late"}})"), CloudFailure);
    // The text read before the failing done line stays available from finished.
    EXPECT_EQ(answer.finished().first, "A");
}

// Every failure kind maps to one fixed line regardless of its payload, yet equality still compares
// payloads, as the checks after the loop show.
TEST(CloudFailureLines, OneLinePerCaseWhateverThePayload) {
    const struct {
        CloudFailure failure;
        const char* line;
    } cases[] = {
        {CloudFailure::noCredits(std::nullopt), "No credits left. Get more in Velmoran."},
        {CloudFailure::noCredits("2026-12-01"), "No credits left. Get more in Velmoran."},
        {CloudFailure::unavailable("models"), "That isn't available right now."},
        {CloudFailure::failed("offline"), "The cloud didn't answer. Try again."},
        {CloudFailure::failed("cut off"), "The cloud didn't answer. Try again."},
        {CloudFailure::signedOut(), "Sign in to Velmoran to use the cloud."},
        {CloudFailure::notFound(), "Nothing like that was found."},
        {CloudFailure::refused(), "The model won't write this one."},
        {CloudFailure::rateLimited(), "Too many at once. Try again in a moment."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.failure.line(), c.line);
    EXPECT_NE(CloudFailure::failed("offline"), CloudFailure::failed("cut off"));
    EXPECT_NE(CloudFailure::noCredits(std::nullopt), CloudFailure::noCredits("2026-12-01"));
    EXPECT_EQ(CloudFailure::rateLimited(), CloudFailure::rateLimited());
}

}  // namespace
}  // namespace velmoran
