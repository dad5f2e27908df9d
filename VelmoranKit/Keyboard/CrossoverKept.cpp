#include "VelmoranKit/Keyboard/CrossoverKept.hpp"

#include <algorithm>

namespace velmoran {

namespace {

bool holds(const std::vector<std::uint32_t>& list, std::uint32_t number) {
    return std::find(list.begin(), list.end(), number) != list.end();
}

}  // namespace

CrossoverKept::CrossoverKept(const std::vector<std::uint32_t>& givenOnce, const std::vector<std::uint32_t>& givenFirm) {
    once.assign(givenOnce.end() - static_cast<std::ptrdiff_t>(std::min(givenOnce.size(), onceLimit)), givenOnce.end());
    firm.assign(givenFirm.end() - static_cast<std::ptrdiff_t>(std::min(givenFirm.size(), firmLimit)), givenFirm.end());
    all.insert(once.begin(), once.end());
    all.insert(firm.begin(), firm.end());
}

void CrossoverKept::keep(std::uint32_t number) {
    if (holds(firm, number)) return;
    if (auto at = std::find(once.begin(), once.end(), number); at != once.end()) {
        once.erase(at);
        const bool full = firm.size() >= firmLimit;
        firm.push_back(number);
        if (full) {
            const auto oldest = firm.front();
            firm.erase(firm.begin());
            // Stored lists may hold a number twice: it stays known while
            // either list still has it.
            if (!holds(firm, oldest) && !holds(once, oldest)) all.erase(oldest);
        }
        return;
    }
    once.push_back(number);
    all.insert(number);
    if (once.size() > onceLimit) {
        const auto oldest = once.front();
        once.erase(once.begin());
        if (!holds(firm, oldest) && !holds(once, oldest)) all.erase(oldest);
    }
}

void CrossoverKept::letGo(std::uint32_t number) {
    if (!all.erase(number)) return;
    std::erase(once, number);
    std::erase(firm, number);
}

}  // namespace velmoran
