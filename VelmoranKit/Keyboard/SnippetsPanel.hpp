#pragma once
// The shelf that stands in for the keys: the switch between the clipboard
// and the snippets, and the snippets' list with its rows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Records/Snippet.hpp"

namespace velmoran {

enum class KeyboardShelf { clipboard, snippets };
std::string_view rawValue(KeyboardShelf shelf);
std::optional<KeyboardShelf> fromKeyboardShelfRaw(std::string_view raw);

// Two tabs on the bar line; a tap sets the shelf. The clipboard tab stays on
// the left in every language.
struct ShelfSwitch {
    KeyboardShelf shelf = KeyboardShelf::clipboard;
    std::function<void(KeyboardShelf)> setShelf;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct SnippetRow {
    Snippet snippet;
    // The text on one line, its fill tokens shown by name and the cursor as "…".
    static std::string preview(std::string_view text);
    // "snippet-" and the shortcut, or the id's first six characters.
    static std::string identifier(const Snippet& snippet);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct SnippetRowStyle {
    platform::ui::Node operator()(platform::ui::Node label, bool pressed, const platform::ui::Env& env) const;
};

// A shelf row's parts laid in one 56-point row read as one element; the
// clipboard's rows share it.
platform::ui::Node shelfRow(std::vector<platform::ui::Node> parts);

struct SnippetsPanel {
    std::vector<Snippet> items;
    std::function<void(const Snippet&)> pick;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
