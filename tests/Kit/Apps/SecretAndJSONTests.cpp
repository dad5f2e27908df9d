#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

TEST(SecretText, showsBulletsInEveryForm) {
    for (std::string value : {"", "abc", "token with spaces"}) {
        Secret secret(value);
        std::ostringstream streamed;
        streamed << secret;
        EXPECT_EQ(streamed.str(), "\u2022\u2022\u2022");
        EXPECT_EQ(secret.description(), "\u2022\u2022\u2022");
        EXPECT_EQ(::testing::PrintToString(secret), "\u2022\u2022\u2022");
    }
}

TEST(SecretText, isABareStringInJSON) {
    nlohmann::json json = Secret("abc");
    EXPECT_EQ(json.dump(), "\"abc\"");
    nlohmann::json holder = {{"token", Secret("abc")}};
    EXPECT_EQ(holder.dump(), R"({"token":"abc"})");
    EXPECT_EQ(holder.at("token").get<Secret>(), Secret("abc"));
    EXPECT_THROW(nlohmann::json(3).get<Secret>(), nlohmann::json::exception);
}

TEST(RandomnessText, has43UrlSafeCharactersAndDiffers) {
    auto a = Randomness::text();
    auto b = Randomness::text();
    EXPECT_EQ(a.size(), 43u);
    EXPECT_EQ(a.find_first_of("+/="), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_NE(Randomness::version(), 0u);
}

TEST(RandomnessSame, comparesWholeTexts) {
    EXPECT_TRUE(Randomness::same("abc", "abc"));
    EXPECT_TRUE(Randomness::same("", ""));
    EXPECT_FALSE(Randomness::same("abc", "abd"));
    EXPECT_FALSE(Randomness::same("abc", "abcd"));
}

struct DecodeCase {
    std::string name;
    std::string text;
    std::optional<std::string> bytes;
};

class Base64URLDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64URLDecode, reads) { EXPECT_EQ(Base64URL::decode(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64URLDecode,
    ::testing::Values(DecodeCase{"empty", "", std::string()}, DecodeCase{"unpadded", "-_8", std::string("\xfb\xff", 2)},
                      DecodeCase{"padded", "-_8=", std::string("\xfb\xff", 2)},
                      DecodeCase{"standard", "+/8=", std::string("\xfb\xff", 2)},
                      DecodeCase{"lineBreaks", "aGVs\r\nbG8", std::string("hello")},
                      DecodeCase{"innerEquals", "aGV=sbG8", std::string("hello")},
                      DecodeCase{"space", "aGVs bG8", std::nullopt}, DecodeCase{"dot", "aGVs.bG8", std::nullopt},
                      DecodeCase{"nonAscii", "aGVs\xc3\xa9", std::nullopt},
                      DecodeCase{"oneOver", "aGVsb", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(PKCEChallenge, matchesTheRFCExample) {
    PKCE pkce("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(pkce.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(pkce.verifier.value, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    auto random = PKCE(Randomness::text());
    EXPECT_EQ(random.challenge.size(), 43u);
    EXPECT_EQ(random.challenge.find_first_of("+/="), std::string::npos);
}

// JSON value

std::string nested(int levels, const std::string& inside = "") {
    return std::string(static_cast<std::size_t>(levels), '[') + inside + std::string(static_cast<std::size_t>(levels), ']');
}

struct ReadCase {
    std::string name;
    std::string text;
    std::optional<JSON> value;
};

class JSONRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JSONRead, reads) {
    auto read = JSON::read(GetParam().text);
    ASSERT_EQ(read.has_value(), GetParam().value.has_value());
    if (read) {
        EXPECT_TRUE(*read == *GetParam().value);
    }
}

JSON deepList(int levels) {
    JSON value = JSON::list({});
    for (int i = 1; i < levels; ++i) value = JSON::list({value});
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONRead,
    ::testing::Values(ReadCase{"number", "3", JSON::number(3)}, ReadCase{"true", "true", JSON::boolean(true)},
                      ReadCase{"oneIsANumber", "1", JSON::number(1)}, ReadCase{"string", "\"x\"", JSON::string("x")},
                      ReadCase{"null", "null", JSON::null()}, ReadCase{"notJSON", "{nope", std::nullopt},
                      ReadCase{"empty", "", std::nullopt}, ReadCase{"trailing", "1 2", std::nullopt},
                      ReadCase{"badUtf8", "\"\xff\"", std::nullopt},
                      ReadCase{"forty", nested(40), deepList(40)}, ReadCase{"fortyOne", nested(41), std::nullopt},
                      ReadCase{"valueAtForty", nested(40, "1"), std::nullopt},
                      ReadCase{"objectAtForty", nested(39, R"({"a":1})"), std::nullopt},
                      ReadCase{"deepNonsense", std::string(100000, '['), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(JSONLookUp, hidesNullMembers) {
    auto value = *JSON::read(R"({"a":null,"b":1})");
    EXPECT_EQ(value["a"], std::nullopt);
    EXPECT_EQ(value["c"], std::nullopt);
    EXPECT_TRUE(*value.first({"a", "b"}) == JSON::number(1));
    EXPECT_EQ(value.first({"c"}), std::nullopt);
    EXPECT_EQ(JSON::list({JSON::number(1)})["a"], std::nullopt);
    EXPECT_EQ(JSON::string("x")["a"], std::nullopt);
}

struct TextCase {
    std::string name;
    JSON value;
    std::optional<std::string> text;
};

class JSONText : public ::testing::TestWithParam<TextCase> {};

TEST_P(JSONText, gives) { EXPECT_EQ(GetParam().value.text(), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONText,
    ::testing::Values(TextCase{"whole", JSON::number(42), "42"}, TextCase{"fraction", JSON::number(2.5), "2.5"},
                      TextCase{"negative", JSON::number(-7), "-7"},
                      TextCase{"negativeZero", JSON::number(-0.0), "0"},
                      TextCase{"fifteenDigits", JSON::number(999999999999999), "999999999999999"},
                      TextCase{"large", JSON::number(1e15), "1e+15"}, TextCase{"string", JSON::string("s"), "s"},
                      TextCase{"true", JSON::boolean(true), std::nullopt},
                      TextCase{"list", JSON::list({}), std::nullopt}, TextCase{"null", JSON::null(), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(JSONValue, truthEqualityAndWriting) {
    EXPECT_TRUE(JSON::boolean(true).isTrue());
    EXPECT_FALSE(JSON::number(1).isTrue());
    EXPECT_FALSE(JSON::string("true").isTrue());
    EXPECT_FALSE(JSON::list({JSON::number(1), JSON::number(2)}) == JSON::list({JSON::number(2), JSON::number(1)}));
    EXPECT_TRUE(*JSON::read(R"({"a":1,"b":2})") == *JSON::read(R"({"b":2,"a":1})"));
    EXPECT_EQ(JSON::number(5).any().dump(), "5");
    EXPECT_EQ(JSON::null().any().dump(), "null");
    auto object = JSON::object({{"z", JSON::null()}, {"a", JSON::string("x/y")}});
    EXPECT_EQ(object.write(), R"({"a":"x\/y","z":null})");
    EXPECT_EQ(JSON::list({JSON::number(std::nan(""))}).write(), std::nullopt);
}

}  // namespace
}  // namespace velmoran
