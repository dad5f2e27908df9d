#pragma once
// The results of a pure function of a text for the last few texts it was
// asked about, on the calling thread. A run asks the same questions of the
// same draft again for every piece, candidate and check; the answer for a
// text it has just seen is handed back instead of worked out again. Only for
// functions whose answer depends on nothing but the key.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmoran::platform {

template <class Value, std::size_t Size = 16>
class RecentResults {
public:
    // The value kept for `key`, else what `make` gives, kept for next time.
    template <class Make>
    Value get(std::string_view key, Make&& make) {
        const std::size_t hash = std::hash<std::string_view>{}(key);
        for (const auto& entry : entries_) {
            if (entry && entry->hash == hash && entry->key == key) return entry->value;
        }
        Value value = make();
        entries_[next_] = Entry{hash, std::string(key), value};
        next_ = (next_ + 1) % Size;
        return value;
    }

private:
    struct Entry {
        std::size_t hash;
        std::string key;
        Value value;
    };
    std::array<std::optional<Entry>, Size> entries_{};
    std::size_t next_ = 0;
};

}  // namespace velmoran::platform
