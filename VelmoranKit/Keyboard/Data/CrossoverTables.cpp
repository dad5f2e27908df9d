// The crossover engine's packed word tables, compiled here only.
#include <cstddef>

#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::KeyboardData {

namespace {
struct Named {
    std::string_view name;
    std::size_t text;
};
#include "VelmoranKit/Keyboard/Data/CrossoverTables.inc"
}  // namespace

std::optional<std::string_view> crossoverTable(std::string_view name) {
    for (const auto& entry : names)
        if (entry.name == name) return texts[entry.text];
    return std::nullopt;
}

}  // namespace velmoran::KeyboardData
