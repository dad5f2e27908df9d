#pragma once
// A coach mark: while it is in force only its key may be touched.
#include <functional>
#include <optional>

#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

// The events the keyboard container reports to the host.
enum class KeyboardEvent { railOpened, result, inserted, failed };

struct Coach {
    std::optional<Key> key;          // the one key it lets through, or none
    std::function<void()> run;       // the key was pressed
    std::function<void()> refused;   // another touch was refused
};

}  // namespace velmoran
