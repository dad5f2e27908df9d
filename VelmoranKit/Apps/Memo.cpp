#include "VelmoranKit/Apps/Memo.hpp"

namespace velmoran {

Memo::Memo(std::shared_ptr<platform::Clock> clock) : clock_(clock ? std::move(clock) : platform::Clock::system()) {}

std::optional<std::vector<AccountEvent>> Memo::get(const std::string& key) const {
    const auto now = clock_->now();
    std::lock_guard guard(lock_);
    const auto entry = kept_.find(key);
    if (entry == kept_.end() || now - entry->second.second >= fresh) return std::nullopt;
    return entry->second.first;
}

void Memo::put(const std::string& key, std::vector<AccountEvent> events) {
    const auto now = clock_->now();
    std::lock_guard guard(lock_);
    if (kept_.size() >= most) kept_.clear();
    kept_.insert_or_assign(key, std::make_pair(std::move(events), now));
}

void Memo::forget() {
    std::lock_guard guard(lock_);
    kept_.clear();
}

std::size_t Memo::size() const {
    std::lock_guard guard(lock_);
    return kept_.size();
}

}  // namespace velmoran
