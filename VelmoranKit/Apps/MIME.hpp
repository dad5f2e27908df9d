#pragma once
// The raw pieces of an Internet mail message made plain text: encoded words
// in header values, Content-Type values, transfer encodings, charsets, and the
// choice of a multipart's text. Nothing throws: bad input always gives some
// text, every text returned is valid UTF-8, and each function reads only a
// bounded prefix of its input.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MIME {

// One RFC 2047 encoded word: charset, letter, encoded text.
extern const Find::Pattern encodedWord;

// The value with every encoded word ("=?charset?B|Q?text?=") decoded; a value
// without "=?" comes back as it is, any other is read to 8000 characters.
std::string header(std::string_view value);

struct ContentType {
    std::string type;                               // trimmed, lowercased
    std::map<std::string, std::string> parameters;  // names lowercased, values as written
    friend bool operator==(const ContentType&, const ContentType&) = default;
};
// ("text/plain", none) when absent.
ContentType contentType(const std::optional<std::string>& value);

// Body bytes as text in the declared charset, or the first of the usual
// charsets that reads them, or UTF-8 with bad sequences replaced.
std::string string(std::string_view bytes, const std::optional<std::string>& charset);

// Bytes with the transfer encoding ("base64", "quoted-printable") undone;
// any other name, or none, passes them through.
std::string decode(std::string_view bytes, const std::optional<std::string>& transferEncoding);

// "_" reads as a space in the Q form of encoded words, not in bodies.
std::string quotedPrintable(std::string_view bytes, bool underscoreIsSpace);

struct Part {
    std::string type;  // lowercased media type
    std::string text;  // already plain
};
// A multipart's text: every part's for mixed and the like; for an
// alternative, the plain part unless it is much thinner than the other.
std::optional<std::string> best(const std::vector<Part>& parts, bool alternative);

}  // namespace velmoran::MIME
