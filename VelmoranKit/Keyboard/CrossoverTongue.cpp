#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

#include <array>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"

namespace velmoran {

namespace CrossoverWordTables {

std::optional<std::string_view> packed(std::string_view name) { return KeyboardData::crossoverTable(name); }

}  // namespace CrossoverWordTables

namespace CrossoverTongue {
namespace {

// Keyboard codes whose table has another name; an empty name means the
// language has no table (and does not fall back to its base code either).
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> aliases{{
    {"nn", "nb"}, {"sr-Latn", "sr-Latn"}, {"sma", ""}, {"ars", "ar"}, {"eu-FR", "eu"},
    {"mai", "hi"}, {"doi", "hi"}, {"brx", ""}, {"sa", ""}, {"kok", "mr"}, {"ks", "ur"},
    {"ks-Deva", ""}, {"sd-Deva", ""}, {"sat-Deva", ""}, {"ms-Arab", ""},
}};

std::optional<std::string_view> alias(std::string_view code) {
    for (const auto& [from, to] : aliases)
        if (from == code) return to;
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> unpack(std::string_view packed) {
    const auto text = Packed::text(packed);
    if (!text || !platform::isValidUtf8(*text)) return std::nullopt;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find(' ', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) words.emplace_back(text->substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<std::string> list(std::string_view language) { return list(language, CrossoverWordTables::packed); }

std::vector<std::string> list(std::string_view language, const Tables& tables) {
    const auto mapped = alias(language);
    std::array<std::string_view, 2> candidates{mapped.value_or(language), {}};
    if (!mapped) {
        const auto dash = language.find('-');
        if (dash != std::string_view::npos) candidates[1] = language.substr(0, dash);
    }
    for (const auto name : candidates) {
        if (name.empty()) continue;
        const auto text = tables(name);
        if (!text) continue;
        if (auto words = unpack(*text)) return std::move(*words);
    }
    return {};
}

}  // namespace CrossoverTongue

}  // namespace velmoran
