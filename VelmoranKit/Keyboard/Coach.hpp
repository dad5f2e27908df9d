#pragma once
// A coach mark: while it is in force only its key may be touched.
#include <functional>
#include <optional>
#include <string_view>

#include "Platform/UI/Env.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

// The events the keyboard container reports to the host.
enum class KeyboardEvent { railOpened, result, inserted, failed };

struct Coach {
    std::optional<Key> key;          // the one key it lets through, or none
    std::function<void()> run;       // the key was pressed
    std::function<void()> refused;   // another touch was refused
};

// Set by a container for the views below it while a coach mark is shown.
inline const platform::ui::EnvKey<bool> coached{"coached", false};

// The view preference that carries the on-screen place of an insert: views
// publish their bounds under this key, and the last present value in view
// order wins (a view that publishes nothing never erases one).
struct InsertPlace {
    static constexpr std::string_view key = "insertPlace";
};

}  // namespace velmoran
