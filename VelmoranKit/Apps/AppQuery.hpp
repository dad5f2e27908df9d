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

// One item read from a connected app, as every reader gives it.
struct AppItem {
    enum class Kind { issue, page, message, pullRequest, task, event };
    enum class Stage { waiting, going, done, dropped };

    std::string app;
    std::string account;  // the account's key
    Kind kind = Kind::issue;
    std::string id;
    std::string key;    // the key the user knows it by ("ENG-12", "acme/app#482"); may be empty
    std::string title;
    std::string state;  // as the app words it
    std::optional<Stage> stage;
    std::string person;
    std::optional<platform::Date> due;
    bool dueHasTime = false;
    std::optional<platform::Date> start;
    std::optional<platform::Date> end;
    std::optional<platform::Date> updated;
    std::optional<std::string> link;
    std::string place;
    std::string team;
    std::string excerpt;
    std::vector<std::string> links;

    friend bool operator==(const AppItem&, const AppItem&) = default;
};

}  // namespace velmoran
