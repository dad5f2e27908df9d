/*
 * Builds a dictionary error's message from the dictionary name, the kind's raw name and the
 * detail. It also gives each kind its raw name for that message.
 */
#include "Platform/Intelligence/SpellChecker.hpp"

#include <utility>

namespace velmoran::platform {

SpellCheckerError::SpellCheckerError(Kind kind, std::string dictionary, const std::string& detail)
    : std::runtime_error("dictionary " + dictionary + " " + std::string(rawValue(kind)) + ": " + detail),
      kind_(kind),
      dictionary_(std::move(dictionary)) {}

std::string_view rawValue(SpellCheckerError::Kind kind) {
    switch (kind) {
        case SpellCheckerError::Kind::missing: return "missing";
        case SpellCheckerError::Kind::empty: return "empty";
        case SpellCheckerError::Kind::damaged: return "damaged";
    }
    // A value outside the enum reads as damaged.
    return "damaged";
}

}  // namespace velmoran::platform
