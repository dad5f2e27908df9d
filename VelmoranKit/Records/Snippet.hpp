#pragma once
// A snippet: a short text the user keeps to put into any field, a ready
// reply, a template with gaps or a prompt, with an optional shortcut word.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

struct Snippet {
    enum class Kind { reply, template_, prompt };
    static constexpr std::array<Kind, 3> allKinds{Kind::reply, Kind::template_, Kind::prompt};

    static constexpr std::size_t maxCharacters = 4000;
    static constexpr std::size_t maxShortcut = 16;

    std::string id;  // an upper-case UUID
    std::string name;
    std::string text;
    std::string shortcut;  // "" for none
    Kind kind = Kind::reply;

    // The trimmed name, or the text's first line of 40 characters when the
    // name is blank.
    std::string shownName() const;
    // The stored form of a shortcut: no white space, lower case, at most 16
    // characters.
    static std::string tidy(std::string_view shortcut);
    // The six starters, made afresh with new ids in the interface language.
    static std::vector<Snippet> starters();

    friend bool operator==(const Snippet&, const Snippet&) = default;
};

std::string_view rawValue(Snippet::Kind kind);
std::optional<Snippet::Kind> fromSnippetKindRaw(std::string_view raw);
// The kind's name in the interface language, and its symbol image.
std::string label(Snippet::Kind kind);
std::string_view symbol(Snippet::Kind kind);

// Exactly "id", "name", "text", "shortcut" and "kind", all required.
void to_json(nlohmann::json& json, const Snippet& snippet);
void to_json(nlohmann::ordered_json& json, const Snippet& snippet);
void from_json(const nlohmann::json& json, Snippet& snippet);

}  // namespace velmoran
