#pragma once
// What the suggestion bar offers to paste, and the host's hooks that read
// the pasteboard.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmoran {

struct PasteOffer {
    std::string text;  // empty while the copy has not been read
    std::int64_t change = 0;  // the pasteboard's change count of this copy
    double at = 0;            // when the copy was made (uptime seconds)
    bool saysLink = false;    // for an unread copy: the host says it holds a link

    bool isRead() const { return !text.empty(); }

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
