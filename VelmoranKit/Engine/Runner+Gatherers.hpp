#pragma once
// What the runner's searches of connected apps and its gatherers share: the
// read steps they announce, and the rule for errors a read may drop.
#include <exception>
#include <source_location>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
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

// Whether a read may drop `error` unseen: a failure of a connected service
// or one the run's own flow names (access, a choice, a refusal).
bool droppable(const std::exception_ptr& error);

// Runs `body`; an error it throws counts as `fallback`, except that a
// cancellation (or any error once `token` is stopped) is let through. An
// error no read may drop unseen goes to the failure observer first.
template <class Body, class Value>
auto orDropped(const std::stop_token& token, Value fallback, Body&& body,
               std::source_location where = std::source_location::current()) -> Value {
    try {
        return body();
    } catch (...) {
        keepCancellation(token);
        if (!droppable(std::current_exception())) platform::handle({std::current_exception(), where});
        return fallback;
    }
}

}  // namespace velmoran::reads
