#pragma once
// What to read from one connected app, and the normalised state of an item.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct AppQuery {
    // Which items: one by its key, those matching words (empty: no words),
    // the user's own, or the pull requests waiting for the user's review.
    struct Key {
        std::string key;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Words {
        std::string words;
        friend bool operator==(const Words&, const Words&) = default;
    };
    struct Mine {
        friend bool operator==(const Mine&, const Mine&) = default;
    };
    struct Reviews {
        friend bool operator==(const Reviews&, const Reviews&) = default;
    };
    using What = std::variant<Key, Words, Mine, Reviews>;

    enum class Kinds { issues, pulls };
    enum class State { open, merged, closed, any };
    enum class Role { mine, assigned, authored };

    What what = Words{};
    std::optional<std::string> person;  // the sender or person the items are from
    std::vector<platform::Date> days;   // the days the items must fall on
    bool withLink = false;              // only items that carry a link
    int most = 8;
    std::optional<Kinds> kinds;         // nothing: both, or not applicable
    State state = State::any;
    Role role = Role::mine;

    friend bool operator==(const AppQuery&, const AppQuery&) = default;
};

struct AppItem {
    enum class Stage { waiting, going, done, dropped };
};

}  // namespace velmoran
