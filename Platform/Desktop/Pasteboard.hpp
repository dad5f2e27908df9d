#pragma once
// The general pasteboard: a list of items, each holding data under one or
// more types, and a change count that moves on every change, so a writer can
// tell later whether what it put there is still there.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

// One item: its data (bytes) by type.
using PasteboardItem = std::map<std::string, std::string, std::less<>>;

namespace PasteboardType {
inline constexpr std::string_view plainText = "public.utf8-plain-text";
// Marks content that clipboard managers should not record.
inline constexpr std::string_view transient = "org.nspasteboard.TransientType";
}  // namespace PasteboardType

struct PasteboardSnapshot {
    std::vector<PasteboardItem> items;
    std::int64_t changeCount = 0;
};

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::int64_t changeCount() const = 0;
    virtual std::vector<PasteboardItem> items() const = 0;
    // Empties the pasteboard; returns the new change count.
    virtual std::int64_t clearContents() = 0;
    // Puts data under `type` on the first item (made when there is none).
    virtual bool setData(std::string_view type, std::string_view data) = 0;
    // Appends whole items.
    virtual bool writeItems(const std::vector<PasteboardItem>& items) = 0;

    // The data of the first item that has `type`.
    std::optional<std::string> data(std::string_view type = PasteboardType::plainText) const;
    PasteboardSnapshot snapshot() const;
    // Puts the snapshot's items back (leaving the pasteboard empty when it
    // had none); the change count moves on, it is not rewound.
    void restore(const PasteboardSnapshot& snapshot);
    // Replaces everything with one plain-text item.
    void setText(std::string_view text);
};

// A pasteboard in this process's memory. Thread-safe.
class MemoryPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override;
    std::vector<PasteboardItem> items() const override;
    std::int64_t clearContents() override;
    bool setData(std::string_view type, std::string_view data) override;
    bool writeItems(const std::vector<PasteboardItem>& items) override;

private:
    mutable std::mutex mutex_;
    std::vector<PasteboardItem> items_;
    std::int64_t changeCount_ = 0;
};

}  // namespace velmoran::platform
