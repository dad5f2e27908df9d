#pragma once
// Reads an assistant's streamed answer one server-sent-event line at a time.
// Each line stands alone: joining the pieces, stopping at the first failure
// or end, and judging a stream that simply stops are the reader's business.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Cloud/Assistant.hpp"

namespace velmoran {

class JSON;

struct AssistantStream {
    struct Piece {
        enum class Kind { text, thinking, failed, done };
        Kind kind = Kind::done;
        // The fragment of `text` and `thinking`.
        std::string text;
        // The failure of `failed`.
        std::optional<AssistantFailure> failure;

        static Piece answer(std::string text) { return {Kind::text, std::move(text), std::nullopt}; }
        static Piece thinking(std::string text) { return {Kind::thinking, std::move(text), std::nullopt}; }
        static Piece failed(AssistantFailure failure) { return {Kind::failed, {}, std::move(failure)}; }
        static Piece done() { return {Kind::done, {}, std::nullopt}; }
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    Assistant assistant;

    // The pieces of one line without its line break: none or one.
    std::vector<Piece> read(std::string_view line) const;

    // The failure an error object in the stream stands for (nothing: no
    // object at all).
    static AssistantFailure code(const std::optional<JSON>& error);
};

}  // namespace velmoran
