/*
 * Builds the shared pasteboard operations (lookup by type, snapshot, restore, replacing with text)
 * on five virtual primitives, and implements those primitives for MemoryPasteboard over an item
 * vector guarded by one mutex. Each mutating primitive in MemoryPasteboard moves the change count
 * forward.
 */
#include "Platform/Desktop/Pasteboard.hpp"

namespace velmoran::platform {

// Items are scanned in order, so when two items hold the same type only the first one's data is
// returned.
std::optional<std::string> Pasteboard::data(std::string_view type) const {
    for (const auto& item : items()) {
        if (auto it = item.find(type); it != item.end()) return it->second;
    }
    return std::nullopt;
}

PasteboardSnapshot Pasteboard::snapshot() const {
    // The count first: a change racing the read then shows up as a newer
    // count later, never as an older one.
    PasteboardSnapshot snap;
    snap.changeCount = changeCount();
    snap.items = items();
    return snap;
}

void Pasteboard::restore(const PasteboardSnapshot& snapshot) {
    clearContents();
    // Skipping the write for an empty snapshot saves a change-count step; restoring one item moves
    // the count on by two (clear, then write).
    if (!snapshot.items.empty()) writeItems(snapshot.items);
}

void Pasteboard::setText(std::string_view text) {
    clearContents();
    setData(PasteboardType::plainText, text);
}

std::int64_t MemoryPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

std::vector<PasteboardItem> MemoryPasteboard::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

std::int64_t MemoryPasteboard::clearContents() {
    std::lock_guard lock(mutex_);
    items_.clear();
    return ++changeCount_;
}

bool MemoryPasteboard::setData(std::string_view type, std::string_view data) {
    std::lock_guard lock(mutex_);
    // After clearContents this creates the single first item, so setText leaves exactly one item
    // holding only plain text.
    if (items_.empty()) items_.emplace_back();
    items_.front().insert_or_assign(std::string(type), std::string(data));
    ++changeCount_;
    return true;
}

bool MemoryPasteboard::writeItems(const std::vector<PasteboardItem>& items) {
    std::lock_guard lock(mutex_);
    items_.insert(items_.end(), items.begin(), items.end());
    ++changeCount_;
    return true;
}

}  // namespace velmoran::platform
