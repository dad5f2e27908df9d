#pragma once
// The web search as a find source: a request to search Google for some words
// is answered with the results page's link, ready to insert or open. No
// network call is made; the look-up only builds the link.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class GoogleSearch final : public FindSource {
public:
    static constexpr std::string_view id = "google";

    // The search words of a request to search Google, or nothing.
    static std::optional<std::string> words(std::string_view text);
    // The results page for the words; nothing for empty words.
    static std::optional<std::string> link(std::string_view words);
    // The words a results link searches for: its query must be exactly one
    // "q" with a value that is not blank.
    static std::optional<std::string> wordsIn(std::string_view link);

    std::string app() const override { return std::string(id); }
    FindGrammar grammar() const override { return {}; }
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // One certain item holding the link, or none when no link can be made.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;
};

}  // namespace velmoran
