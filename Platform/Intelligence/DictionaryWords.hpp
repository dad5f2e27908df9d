#pragma once
// The words of a Hunspell dictionary, read from its two files: the stems of
// the .dic file and, while that stays cheap, the forms its one-step prefix
// and suffix rules of the .aff file make of them ("walk/SDG" gives walk,
// walks, walked, walking). Stems and forms that the dictionary marks as never
// suggested, forbidden, only inside compounds or needing an affix are left
// out, and so are words with digits, spaces or periods. The words come out
// as UTF-8 in NFC, whatever encoding the dictionary declares.
#include <cstddef>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Intelligence/WordList.hpp"

namespace velmoran::platform {

struct DictionaryWords {
    // The encoding the .aff file declares with SET, ISO8859-1 when none.
    std::string encoding;
    // Stems first, in the .dic file's order, then the forms.
    WordList words;
    // How many stem lines the .dic file holds.
    std::size_t stems = 0;
    // False when the forms would have passed `budget` and only stems are given.
    bool expanded = true;
    // False when words were left out for the budget: stems past it, or all
    // the forms.
    bool complete = true;
};

// A dictionary's text that cannot be read as one.
struct DictionaryTextError : std::exception {
    explicit DictionaryTextError(std::string why) : why(std::move(why)) {}
    const char* what() const noexcept override { return why.c_str(); }
    std::string why;
};

// The encoding an .aff text declares (its SET line), or ISO8859-1.
std::string declaredEncoding(std::string_view aff);
// The text converted from a Hunspell encoding name to UTF-8; throws
// DictionaryTextError for an unknown encoding.
std::string toUtf8(std::string_view text, const std::string& encoding);
// A UTF-8 word in a Hunspell encoding, or nothing when one of its
// characters has no place there (or the encoding is unknown).
std::optional<std::string> fromUtf8(std::string_view word, const std::string& encoding);

// Reads the words of an .aff and .dic text pair. Throws DictionaryTextError
// when the .dic text has no count line or no stem, or the encoding is
// unknown; Cancelled when `stop` fires.
DictionaryWords readDictionaryWords(std::string_view aff, std::string_view dic, std::size_t budget,
                                    std::stop_token stop = {});

}  // namespace velmoran::platform
