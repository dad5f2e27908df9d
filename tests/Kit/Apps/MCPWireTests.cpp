// The pure pieces of the MCP wire protocol and the client's judgements.
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

JSON parsed(const std::string& text) { return JSON::read(text).value(); }

struct HeaderCase {
    std::string name;
    std::string json;
    std::string header;
};

class MCPHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MCPHeader, encodes) { EXPECT_EQ(MCPClient::header(parsed(GetParam().json)), GetParam().header); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MCPHeader,
    ::testing::Values(HeaderCase{"number", "42", "42"}, HeaderCase{"fraction", "1.5", "1.5"},
                      HeaderCase{"yes", "true", "true"}, HeaderCase{"no", "false", "false"},
                      HeaderCase{"plainWord", R"("ENG-42")", "ENG-42"},
                      HeaderCase{"nonASCII", R"("caf\u00e9")", "=?base64?Y2Fmw6k=?="},
                      HeaderCase{"leadingSpace", R"(" a")", "=?base64?IGE=?="},
                      HeaderCase{"trailingSpace", R"("a ")", "=?base64?YSA=?="},
                      HeaderCase{"control", R"("a\tb")", "=?base64?YQli?="}, HeaderCase{"empty", R"("")", "=?base64?" "?="},
                      HeaderCase{"list", "[1]", "=?base64?" "?="}, HeaderCase{"null", "null", "=?base64?" "?="},
                      HeaderCase{"looksEncoded", R"("=?base64?x?=")", "=?base64?PT9iYXNlNjQ/eD89?="}),
    [](const auto& info) { return info.param.name; });

struct ReplyCase {
    std::string name;
    bool stream;
    std::string body;
    std::optional<std::int64_t> id;
    std::optional<std::string> answerId;  // the "id" text of the answer found: "none" without one, "?" for one with no text
};

class MCPReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(MCPReply, findsTheAnswer) {
    const auto& c = GetParam();
    MCPClient::Reply reply{200, c.body, c.stream, std::nullopt, 0};
    auto found = MCPClient::reply(reply, c.id);
    if (!c.answerId) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    auto id = (*found)["id"];
    EXPECT_EQ(id ? id->text().value_or("?") : "none", *c.answerId);
}

const std::string answer7 = R"({"jsonrpc":"2.0","id":7,"result":{}})";

INSTANTIATE_TEST_SUITE_P(
    Cases, MCPReply,
    ::testing::Values(
        ReplyCase{"plainMatches", false, answer7, 7, "7"},
        ReplyCase{"stringIdMatches", false, R"({"jsonrpc":"2.0","id":"7","result":{}})", 7, "7"},
        ReplyCase{"otherId", false, R"({"jsonrpc":"2.0","id":8,"result":{}})", 7, std::nullopt},
        ReplyCase{"noIdAnswersAny", false, R"({"jsonrpc":"2.0","result":{}})", 7, "none"},
        ReplyCase{"listIdAnswersAny", false, R"({"jsonrpc":"2.0","id":[1],"result":{}})", 7, "?"},
        ReplyCase{"wrongVersion", false, R"({"jsonrpc":"1.0","id":7,"result":{}})", 7, std::nullopt},
        ReplyCase{"notJSON", false, "<html>", 7, std::nullopt},
        ReplyCase{"tooDeep", false, std::string(41, '[') + std::string(41, ']'), std::nullopt, std::nullopt},
        ReplyCase{"streamSkipsOtherIdAndRequests", true,
                  "data: {\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"ping\"}\n\n"
                  "data: {\"jsonrpc\":\"2.0\",\"id\":6,\"result\":{}}\n\n"
                  "event: message\nid: 1\ndata: " + answer7 + "\n\n",
                  7, "7"},
        ReplyCase{"streamOnlyNotification", true, "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/x\"}\n\n", 7,
                  std::nullopt},
        ReplyCase{"streamDataSplitOverLines", true,
                  "data: {\"jsonrpc\":\"2.0\",\ndata:\"id\":7,\ndata: \"result\":{}}\n\n", 7, "7"},
        ReplyCase{"streamCarriageReturnsOnly", true, "data: " + answer7 + "\r\r", 7, "7"},
        ReplyCase{"streamCRLF", true, ": hi\r\ndata: " + answer7 + "\r\n\r\n", 7, "7"},
        ReplyCase{"streamLastLineEndsWithBreak", true, "data: " + answer7 + "\n", 7, "7"},
        ReplyCase{"streamDataAfterLastBreakUnread", true, "data: " + answer7, 7, std::nullopt},
        ReplyCase{"streamEventWithoutIdFails", true, "data: {\"jsonrpc\":\"2.0\",\"result\":{}}\n\n", 7,
                  std::nullopt},
        ReplyCase{"streamInvalidUTF8Replaced", true,
                  "data: {\"jsonrpc\":\"2.0\",\"id\":7,\"result\":{\"t\":\"\xff\"}}\n\n", 7, "7"}),
    [](const auto& info) { return info.param.name; });

// The early-stop scan fed a growing stream gives what one reading of the
// same bytes gives, at every cut.
TEST(MCPEventScan, agreesWithOneReadingAtEveryCut) {
    std::string stream = ": c\r\ndata: {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{}}\r\n\r\ndata: {\"jsonrpc\":\"2.0\",\r\n"
                         "data: \"id\":5,\"result\":{\"a\":1}}\r\rdata: tail";
    MCPClient::EventScan scan(5);
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        auto whole = MCPClient::event(std::string_view(stream).substr(0, cut), 5);
        auto fed = scan.feed(std::string_view(stream).substr(0, cut));
        ASSERT_EQ(whole.has_value(), fed.has_value()) << "cut " << cut;
        if (whole) {
            EXPECT_EQ(*whole, *fed);
        }
    }
}

struct ProblemCase {
    std::string name;
    std::string error;  // a JSON-RPC error object
    std::string failure;
};

class MCPProblemWords : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(MCPProblemWords, classifies) {
    auto failure = MCPClient::problem(parsed(GetParam().error));
    EXPECT_EQ(testing::outcome([&] { std::rethrow_exception(failure); }), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MCPProblemWords,
    ::testing::Values(
        ProblemCase{"methodNotFound", R"({"code":-32601,"message":"rate limit"})", "MCPProblem.changed"},
        ProblemCase{"invalidParams", R"({"code":-32602,"message":"not found"})", "MCPProblem.changed"},
        ProblemCase{"gone", R"({"code":-32002})", "MCPProblem.gone"},
        ProblemCase{"codeAsText", R"({"code":"-32601"})", "MCPProblem.changed"},
        ProblemCase{"busyAnyCase", R"({"code":1,"message":"Too Many Requests"})", "ConnectionError.busy"},
        ProblemCase{"groupsInOrder", R"({"code":1,"message":"rate limit and not found"})", "ConnectionError.busy"},
        ProblemCase{"token", R"({"code":1,"message":"invalid_token"})", "ConnectionError.signInAgain"},
        ProblemCase{"notFound", R"({"code":1,"message":"Issue does not exist"})", "MCPProblem.gone"},
        ProblemCase{"refused", R"({"code":1,"message":"You don't have access"})", "MCPProblem.refused"},
        ProblemCase{"wordsOnlyInCode", R"({"code":"rate_limit"})", "ConnectionError.busy"},
        ProblemCase{"nothingKnown", R"({"code":1,"message":"odd"})", "MCPProblem.invalid"},
        ProblemCase{"wordsPastTheWindow", R"({"code":1,"message":")" + std::string(2000, 'x') + R"( not found"})",
                    "MCPProblem.invalid"}),
    [](const auto& info) { return info.param.name; });

struct KindsCase {
    std::string name;
    std::string schema;
    std::optional<std::set<std::string>> kinds;
};

class MCPKinds : public ::testing::TestWithParam<KindsCase> {};

TEST_P(MCPKinds, reads) { EXPECT_EQ(MCPClient::kinds(parsed(GetParam().schema)), GetParam().kinds); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MCPKinds,
    ::testing::Values(KindsCase{"text", R"({"type":"string"})", std::set<std::string>{"string"}},
                      KindsCase{"list", R"({"type":["string","null"]})", std::set<std::string>{"string", "null"}},
                      KindsCase{"anyOf", R"({"anyOf":[{"type":"integer"},{"type":"string"}]})",
                                std::set<std::string>{"integer", "string"}},
                      KindsCase{"oneOf", R"({"oneOf":[{"type":"boolean"}]})", std::set<std::string>{"boolean"}},
                      KindsCase{"anyOfWithUntyped", R"({"anyOf":[{"type":"integer"},{}]})", std::nullopt},
                      KindsCase{"nothing", R"({"description":"x"})", std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct ToolCase {
    std::string name;
    std::string listed;
    bool fits;
    std::set<std::string> takes;
    std::map<std::string, std::string> headers;
};

class MCPToolFit : public ::testing::TestWithParam<ToolCase> {};

TEST_P(MCPToolFit, fits) {
    MCPServer::Use use{{{"query", "string"}}, {{"limit", "number"}, {"team", "string"}, {"labels", "array"}}, false, {}};
    auto fitted = MCPClient::tool(parsed(GetParam().listed), use);
    ASSERT_EQ(fitted.has_value(), GetParam().fits);
    if (!fitted) return;
    EXPECT_EQ(fitted->takes, GetParam().takes);
    EXPECT_EQ(fitted->headers.value_or(std::map<std::string, std::string>{}), GetParam().headers);
    EXPECT_FALSE(fitted->name);
}

std::string schema(const std::string& properties, const std::string& extra = "") {
    return R"({"name":"search","inputSchema":{"type":"object","properties":{)" + properties + "}" + extra + "}}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MCPToolFit,
    ::testing::Values(
        ToolCase{"integerForNumber", schema(R"("query":{"type":"string"},"limit":{"type":"integer"})"), true,
                 {"query", "limit"}, {}},
        ToolCase{"wrongKindNotTaken", schema(R"("query":{"type":"string"},"limit":{"type":"string"})"), true,
                 {"query"}, {}},
        ToolCase{"requiredWrongKind", schema(R"("query":{"type":"number"})"), false, {}, {}},
        ToolCase{"untypedTakesAny", schema(R"("query":{},"team":{"anyOf":[{"type":"string"},{}]})"), true,
                 {"query", "team"}, {}},
        ToolCase{"requiresUnknown", schema(R"("query":{"type":"string"})", R"(,"required":["query","cursor"])"), false,
                 {}, {}},
        ToolCase{"noSchema", R"({"name":"search"})", false, {}, {}},
        ToolCase{"otherType", R"({"name":"search","inputSchema":{"type":"array"}})", false, {}, {}},
        ToolCase{"header", schema(R"("query":{"type":"string"},"team":{"type":"string","x-mcp-header":"Team-Id"})"),
                 true, {"query", "team"}, {{"team", "Team-Id"}}},
        ToolCase{"headerWithDot", schema(R"("query":{"type":"string"},"team":{"type":"string","x-mcp-header":"a.b"})"),
                 false, {}, {}},
        ToolCase{"headerWithSpace", schema(R"("query":{"type":"string","x-mcp-header":"a b"})"), false, {}, {}},
        ToolCase{"headerEmpty", schema(R"("query":{"type":"string","x-mcp-header":""})"), false, {}, {}},
        ToolCase{"headerNotText", schema(R"("query":{"type":"string","x-mcp-header":5})"), false, {}, {}},
        ToolCase{"headerOnArray",
                 schema(R"("query":{"type":"string"},"labels":{"type":"array","x-mcp-header":"Labels"})"), false, {},
                 {}},
        ToolCase{"malformedProperties", R"({"name":"s","inputSchema":{"properties":[1,2]}})", false, {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(MCPResultReading, joinsTextsAndJudgesErrors) {
    auto result = MCPClient::result(parsed(
        R"({"content":[{"type":"text","text":"a"},{"type":"image","data":"x"},{"type":"text","text":"b"}]})"));
    EXPECT_EQ(result.text, "a\nb");
    EXPECT_FALSE(result.json);
    auto structured = MCPClient::result(parsed(R"({"content":[],"structuredContent":{"k":1}})"));
    EXPECT_EQ(structured.json, parsed(R"({"k":1})"));
    auto asText = MCPClient::result(parsed(R"({"content":[{"type":"text","text":"[1,2]"}]})"));
    EXPECT_EQ(asText.json, parsed("[1,2]"));
    EXPECT_EQ(testing::outcome([&] {
                  MCPClient::result(parsed(R"({"isError":true,"content":[{"type":"text","text":"Issue not found"}]})"));
              }),
              "MCPProblem.gone");
    EXPECT_EQ(testing::outcome([&] { MCPClient::result(parsed(R"({"resultType":"partial","content":[]})")); }),
              "MCPProblem.invalid");
}

}  // namespace
}  // namespace velmoran
