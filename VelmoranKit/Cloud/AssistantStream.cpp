#include "VelmoranKit/Cloud/AssistantStream.hpp"

#include <algorithm>
#include <initializer_list>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/JSON.hpp"

namespace velmoran {

namespace {

using Piece = AssistantStream::Piece;
using Pieces = std::vector<Piece>;

bool holdsAny(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A member's text (a number reads as its digits); nothing when absent or of
// another kind.
std::optional<std::string> textOf(const std::optional<JSON>& value, std::string_view key) {
    if (!value) return std::nullopt;
    const auto member = (*value)[key];
    return member ? member->text() : std::nullopt;
}

std::optional<JSON> memberOf(const std::optional<JSON>& value, std::string_view key) {
    return value ? (*value)[key] : std::nullopt;
}

Pieces one(Piece piece) { return {std::move(piece)}; }

Pieces anthropic(const JSON& event) {
    const auto type = textOf(event, "type").value_or("");
    if (type == "content_block_delta") {
        const auto delta = event["delta"];
        const auto kind = textOf(delta, "type").value_or("");
        if (kind == "text_delta") {
            if (auto text = textOf(delta, "text")) return one(Piece::answer(std::move(*text)));
        } else if (kind == "thinking_delta") {
            if (auto text = textOf(delta, "thinking")) return one(Piece::thinking(std::move(*text)));
        }
        return {};
    }
    if (type == "message_delta") {
        if (textOf(event["delta"], "stop_reason") == "refusal") return one(Piece::failed(AssistantFailure::refused()));
        return {};
    }
    if (type == "message_stop") return one(Piece::done());
    if (type == "error") {
        const auto kind = textOf(event["error"], "type").value_or("");
        if (holdsAny(kind, {"overloaded", "rate_limit"}) || kind == "api_error")
            return one(Piece::failed(AssistantFailure::busy()));
        return one(Piece::failed(AssistantFailure::failed(kind)));
    }
    return {};
}

Pieces gemini(const JSON& event) {
    const auto type = textOf(event, "event_type").value_or("");
    if (type == "step.delta") {
        const auto delta = event["delta"];
        if (textOf(delta, "type") == "text")
            if (auto text = textOf(delta, "text")) return one(Piece::answer(std::move(*text)));
        return {};
    }
    if (type == "interaction.completed") {
        const auto interaction = event["interaction"];
        if (textOf(interaction, "status").value_or("completed") == "failed")
            return one(Piece::failed(AssistantStream::code(memberOf(interaction, "error"))));
        return one(Piece::done());
    }
    if (type == "error") return one(Piece::failed(AssistantStream::code(event["error"])));
    return {};
}

Pieces chat(const JSON& event) {
    if (auto error = event["error"]) return one(Piece::failed(AssistantStream::code(error)));
    if (const auto object = event["object"]; object && object->asString() && *object->asString() == "error")
        return one(Piece::failed(AssistantStream::code(event)));
    const auto choices = event["choices"];
    const auto* list = choices ? choices->asList() : nullptr;
    if (!list || list->empty()) return {};
    if (auto text = textOf(list->front()["delta"], "content")) return one(Piece::answer(std::move(*text)));
    return {};
}

Pieces responses(const JSON& event) {
    const auto type = textOf(event, "type").value_or("");
    if (type == "response.output_text.delta") {
        if (auto text = textOf(event, "delta")) return one(Piece::answer(std::move(*text)));
        return {};
    }
    if (type == "response.reasoning_summary_text.delta") {
        if (auto text = textOf(event, "delta")) return one(Piece::thinking(std::move(*text)));
        return {};
    }
    if (type == "response.refusal.delta") return one(Piece::failed(AssistantFailure::refused()));
    if (type == "response.completed" || type == "response.incomplete") return one(Piece::done());
    if (type == "response.failed") return one(Piece::failed(AssistantStream::code(memberOf(event["response"], "error"))));
    if (type == "error") {
        auto error = event["error"];
        return one(Piece::failed(AssistantStream::code(error ? error : std::optional<JSON>(event))));
    }
    return {};
}

}  // namespace

std::vector<AssistantStream::Piece> AssistantStream::read(std::string_view line) const {
    constexpr std::string_view prefix = "data:";
    if (!line.starts_with(prefix)) return {};
    const auto rest = trimmedBlanks(line.substr(prefix.size()));
    if (rest == "[DONE]") return one(Piece::done());
    const auto event = JSON::read(rest);
    if (!event) return {};
    switch (assistant.wire) {
        case Assistant::Wire::anthropic: return anthropic(*event);
        case Assistant::Wire::gemini: return gemini(*event);
        case Assistant::Wire::chat: return chat(*event);
        case Assistant::Wire::responses:
        case Assistant::Wire::perplexity: return responses(*event);
    }
    return {};
}

AssistantFailure AssistantStream::code(const std::optional<JSON>& error) {
    std::string said;
    if (error) {
        if (const auto value = error->first({"code", "type"}))
            if (auto text = value->text()) said = platform::lowercased(*text);
    }
    if (said.find("subscription_sharing_usage_limit_exceeded") != std::string::npos)
        return AssistantFailure::planLimit();
    if (holdsAny(said, {"subscription_sharing_usage_unavailable", "overloaded", "rate_limit", "server_error"}))
        return AssistantFailure::busy();
    if (holdsAny(said, {"safety", "prohibited_content", "blocklist", "spii", "content_filter", "refus"}))
        return AssistantFailure::refused();
    if (holdsAny(said, {"quota", "credit", "payment"})) return AssistantFailure::noCredit();
    return AssistantFailure::failed(said.empty() ? std::string("error") : said);
}

}  // namespace velmoran
