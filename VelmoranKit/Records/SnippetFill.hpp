#pragma once
// Putting a snippet into a field: its fill tokens ("{date}", "{time}",
// "{day}", "{clipboard}", "{cursor}") replaced, and where the cursor must
// stand afterwards; and finding the snippet whose shortcut was just typed.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/Snippet.hpp"

namespace velmoran {

struct SnippetFill {
    enum class Token { date, time, day, clipboard, cursor };
    static constexpr std::array<Token, 5> allTokens{Token::date, Token::time, Token::day, Token::clipboard,
                                                    Token::cursor};

    std::string text;
    // UTF-16 units from the end of `text` back to the first cursor token.
    std::size_t cursorBack = 0;

    // Dates in `locale` (an ICU locale id), the user's calendar and time zone.
    static SnippetFill fill(const Snippet& snippet, platform::Date now, std::string_view locale,
                            const std::optional<std::string>& copied);

    friend bool operator==(const SnippetFill&, const SnippetFill&) = default;
};

std::string_view rawValue(SnippetFill::Token token);
// Exact and case-sensitive.
std::optional<SnippetFill::Token> fromSnippetFillTokenRaw(std::string_view raw);
// "{" + the raw value + "}".
std::string written(SnippetFill::Token token);
// The token's name in the interface language.
std::string label(SnippetFill::Token token);

// The offer of a snippet whose shortcut was typed, with the shortcut as it
// stands in the field.
struct SnippetHit {
    Snippet snippet;
    std::string typed;
    friend bool operator==(const SnippetHit&, const SnippetHit&) = default;
};

class SnippetShortcuts {
public:
    // The first snippet of each stored (tidied) shortcut.
    explicit SnippetShortcuts(const std::vector<Snippet>& snippets);
    static const SnippetShortcuts none;

    bool isEmpty() const { return byShortcut_.empty(); }
    // The snippet whose shortcut is the word that ends the text; only white
    // space ends a word, and a text ending in white space matches nothing.
    std::optional<Snippet> match(std::string_view before) const;

private:
    std::map<std::string, Snippet, std::less<>> byShortcut_;
};

// The text to fill a clipboard token with: the newest text entry (the first
// of equals in list order), pictures and empty texts passed over.
std::optional<std::string> newestText(const std::vector<ClipItem>& items);

}  // namespace velmoran
