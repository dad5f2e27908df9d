#pragma once

// A value many threads read and a few replace, each replacement whole.

#include <memory>
#include <mutex>
#include <utility>

namespace velmoran::platform {

// Readers copy the pointer under a short lock. libstdc++ 12's
// std::atomic<std::shared_ptr> releases its lock after a load with relaxed
// ordering, so a load and a later store of another thread are not ordered
// and ThreadSanitizer reports them.
template <typename T>
class Published {
public:
    Published() = default;
    explicit Published(std::shared_ptr<const T> value) : value_(std::move(value)) {}

    std::shared_ptr<const T> load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void store(std::shared_ptr<const T> value) {
        std::shared_ptr<const T> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(value_, std::move(value));
        }
        // The old value ends here, outside the lock, should it be the last.
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
};

}  // namespace velmoran::platform
