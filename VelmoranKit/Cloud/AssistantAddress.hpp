#pragma once
// Whether a typed text addresses one of the outside assistants by name
// ('ask claude ...', '@gemini ...', 'perplexity: ...', '챗지피티한테 물어봐줘 ...'),
// what it asks, and whether the address leaves no doubt.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::AssistantAddress {

struct Said {
    std::string assistant;
    std::string question;
    bool unmistakable = false;
    friend bool operator==(const Said&, const Said&) = default;
};

struct Names {
    std::string_view id;
    // The name is the product's own word and addresses the assistant by itself.
    bool distinct = false;
    std::vector<std::string_view> names;
};

// One row per catalogue assistant, names in lower case.
const std::vector<Names>& names();

std::optional<Said> read(std::string_view text);

}  // namespace velmoran::AssistantAddress
