#pragma once
// The crossover engine's common-word tables: the packed form they travel in
// (Base64 of raw DEFLATE of UTF-8 words separated by spaces) and the choice of
// table for a keyboard language.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

namespace CrossoverWordTables {
// The packed text of a table, or nothing for a name it does not hold.
std::optional<std::string_view> packed(std::string_view name);
}  // namespace CrossoverWordTables

namespace CrossoverTongue {
// The words of a packed text, or nothing when it is not Base64, not raw
// DEFLATE or not UTF-8. An empty list is a valid answer.
std::optional<std::vector<std::string>> unpack(std::string_view packed);
// The common words of a keyboard language code in weight order; empty when
// the language has no readable table.
std::vector<std::string> list(std::string_view language);
// The same over other packed tables (name in, packed text or nothing out).
using Tables = std::function<std::optional<std::string_view>(std::string_view)>;
std::vector<std::string> list(std::string_view language, const Tables& tables);
}  // namespace CrossoverTongue

}  // namespace velmoran
