/*
 * Keeps item lists by key, each with the clock time it was stored, all under one lock. get returns
 * a list only while it is younger than fresh. put overwrites its key and empties the whole memo
 * once it already holds more than most entries.
 */
#include "VelmoranKit/Apps/FoundMemo.hpp"

namespace velmoran {

// Without a clock given, the system clock is used.
FoundMemo::FoundMemo(std::shared_ptr<platform::Clock> clock) : clock_(clock ? std::move(clock) : platform::Clock::system()) {}

std::optional<std::vector<AppItem>> FoundMemo::get(const std::string& key) const {
    const auto now = clock_->now();
    std::lock_guard guard(lock_);
    const auto entry = kept_.find(key);
    if (entry == kept_.end() || now - entry->second.second >= fresh) return std::nullopt;
    return entry->second.first;
}

void FoundMemo::put(const std::string& key, std::vector<AppItem> items) {
    const auto now = clock_->now();
    std::lock_guard guard(lock_);
    if (kept_.size() > most) kept_.clear();
    kept_.insert_or_assign(key, std::make_pair(std::move(items), now));
}

void FoundMemo::forget() {
    std::lock_guard guard(lock_);
    kept_.clear();
}

std::size_t FoundMemo::size() const {
    std::lock_guard guard(lock_);
    return kept_.size();
}

}  // namespace velmoran
