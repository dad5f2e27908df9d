/*
 * Checks how TokenAnswer::read turns a token endpoint's status and body into a token answer or a
 * thrown Problem, using the example provider from the accounts fixture. Each parameterized case
 * gives a status and a body, then either the expected problem or the expected lifetime in seconds.
 * The test takes whichever path read follows and fails if it is the other one. Two more tests
 * cover the refresh token, scopes and id token, and a provider's flattener that is applied only to
 * a 200 answer.
 */
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/TokenAnswer.hpp"
#include "tests/support/AccountsFixture.hpp"

namespace velmoran {
namespace {

using Problem = TokenAnswer::Problem;

struct AnswerCase {
    std::string name;
    int status;
    std::string body;
    // The problem, or for a success the expected lifetime.
    std::optional<Problem::Case> problem;
    // The lifetime expected when expires_in is missing or cannot be read as a plain number.
    double lasts = 3600;
};

// Builds the smallest accepted body. extra is spliced in before the closing brace, so it must
// begin with a comma.
std::string bearer(const std::string& extra) {
    return R"({"access_token":"abc","token_type":"Bearer")" + extra + "}";
}

class TokenAnswerRead : public ::testing::TestWithParam<AnswerCase> {};

// The ASSERT inside the try fails a case that expected a problem but read successfully. The catch
// fails a case that expected success but threw.
TEST_P(TokenAnswerRead, reads) {
    const auto& c = GetParam();
    auto provider = testing::acmeProvider();
    try {
        auto answer = TokenAnswer::read({c.status, c.body, {}}, provider);
        ASSERT_FALSE(c.problem) << "read a success";
        EXPECT_EQ(answer.lasts, c.lasts);
    } catch (const Problem& problem) {
        ASSERT_TRUE(c.problem) << "failed with " << problem.what();
        EXPECT_EQ(problem.value, *c.problem);
    }
}

// A token of 8191 characters is accepted; the case that adds one more character is malformed.
const std::string longToken(8191, 'x');

// Lifetimes are clamped to 60 through 86400, so 0, 10 and -5 give 60, and 1e9 gives 86400. Text is
// read only when it is plain digits, so " 100", "nan" and "-inf" keep 3600. The token type is
// matched without case, but error codes are matched exactly. An error field wins even on 200, and
// status 503 or 429 turns invalid_grant into a transient problem.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenAnswerRead,
    ::testing::Values(
        AnswerCase{"plain", 200, bearer(""), std::nullopt},
        AnswerCase{"created", 201, bearer(""), std::nullopt},
        AnswerCase{"expiresNumber", 200, bearer(R"(,"expires_in":3600)"), std::nullopt, 3600},
        AnswerCase{"expiresText", 200, bearer(R"(,"expires_in":"1800")"), std::nullopt, 1800},
        AnswerCase{"expiresNoNumber", 200, bearer(R"(,"expires_in":"x")"), std::nullopt, 3600},
        AnswerCase{"expiresZero", 200, bearer(R"(,"expires_in":0)"), std::nullopt, 60},
        AnswerCase{"expiresTen", 200, bearer(R"(,"expires_in":10)"), std::nullopt, 60},
        AnswerCase{"expiresNegative", 200, bearer(R"(,"expires_in":-5)"), std::nullopt, 60},
        AnswerCase{"expiresHuge", 200, bearer(R"(,"expires_in":1e9)"), std::nullopt, 86400},
        AnswerCase{"expiresLong", 200, bearer(R"(,"expires_in":100000)"), std::nullopt, 86400},
        AnswerCase{"expiresNan", 200, bearer(R"(,"expires_in":"nan")"), std::nullopt, 3600},
        AnswerCase{"expiresInf", 200, bearer(R"(,"expires_in":"-inf")"), std::nullopt, 3600},
        AnswerCase{"expiresSpaced", 200, bearer(R"(,"expires_in":" 100")"), std::nullopt, 3600},
        AnswerCase{"longestAccess", 200, R"({"access_token":")" + longToken + R"(","token_type":"bearer"})",
                   std::nullopt},
        AnswerCase{"tooLongAccess", 200, R"({"access_token":")" + longToken + R"(x","token_type":"bearer"})",
                   Problem::malformed},
        AnswerCase{"accessWithSpace", 200, R"({"access_token":"a b","token_type":"bearer"})", Problem::malformed},
        AnswerCase{"accessWithTab", 200, R"({"access_token":"a\tb","token_type":"bearer"})", Problem::malformed},
        AnswerCase{"accessNonAscii", 200, R"({"access_token":"ab\u00e9","token_type":"bearer"})", Problem::malformed},
        AnswerCase{"accessEmpty", 200, R"({"access_token":"","token_type":"bearer"})", Problem::malformed},
        AnswerCase{"otherType", 200, R"({"access_token":"abc","token_type":"mac"})", Problem::malformed},
        AnswerCase{"noType", 200, R"({"access_token":"abc"})", Problem::malformed},
        AnswerCase{"errorWinsOver200", 200, R"({"error":"invalid_grant","access_token":"abc","token_type":"bearer"})",
                   Problem::invalidGrant},
        AnswerCase{"grantRefused", 400, R"({"error":"invalid_grant"})", Problem::invalidGrant},
        AnswerCase{"grantBusy", 503, R"({"error":"invalid_grant"})", Problem::transient},
        AnswerCase{"tooMany", 429, R"({"error":"invalid_grant"})", Problem::transient},
        AnswerCase{"emptyBody", 400, "", Problem::malformed},
        AnswerCase{"numberError", 400, R"({"error":7})", Problem::malformed},
        AnswerCase{"serverError", 400, R"({"error":"server_error"})", Problem::malformed},
        AnswerCase{"clientRefused", 401, R"({"error":"invalid_client"})", Problem::invalidClient},
        AnswerCase{"capitals", 400, R"({"error":"INVALID_GRANT"})", Problem::malformed},
        AnswerCase{"unavailable", 400, R"({"error":"temporarily_unavailable"})", Problem::transient},
        AnswerCase{"array", 200, R"([1])", Problem::malformed},
        AnswerCase{"notJSON", 200, "<html>", Problem::malformed}),
    [](const auto& info) { return info.param.name; });

// A comma separator still splits "a, b c" into three scopes, and "holds" adds c.read because c was
// granted. A refresh token of 8193 characters or an empty one is dropped rather than refused. An
// empty scope gives an empty set, while a missing scope gives nothing.
TEST(TokenAnswerFields, refreshScopesAndIdToken) {
    auto provider = testing::acmeProvider();
    provider.scopeSeparator = ",";
    provider.holds = {{"c", {"c.read"}}};
    auto read = [&](const std::string& extra) { return TokenAnswer::read({200, bearer(extra), {}}, provider); };
    auto answer = read(R"(,"refresh_token":")" + std::string(8192, 'r') + R"(","scope":"a, b c","id_token":"i")");
    EXPECT_EQ(answer.refresh->value.size(), 8192u);
    EXPECT_EQ(answer.scopes, (std::set<std::string>{"a", "b", "c", "c.read"}));
    EXPECT_EQ(answer.idToken, Secret("i"));
    EXPECT_EQ(read(R"(,"refresh_token":")" + std::string(8193, 'r') + "\"").refresh, std::nullopt);
    EXPECT_EQ(read(R"(,"refresh_token":"")").refresh, std::nullopt);
    EXPECT_EQ(read(R"(,"scope":"")").scopes, std::set<std::string>{});
    auto bare = read("");
    EXPECT_EQ(bare.access, Secret("abc"));
    EXPECT_EQ(bare.refresh, std::nullopt);
    EXPECT_EQ(bare.scopes, std::nullopt);
    EXPECT_EQ(bare.idToken, std::nullopt);
}

// The flattener pulls the nested object out only for a 200. Under 201 the outer body is read as it
// is and throws.
TEST(TokenAnswerFields, flattenerOnlyFor200) {
    auto provider = testing::acmeProvider();
    provider.plain = [](const nlohmann::json& json) { return json.at("authed_user"); };
    std::string nested = R"({"ok":true,"authed_user":{"access_token":"inner","token_type":"bearer"}})";
    EXPECT_EQ(TokenAnswer::read({200, nested, {}}, provider).access, Secret("inner"));
    EXPECT_THROW(TokenAnswer::read({201, nested, {}}, provider), Problem);
}

}  // namespace
}  // namespace velmoran
