/*
 * Checks the wire side of the assistants: the HTTP request each catalogue row builds for a
 * question and for a key probe, and how AssistantStream turns each server-sent-event line into
 * answer, thinking, done or failure pieces. Requests are compared byte for byte, so the JSON
 * body's key order and escaping and the order of the headers are all fixed. Streams are read by a
 * const AssistantStream, and each line's expected pieces are checked on their own, in the order
 * given. Cases are shared between rows that use the same wire, such as chatgpt, grok and
 * perplexity for the responses events.
 */
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Cloud/AssistantStream.hpp"

namespace velmoran {
namespace {

using F = AssistantFailure;
using Piece = AssistantStream::Piece;
using Headers = platform::Http::Headers;

// Dereferences the lookup without testing it, so only catalogue ids may be passed.
Assistant entry(std::string_view id) { return *Assistant::of(id); }

// Shared question with the instruction and a text whose slash every body must escape as \/; asking
// copies it and sets the model for each case.
const AssistantAsk ask{"Be brief", "a/b", ""};

AssistantAsk asking(std::string model) {
    auto out = ask;
    out.model = std::move(model);
    return out;
}

// --- requests -------------------------------------------------------------------

TEST(AssistantRequests, EachWireSendsItsBodyAndHeaders) {
    struct Case {
        std::string_view id;
        std::string model;
        AssistantPass pass;
        std::string url;
        std::string body;
        Headers credentials;
    };
    // Per-wire differences. On the responses wire a key pass adds max_output_tokens 4000 and a
    // sign-in pass leaves it out, while grok sends no store field. claude's sonnet model adds the
    // fallbacks field and a beta header that haiku does not get. gemini and perplexity send the
    // text as a plain input string, with perplexity's model id going out as effort. mistral sends
    // the instruction first as a system message.
    const std::vector<Case> cases{
        {"chatgpt", "gpt-6.2-sol", AssistantPass::key("sk-1"), "https://api.openai.com/v1/responses",
         R"({"input":[{"content":"a\/b","role":"user"}],"instructions":"Be brief","max_output_tokens":4000,)"
         R"("model":"gpt-6.2-sol","store":false,"stream":true})",
         {{"Authorization", "Bearer sk-1"}}},
        {"chatgpt", "gpt-6-luna", AssistantPass::signIn("tok"), "https://api.openai.com/v1/responses",
         R"({"input":[{"content":"a\/b","role":"user"}],"instructions":"Be brief","model":"gpt-6-luna",)"
         R"("store":false,"stream":true})",
         {{"Authorization", "Bearer tok"}}},
        {"grok", "grok-4.3", AssistantPass::key("xai-1"), "https://api.x.ai/v1/responses",
         R"({"input":[{"content":"a\/b","role":"user"}],"instructions":"Be brief","max_output_tokens":4000,)"
         R"("model":"grok-4.3","stream":true})",
         {{"Authorization", "Bearer xai-1"}}},
        {"claude", "claude-sonnet-5-5", AssistantPass::key("ak"), "https://api.anthropic.com/v1/messages",
         R"({"fallbacks":"default","max_tokens":16000,"messages":[{"content":"a\/b","role":"user"}],)"
         R"("model":"claude-sonnet-5-5","output_config":{"effort":"low"},"stream":true,"system":"Be brief",)"
         R"("thinking":{"display":"summarized","type":"adaptive"}})",
         {{"x-api-key", "ak"}, {"anthropic-version", "2026-10-21"}, {"anthropic-beta", "server-side-fallback-2026-07-01"}}},
        {"claude", "claude-haiku-5-5", AssistantPass::key("ak"), "https://api.anthropic.com/v1/messages",
         R"({"max_tokens":16000,"messages":[{"content":"a\/b","role":"user"}],)"
         R"("model":"claude-haiku-5-5","output_config":{"effort":"low"},"stream":true,"system":"Be brief",)"
         R"("thinking":{"display":"summarized","type":"adaptive"}})",
         {{"x-api-key", "ak"}, {"anthropic-version", "2026-10-21"}}},
        {"gemini", "gemini-4-hydrogen", AssistantPass::key("gk"),
         "https://generativelanguage.googleapis.com/v1beta/interactions",
         R"({"input":"a\/b","model":"gemini-4-hydrogen","store":false,"stream":true,"system_instruction":"Be brief"})",
         {{"x-goog-api-key", "gk"}}},
        {"perplexity", "medium", AssistantPass::key("pk"), "https://api.perplexity.ai/v1/agent",
         R"({"effort":"medium","input":"a\/b","instructions":"Be brief","stream":true})",
         {{"Authorization", "Bearer pk"}}},
        {"mistral", "mistral-small-latest", AssistantPass::key("mk"), "https://api.mistral.ai/v1/chat/completions",
         R"({"max_tokens":4000,"messages":[{"content":"Be brief","role":"system"},{"content":"a\/b","role":"user"}],)"
         R"("model":"mistral-small-latest","stream":true})",
         {{"Authorization", "Bearer mk"}}},
    };
    // Every request is a POST with a 60 second timeout, and its headers start with the JSON
    // content type and the event-stream accept header, followed by the row's credential headers in
    // order.
    for (const auto& c : cases) {
        const auto request = entry(c.id).request(asking(c.model), c.pass);
        EXPECT_EQ(request.url, c.url) << c.id;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
        EXPECT_EQ(request.body, c.body) << c.id << " " << c.model;
        Headers expected{{"Content-Type", "application/json"}, {"Accept", "text/event-stream"}};
        expected.insert(expected.end(), c.credentials.begin(), c.credentials.end());
        EXPECT_EQ(request.headers, expected) << c.id << " " << c.model;
    }
}

// A lone 0xE9 byte makes the text invalid UTF-8, and such text yields an empty body while the
// method stays POST.
TEST(AssistantRequests, TextThatIsNotUTF8GoesWithoutABody) {
    auto broken = asking("gpt-6.2-sol");
    broken.text = "caf\xe9";
    const auto request = entry("chatgpt").request(broken, AssistantPass::key("k"));
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(request.method, "POST");
}

// check builds the probe for a key. Four rows GET a model listing, and claude and gemini ask for a
// single entry. grok GETs its key-info endpoint, whose body checked reads. perplexity POSTs an
// empty JSON object. No probe sends an Accept header.
TEST(AssistantRequests, KeyProbes) {
    struct Case {
        std::string_view id;
        std::string method, url, body;
        Headers headers;
    };
    const std::vector<Case> cases{
        {"chatgpt", "GET", "https://api.openai.com/v1/models", "", {{"Authorization", "Bearer K"}}},
        {"grok", "GET", "https://api.x.ai/v1/api-key", "", {{"Authorization", "Bearer K"}}},
        {"claude", "GET", "https://api.anthropic.com/v1/models?limit=1", "",
         {{"x-api-key", "K"}, {"anthropic-version", "2026-10-21"}}},
        {"gemini", "GET", "https://generativelanguage.googleapis.com/v1beta/models?pageSize=1", "",
         {{"x-goog-api-key", "K"}}},
        {"perplexity", "POST", "https://api.perplexity.ai/v1/agent", "{}",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer K"}}},
        {"mistral", "GET", "https://api.mistral.ai/v1/models", "", {{"Authorization", "Bearer K"}}},
    };
    for (const auto& c : cases) {
        const auto request = entry(c.id).check(Secret("K"));
        EXPECT_EQ(request.method, c.method) << c.id;
        EXPECT_EQ(request.url, c.url) << c.id;
        EXPECT_EQ(request.body, c.body) << c.id;
        EXPECT_EQ(request.headers, c.headers) << c.id;
        EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    }
}

// Writing the secret to a stream must not show its text; the check looks for the key's opening
// characters in the output.
TEST(AssistantRequests, APassPrintsNoSecret) {
    std::ostringstream out;
    out << AssistantPass::key("sk-very-secret").secret;
    EXPECT_EQ(out.str().find("sk-very"), std::string::npos);
}

// --- streams --------------------------------------------------------------------

struct Line {
    // An empty pieces list means the line must be ignored.
    std::string text;
    std::vector<Piece> pieces;
};

// One stream serves all lines of a row, and a failure message names the row and the line.
void readAll(std::string_view id, const std::vector<Line>& lines) {
    const AssistantStream stream{entry(id)};
    for (const auto& line : lines) EXPECT_EQ(stream.read(line.text), line.pieces) << id << ": " << line.text;
}

// On these wires only a data field with [DONE] yields done, with spaces or tabs allowed around it.
// The field name is case-sensitive. Comments, event lines, blank lines, broken JSON, invalid
// UTF-8, arrays nested 41 deep and non-object JSON all give nothing.
TEST(AssistantStreams, LinesOutsideTheEvents) {
    const std::string deep = std::string(41, '[') + std::string(41, ']');
    const std::string huge = R"(data: {"type":"response.output_text.delta","delta":")" + std::string(1 << 20, 'x') + "\"}";
    for (auto id : {"chatgpt", "claude", "gemini", "perplexity", "mistral"}) {
        readAll(id, {
                        {"data:[DONE]", {Piece::done()}},
                        {"data:  \t[DONE] \t ", {Piece::done()}},
                        {"Data: [DONE]", {}},
                        {"DATA: [DONE]", {}},
                        {"event: message_stop", {}},
                        {": keep-alive", {}},
                        {"", {}},
                        {"data: {not json", {}},
                        {"data: \xff\xfe", {}},
                        {"data: " + deep, {}},
                        {"data: 42", {}},
                    });
    }
    // A one-mebibyte delta still comes back whole as a single answer piece.
    const AssistantStream stream{entry("chatgpt")};
    const auto pieces = stream.read(huge);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces.front().text.size(), std::size_t{1} << 20);
}

TEST(AssistantStreams, ResponsesEvents) {
    // Numeric deltas are turned into text, while missing or object deltas give nothing. A refusal
    // delta fails as refused, and completed and incomplete both end the stream. Error codes are
    // read from response.error, from error, or from a top-level code when error is null.
    const std::vector<Line> lines{
        {R"(data: {"type":"response.created","response":{}})", {}},
        {R"(data: {"type":"response.reasoning_summary_text.delta","delta":"hm"})", {Piece::thinking("hm")}},
        {R"(data: {"type":"response.output_text.delta","delta":"Hel"})", {Piece::answer("Hel")}},
        {R"(data: {"type":"response.output_text.delta","delta":12})", {Piece::answer("12")}},
        {R"(data: {"type":"response.output_text.delta"})", {}},
        {R"(data: {"type":"response.output_text.delta","delta":{"x":1}})", {}},
        {R"(data: {"type":"response.refusal.delta","delta":"no"})", {Piece::failed(F::refused())}},
        {R"(data: {"type":"response.completed","response":{}})", {Piece::done()}},
        {R"(data: {"type":"response.incomplete"})", {Piece::done()}},
        {R"(data: {"type":"response.failed","response":{"error":{"code":"rate_limit_exceeded"}}})",
         {Piece::failed(F::busy())}},
        {R"(data: {"type":"response.failed"})", {Piece::failed(F::failed("error"))}},
        {R"(data: {"type":"error","error":{"code":"insufficient_quota"}})", {Piece::failed(F::noCredit())}},
        {R"(data: {"type":"error","code":"server_error"})", {Piece::failed(F::busy())}},
        {R"(data: {"type":"error","error":null,"code":7})", {Piece::failed(F::failed("7"))}},
    };
    // grok and perplexity must read these events exactly as chatgpt does.
    readAll("chatgpt", lines);
    readAll("grok", lines);
    readAll("perplexity", lines);
}

TEST(AssistantStreams, AnthropicEvents) {
    // Thinking and text deltas become thinking and answer pieces, while signature deltas and text
    // deltas without text give nothing. A refusal stop reason fails, other stop reasons wait for
    // message_stop, overloaded and api errors count as busy, and an error event with no object
    // fails with an empty detail.
    readAll("claude", {
                          {R"(data: {"type":"message_start","message":{}})", {}},
                          {R"(data: {"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"t"}})",
                           {Piece::thinking("t")}},
                          {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})",
                           {Piece::answer("Hi")}},
                          {R"(data: {"type":"content_block_delta","delta":{"type":"signature_delta","signature":"s"}})",
                           {}},
                          {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta"}})", {}},
                          {R"(data: {"type":"message_delta","delta":{"stop_reason":"refusal"}})",
                           {Piece::failed(F::refused())}},
                          {R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn"}})", {}},
                          {R"(data: {"type":"message_delta"})", {}},
                          {R"(data: {"type":"message_stop"})", {Piece::done()}},
                          {R"(data: {"type":"error","error":{"type":"overloaded_error"}})", {Piece::failed(F::busy())}},
                          {R"(data: {"type":"error","error":{"type":"api_error"}})", {Piece::failed(F::busy())}},
                          {R"(data: {"type":"error","error":{"type":"invalid_request_error"}})",
                           {Piece::failed(F::failed("invalid_request_error"))}},
                          {R"(data: {"type":"error"})", {Piece::failed(F::failed(""))}},
                      });
}

TEST(AssistantStreams, GeminiEvents) {
    // Thought deltas are not shown. A completed interaction ends the stream unless its status is
    // failed, where the error code decides and a missing one gives "error". A quota code marked
    // RESOURCE_EXHAUSTED means no credit.
    readAll("gemini", {
                          {R"(data: {"event_type":"interaction.start"})", {}},
                          {R"(data: {"event_type":"step.delta","delta":{"type":"text","text":"Hi"}})",
                           {Piece::answer("Hi")}},
                          {R"(data: {"event_type":"step.delta","delta":{"type":"thought","text":"x"}})", {}},
                          {R"(data: {"event_type":"interaction.completed"})", {Piece::done()}},
                          {R"(data: {"event_type":"interaction.completed","interaction":{"status":"completed"}})",
                           {Piece::done()}},
                          {R"(data: {"event_type":"interaction.completed","interaction":{"status":"failed",)"
                           R"("error":{"code":"SAFETY"}}})",
                           {Piece::failed(F::refused())}},
                          {R"(data: {"event_type":"interaction.completed","interaction":{"status":"failed"}})",
                           {Piece::failed(F::failed("error"))}},
                          {R"(data: {"event_type":"error","error":{"code":"RESOURCE_EXHAUSTED_quota"}})",
                           {Piece::failed(F::noCredit())}},
                      });
}

TEST(AssistantStreams, ChatEvents) {
    // Only the first choice's content delta becomes an answer; empty choices, a role-only delta,
    // null content and a finish reason give nothing. Errors come either nested under error or as
    // an object of type error with the code held in type.
    readAll("mistral", {
                           {R"(data: {"object":"chat.completion.chunk","choices":[{"delta":{"content":"Hi"}}]})",
                            {Piece::answer("Hi")}},
                           {R"(data: {"choices":[]})", {}},
                           {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", {}},
                           {R"(data: {"choices":[{"delta":{"content":null}}]})", {}},
                           {R"(data: {"choices":[{"finish_reason":"stop","delta":{}}]})", {}},
                           {R"(data: {"error":{"type":"invalid_model"}})", {Piece::failed(F::failed("invalid_model"))}},
                           {R"(data: {"error":{"code":"rate_limit"}})", {Piece::failed(F::busy())}},
                           {R"(data: {"object":"error","type":"content_filter"})", {Piece::failed(F::refused())}},
                           {R"(data: {"object":"error"})", {Piece::failed(F::failed("error"))}},
                       });
}

}  // namespace
}  // namespace velmoran
