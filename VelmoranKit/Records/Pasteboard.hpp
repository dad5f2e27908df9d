#pragma once
// The phone's system pasteboard as the clipboard watch sees it. The change
// count, the type identifiers and the yes-or-no questions read no content;
// reading the text or bytes is a read of content, which the system may
// refuse. The keyboard's host gives the conformer over its platform; this
// system has none, so there is no default (tests script one).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::int64_t changeCount() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool contains(const std::vector<std::string>& types) const = 0;
    // Whether text is offered; a platform conformer answers without reading.
    virtual bool hasText() const { return string().has_value(); }
    // Nothing when there is no text or the read is refused.
    virtual std::optional<std::string> string() const = 0;
    virtual std::vector<std::string> allTypes() const { return {}; }
    virtual std::optional<std::string> data(const std::string&) const { return std::nullopt; }
    // Makes the bytes the pasteboard's new contents; the change count moves.
    virtual void put(const std::string&, const std::string&) {}
};

}  // namespace velmoran
