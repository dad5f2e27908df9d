// Reading an assistant's streamed answer: 1 MB of 20-byte deltas in each
// provider's event form, line by line, beside a bare nlohmann parse of the
// same lines (the floor any reader of these events pays).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Cloud/AssistantStream.hpp"

namespace {

using namespace velmoran;

// Picks the event shape by id: "claude", "gemini" and "mistral" each get their own, and any other
// id (here "chatgpt" and "perplexity") gets the last one. The delta is spliced in without JSON
// escaping, so it must hold no quote or backslash. "twenty bytes of text" has neither.
std::string event(std::string_view id, const std::string& delta) {
    if (id == "claude") return R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" + delta + "\"}}";
    if (id == "gemini") return R"({"event_type":"step.delta","delta":{"type":"text","text":")" + delta + "\"}}";
    if (id == "mistral") return R"({"object":"chat.completion.chunk","choices":[{"index":0,"delta":{"content":")" + delta + "\"}}]})";
    return R"({"type":"response.output_text.delta","output_index":0,"delta":")" + delta + "\"}";
}

// Lines of one stream carrying 1 MB of answer text.
std::vector<std::string> lines(std::string_view id) {
    std::vector<std::string> out;
    const std::string delta = "twenty bytes of text";
    // The loop stops once the 20-byte deltas reach 1 << 20 = 1,048,576 bytes, which takes 52,429
    // events. Each event is prefixed with "data: ", as a line of a server-sent event stream.
    for (std::size_t sent = 0; sent < (1u << 20); sent += delta.size()) out.push_back("data: " + event(id, delta));
    // The closing line is not JSON. Both readers below meet it once per pass.
    out.push_back("data: [DONE]");
    return out;
}

void AssistantStreamRead(benchmark::State& state, std::string_view id) {
    const auto body = lines(id);
    // The result of Assistant::of(id) is dereferenced unchecked, so every captured id must be one
    // it knows.
    const AssistantStream stream{*Assistant::of(id)};
    for (auto _ : state) {
        std::size_t text = 0;
        for (const auto& line : body)
            for (const auto& piece : stream.read(line)) text += piece.text.size();
        benchmark::DoNotOptimize(text);
    }
    // The byte count is a flat 1 MB per iteration rather than the line lengths, so the throughput
    // figures compare providers by answer text, not by the size of their wrapping.
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void BareNlohmannParse(benchmark::State& state, std::string_view id) {
    const auto body = lines(id);
    for (auto _ : state) {
        for (const auto& line : body) {
            // substr(6) drops the six-character "data: " prefix. With allow_exceptions set to
            // false, nlohmann returns a discarded value instead of throwing, which the "[DONE]"
            // line needs.
            auto parsed = nlohmann::json::parse(std::string_view(line).substr(6), nullptr, false);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}

BENCHMARK_CAPTURE(AssistantStreamRead, responses, "chatgpt");
BENCHMARK_CAPTURE(AssistantStreamRead, anthropic, "claude");
BENCHMARK_CAPTURE(AssistantStreamRead, gemini, "gemini");
BENCHMARK_CAPTURE(AssistantStreamRead, perplexity, "perplexity");
BENCHMARK_CAPTURE(AssistantStreamRead, chat, "mistral");
BENCHMARK_CAPTURE(BareNlohmannParse, responses, "chatgpt");
BENCHMARK_CAPTURE(BareNlohmannParse, anthropic, "claude");

}  // namespace
