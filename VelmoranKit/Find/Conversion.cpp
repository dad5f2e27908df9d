/*
 * Builds and reads "⟦kind digit⟧" placeholders. make offsets the index from U+2460, and index
 * subtracts it from a capture's first scalar.
 */
#include "VelmoranKit/Find/Conversion.hpp"

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::Placeholder {

std::string make(char kind, std::size_t index) {
    return "⟦" + std::string(1, kind) + platform::fromScalar(firstIndex + static_cast<char32_t>(index)) + "⟧";
}

std::optional<std::size_t> index(std::string_view capture) {
    const std::u32string scalars = platform::toUtf32(platform::prefixCharacters(capture, 1));
    if (scalars.empty() || scalars.front() < firstIndex) return std::nullopt;
    return static_cast<std::size_t>(scalars.front() - firstIndex);
}

}  // namespace velmoran::Placeholder
