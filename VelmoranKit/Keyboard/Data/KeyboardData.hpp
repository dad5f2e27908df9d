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

// The packed word data (Base64 of raw DEFLATE of words separated by spaces).
// The crossover engine's common-word table of a table name, or nothing.
std::optional<std::string_view> crossoverTable(std::string_view name);
// The prediction word list of a list name, or nothing.
std::optional<std::string_view> predictionList(std::string_view name);
// The phrase list of a list name (phrases joined by " | "), or nothing.
std::optional<std::string_view> phraseList(std::string_view name);
// The Korean word list, in lines of 120 characters.
std::string_view koreanList();
// The Korean particles and endings, in one line.
std::string_view koreanEndings();

// The letter tables: alphabet, "\n", order, "\n", Base64 of raw DEFLATE of
// the coded table. The table of a two-letter language code, or nothing.
std::optional<std::string_view> letterTable(std::string_view code);
// The Korean jamo trigram table, Base64 of its 38,148 bytes.
std::string_view koreanJamoTable();
// The English letter trigram table, Base64 of its 18,954 bytes.
std::string_view englishLetterTable();

}  // namespace velmoran::KeyboardData
