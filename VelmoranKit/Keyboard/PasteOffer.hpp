#pragma once
// What the suggestion bar offers to paste, and the host's hooks that read
// the pasteboard.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct PasteOffer {
    std::string text;         // empty while the copy has not been read
    std::int64_t change = 0;  // the pasteboard's change count of this copy
    platform::Date at;        // when the copy was made
    bool saysLink = false;    // for an unread copy: the host says it holds a link

    bool isRead() const { return !text.empty(); }
    // A read copy is a link when its trimmed text is one http(s) URL with a host.
    bool isLink() const;
    // The chip's label: a link's host without "www.", else the first
    // non-empty line with its white space made single; "" while unread.
    std::string shown() const;

    friend bool operator==(const PasteOffer&, const PasteOffer&) = default;
};

struct CopyReader {
    // The pasteboard's text for a change count, or none.
    std::function<std::optional<std::string>(std::int64_t change)> read;
    // Which text was handed over for a copy.
    std::function<void(const std::string& text, std::int64_t change)> handed;
    bool button = false;
};

}  // namespace velmoran
