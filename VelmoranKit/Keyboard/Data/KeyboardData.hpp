#pragma once
// The keyboard's built-in data texts (see README in this folder).
#include <optional>
#include <string_view>

namespace velmoran::KeyboardData {

// 196 lines of ten tab-separated fields, one per keyboard language.
std::string_view languageTable();
// 417 lines: layout id, letters, numbers and symbols page ids.
std::string_view layoutIndex();
// The text of a page id ("p0" ...), or nothing.
std::optional<std::string_view> pageText(std::string_view id);

}  // namespace velmoran::KeyboardData
