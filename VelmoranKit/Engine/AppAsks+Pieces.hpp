#pragma once
// Pattern pieces and readers shared by the app question files.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/AppAsks.hpp"

namespace velmoran::AppAsks {

namespace pieces {
// The Korean request to show or find.
inline const std::string show =
    "(?:좀 ?)?(?:다 ?|전부 ?|쭉 ?)?(?:보여|알려|찾아|불러|정리해|가져와|넣어|적어) ?(?:줘|줄래|주라|줘봐)";
// The Korean tail that asks what is there, or asks to be shown.
inline const std::string left =
    "(?:뭐 ?뭐? ?(?:있지|있더라|남았지|남았더라|남은 ?거|였지)|뭐지|뭐더라|몇 ?개(?:나)? ?(?:남았지|있지|지)|남은 ?거 ?뭐지|목록|리스트|" + show + ")";
// A pull request, in Korean or English.
inline const std::string pr = "(?:pr|피알|풀 ?리퀘스트|풀 ?리퀘)";
}  // namespace pieces

namespace detail {
// A Slack message or link a named person sent: the query and the want.
// `refused` is set when the question has that form but names no sender
// ("the link from him"): then no looser reading is tried either.
std::optional<std::pair<AppQuery, FindAsk::Want>> message(const Asking::Plain& plain, bool& refused);
// Looser Slack questions: a few words with the app's name and a person.
std::optional<Read> looseMessage(const Asking::Plain& plain, const Names& row, const std::vector<platform::Date>& days);
// Whether the question asks for the user's own items of the app.
bool mine(const Asking::Plain& plain, const Names& row);
}  // namespace detail

}  // namespace velmoran::AppAsks
