#pragma once
// What the runner's searches of connected apps and its gatherers share: the
// read steps they announce, and the rule for errors a read may drop.
#include <exception>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran::reads {

// The pair of steps of a read of a connected app: "Looking in Notion" while
// it reads, "Looked in Notion" once it has.
RunEvent looking(const FindSource& source);
RunEvent looked(const FindSource& source);
// "Nothing like that is in Linear."
std::string nothingIn(std::string_view name);
// The sentence for a place the maps know nothing of, quoting the words.
std::string mapsHaveNo(std::string_view words);

// The spoken name an app's requests are worded with: the last of its names,
// or its id.
std::string spokenName(std::string_view app);

// The pieces of a text between single blanks, empty pieces dropped.
inline std::vector<std::string> blankSplit(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(' ', start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

// Called from the handler of an error a read may drop: a stopped run ends as
// a cancellation whatever the source threw on its way out.
inline void keepCancellation(const std::stop_token& token) { platform::checkCancelled(token); }

// Runs `body`; an error it throws counts as `fallback`, except that a
// cancellation (or any error once `token` is stopped) is let through.
template <class Body, class Value>
auto orDropped(const std::stop_token& token, Value fallback, Body&& body) -> Value {
    try {
        return body();
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        keepCancellation(token);
        return fallback;
    }
}

}  // namespace velmoran::reads
