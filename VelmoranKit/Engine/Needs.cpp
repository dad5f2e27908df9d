#include "VelmoranKit/Engine/Needs.hpp"

namespace velmoran::Needs {

bool titles(std::string_view) { return false; }

std::optional<ContactAsk::Field> contact(std::string_view) { return std::nullopt; }

}  // namespace velmoran::Needs

namespace velmoran::OpenWords {

bool asks(std::string_view) { return false; }

std::optional<std::string> asFind(std::string_view) { return std::nullopt; }

}  // namespace velmoran::OpenWords
