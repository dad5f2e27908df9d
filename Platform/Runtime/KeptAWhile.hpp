#pragma once
// A few seconds' memory of answers by key, shared between threads, so that
// the reads of one run and its retries do not ask a service again. Bounded
// by starting over rather than by evicting: a put into a memory that holds
// `Bound` keys forgets them all first, even when its own key is one of them.
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

template <class Value, std::size_t Bound>
class KeptAWhile {
public:
    static constexpr std::chrono::seconds fresh{20};

    explicit KeptAWhile(std::shared_ptr<Clock> clock = Clock::system())
        : clock_(clock ? std::move(clock) : Clock::system()) {}

    // What was put for `key` less than `fresh` ago.
    std::optional<Value> get(const std::string& key) const {
        const auto now = clock_->now();
        std::lock_guard guard(lock_);
        const auto entry = kept_.find(key);
        if (entry == kept_.end() || now - entry->second.second >= fresh) return std::nullopt;
        return entry->second.first;
    }
    void put(const std::string& key, Value value) {
        const auto now = clock_->now();
        std::lock_guard guard(lock_);
        if (kept_.size() >= Bound) kept_.clear();
        kept_.insert_or_assign(key, std::make_pair(std::move(value), now));
    }
    void forget() {
        std::lock_guard guard(lock_);
        kept_.clear();
    }
    std::size_t size() const {
        std::lock_guard guard(lock_);
        return kept_.size();
    }

private:
    std::shared_ptr<Clock> clock_;
    mutable std::mutex lock_;
    std::map<std::string, std::pair<Value, Clock::Instant>> kept_;
};

}  // namespace velmoran::platform
