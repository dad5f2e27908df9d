#pragma once
// The numbers of crossings the user refused: once, or at least twice.
#include <cstdint>
#include <set>
#include <vector>

namespace velmoran {

struct CrossoverKept {
    static constexpr std::size_t onceLimit = 300;
    static constexpr std::size_t firmLimit = 1000;

    std::vector<std::uint32_t> once;  // oldest first
    std::vector<std::uint32_t> firm;  // oldest first
    std::set<std::uint32_t> all;      // every number of once and firm

    CrossoverKept() = default;
    // From stored lists: the newest of each, within its limit.
    CrossoverKept(const std::vector<std::uint32_t>& once, const std::vector<std::uint32_t>& firm);

    void keep(std::uint32_t number);
    void letGo(std::uint32_t number);

    friend bool operator==(const CrossoverKept&, const CrossoverKept&) = default;
};

}  // namespace velmoran
