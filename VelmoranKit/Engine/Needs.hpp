#pragma once
// What a custom skill's instructions need from the user's data.
#include <optional>
#include <string_view>

#include "VelmoranKit/Engine/ContactAsk.hpp"

namespace velmoran::Needs {

// The contact field the instructions ask to be filled in, or nothing.
std::optional<ContactAsk::Field> contact(std::string_view instructions);

}  // namespace velmoran::Needs
