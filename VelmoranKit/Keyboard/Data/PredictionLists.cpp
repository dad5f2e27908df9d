// The packed prediction word lists and phrase lists, compiled here only.
#include <cstddef>

#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::KeyboardData {

namespace {
struct Named {
    std::string_view name;
    std::size_t text;
};
// Both generated files name their arrays alike.
namespace words {
#include "VelmoranKit/Keyboard/Data/PredictionLists.inc"
}  // namespace words
namespace phrases {
#include "VelmoranKit/Keyboard/Data/PhraseLists.inc"
}  // namespace phrases

template <std::size_t N, std::size_t M>
std::optional<std::string_view> find(const Named (&names)[N], const std::string_view (&texts)[M],
                                     std::string_view name) {
    for (const auto& entry : names)
        if (entry.name == name) return texts[entry.text];
    return std::nullopt;
}
}  // namespace

std::optional<std::string_view> predictionList(std::string_view name) {
    return find(words::names, words::texts, name);
}

std::optional<std::string_view> phraseList(std::string_view name) {
    return find(phrases::names, phrases::texts, name);
}

}  // namespace velmoran::KeyboardData
