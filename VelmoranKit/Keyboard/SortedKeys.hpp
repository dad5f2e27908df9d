#pragma once
// The binary search the word indexes share over their sorted byte keys.
#include <cstddef>
#include <string_view>

namespace velmoran::SortedKeys {

// The first of `count` sorted entries (`entry(i)` gives entry i's bytes) that
// is not less than `key`; with `past`, the first after every entry that also
// starts with `key`. The entries starting with a key are those from
// lower(key, false) up to lower(key, true).
template <class Entry>
std::size_t lower(std::size_t count, const Entry& entry, std::string_view key, bool past) {
    std::size_t low = 0, high = count;
    while (low < high) {
        const auto middle = low + (high - low) / 2;
        const std::string_view e = entry(middle);
        if (past ? (e < key || e.starts_with(key)) : e < key) low = middle + 1;
        else high = middle;
    }
    return low;
}

}  // namespace velmoran::SortedKeys
