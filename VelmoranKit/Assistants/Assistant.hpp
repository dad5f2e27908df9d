#pragma once
// The catalogue of AI assistants the user can connect, in its fixed order
// (lists of chosen assistants follow it). Only what the model choice and the
// app catalogue need of an entry is here so far.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct Assistant {
    // The entry's colour among the skills' colours.
    enum class Color { green, orange, blue, teal, graphite };

    std::string id;
    std::string name = {};
    Color color = Color::green;

    static constexpr std::string_view chatgpt = "chatgpt";
    static constexpr std::string_view claude = "claude";
    static constexpr std::string_view gemini = "gemini";
    static constexpr std::string_view perplexity = "perplexity";
    static constexpr std::string_view grok = "grok";
    static constexpr std::string_view mistral = "mistral";

    // Built anew on each call.
    static std::vector<Assistant> all() {
        return {{std::string(chatgpt), "ChatGPT", Color::green},
                {std::string(claude), "Claude", Color::orange},
                {std::string(gemini), "Gemini", Color::blue},
                {std::string(perplexity), "Perplexity", Color::teal},
                {std::string(grok), "Grok", Color::graphite},
                {std::string(mistral), "Mistral", Color::orange}};
    }
    // The entry with exactly this id, or nothing.
    static std::optional<Assistant> of(std::string_view id) {
        for (auto& entry : all())
            if (entry.id == id) return entry;
        return std::nullopt;
    }
    // Exactly an id of the catalogue, same case.
    static bool isAssistant(std::string_view id) {
        const auto entries = all();
        return std::any_of(entries.begin(), entries.end(), [&](const Assistant& a) { return a.id == id; });
    }
};

}  // namespace velmoran
