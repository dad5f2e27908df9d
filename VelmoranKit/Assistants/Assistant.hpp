#pragma once
// The catalogue of AI assistants the user can connect, in its fixed order
// (lists of chosen assistants follow it). Only what the model choice needs
// of an entry is here so far: its id.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct Assistant {
    std::string id;

    static constexpr std::string_view chatgpt = "chatgpt";
    static constexpr std::string_view claude = "claude";
    static constexpr std::string_view gemini = "gemini";
    static constexpr std::string_view perplexity = "perplexity";
    static constexpr std::string_view grok = "grok";
    static constexpr std::string_view mistral = "mistral";

    // Built anew on each call.
    static std::vector<Assistant> all() {
        return {{std::string(chatgpt)}, {std::string(claude)},     {std::string(gemini)},
                {std::string(perplexity)}, {std::string(grok)}, {std::string(mistral)}};
    }
    // Exactly an id of the catalogue, same case.
    static bool isAssistant(std::string_view id) {
        const auto entries = all();
        return std::any_of(entries.begin(), entries.end(), [&](const Assistant& a) { return a.id == id; });
    }
};

}  // namespace velmoran
