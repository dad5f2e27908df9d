#pragma once
// What a custom skill's instructions need of the user's data, and requests to
// open or go to something.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Find/ContactAsk.hpp"

namespace velmoran::Needs {

// Whether the instructions ask for the user's calendar.
bool calendar(std::string_view instructions);
// Whether the calendar facts gathered for the skill should name the events
// rather than only the busy times.
bool titles(std::string_view instructions);
// The field of a contact card the skill needs, if any.
std::optional<ContactAsk::Field> contact(std::string_view instructions);

}  // namespace velmoran::Needs

namespace velmoran::OpenWords {

// Whether a text asks to open or go to something ("open the roadmap", "회의록 열어줘").
bool asks(std::string_view text);
// The find request an open request stands for, or nothing.
std::optional<std::string> asFind(std::string_view text);

}  // namespace velmoran::OpenWords
