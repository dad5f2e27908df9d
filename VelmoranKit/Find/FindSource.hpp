#pragma once
// A place the assistant can look things up in (a connected app, a mail box,
// the web search, the music player, ...): its vocabulary, its reader of
// requests, and the look-up itself.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

// A search request for one source.
struct FindAsk {
    // What to give back from the found item.
    enum class Want { item, title, link, state, text, date };

    std::string app;
    std::string words;
    std::optional<std::string> number;  // the item number when one was named (then equal to words)
    Want want = Want::item;
    std::string draft;     // the request exactly as given
    std::string language;  // "ko" when it holds a Hangul syllable

    friend bool operator==(const FindAsk&, const FindAsk&) = default;
};

std::string_view rawValue(FindAsk::Want want);
std::optional<FindAsk::Want> fromWantRaw(std::string_view raw);

// How a request names a source.
struct FindGrammar {
    std::vector<std::string> names;  // matched literally, without case
    std::vector<std::string> nouns;
    // With nouns: a Korean request may leave the app name out when a noun occurs.
    bool owns = false;
    // A pattern an item number of the source matches; no capturing groups.
    std::optional<std::string> number;

    friend bool operator==(const FindGrammar&, const FindGrammar&) = default;

    // The shared reader of English and Korean find requests: an ask for
    // `app`, or nothing when the text is not a find request in this grammar.
    std::optional<FindAsk> read(std::string_view text, std::string_view app) const;
    // The words a search around the source's names asks for ("search slack
    // for the budget sheet", "look up the budget sheet in slack", "find login
    // on github"): never the search's own words, nor a leading article.
    // Nothing when the text is not such a search.
    std::optional<std::string> searched(std::string_view text) const;
};

class FindSource {
public:
    virtual ~FindSource() = default;

    virtual std::string app() const = 0;
    virtual FindGrammar grammar() const = 0;
    // By default the grammar's reading of the draft's text for this app.
    virtual std::optional<FindAsk> reads(const AskedDraft& draft) const { return grammar().read(draft.text, app()); }
    // The items found, in the order to offer them; empty when nothing was found.
    virtual std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) = 0;
    virtual bool isReady() const { return true; }
    // The full text of an item, where the source can fetch one.
    virtual std::optional<std::string> body(const FoundItem&, std::stop_token) { return std::nullopt; }

    // The catalogue's display name of the source's app.
    std::string name() const;
};

}  // namespace velmoran
