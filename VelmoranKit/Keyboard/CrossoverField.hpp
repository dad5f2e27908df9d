#pragma once
// The kind of field the crossover engine works in; stored as its raw value.
#include <optional>
#include <string_view>

namespace velmoran {

enum class CrossoverField { text, chat, search, social, form, closed };
inline constexpr CrossoverField allCrossoverFields[] = {CrossoverField::text,   CrossoverField::chat,
                                                        CrossoverField::search, CrossoverField::social,
                                                        CrossoverField::form,   CrossoverField::closed};
std::string_view rawValue(CrossoverField field);
std::optional<CrossoverField> fromCrossoverFieldRaw(std::string_view raw);

}  // namespace velmoran
