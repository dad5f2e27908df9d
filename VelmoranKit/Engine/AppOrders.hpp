#pragma once
// Short orders that change the items of one connected app: create an item,
// change an issue, append to a page, mark a task done; and an order stripped
// down to the words that name the item.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"

namespace velmoran::AppOrders {

// A new item's title (page empty), or the text to append to a page.
struct New {
    std::string text;
    std::string page;
    friend bool operator==(const New&, const New&) = default;
};

// What a change order does to an item.
struct Change {
    struct State {
        std::string state;
        friend bool operator==(const State&, const State&) = default;
    };
    struct Due {
        std::string due;
        friend bool operator==(const Due&, const Due&) = default;
    };
    struct Comment {
        std::string comment;
        friend bool operator==(const Comment&, const Comment&) = default;
    };
    struct Mine {
        friend bool operator==(const Mine&, const Mine&) = default;
    };
    std::variant<State, Due, Comment, Mine> what;
    friend bool operator==(const Change&, const Change&) = default;
};

// The words left of an order once the app's name, the request and (with
// `nouns`) the item nouns are gone; none when nothing usable is left.
std::optional<std::string> left(std::string_view text, const AppAsks::Names& row, bool nouns);
// Whether a request looks something up rather than orders it: it asks to
// search, find, show or look up, lists the app's items ("github issues
// about login"), or names an item by its key or number ("#482 on github").
bool looksUp(std::string_view text, const AppAsks::Names& row);
// The words of a request the caller is sure is an order to make or change
// one of the app's items: the title after "titled", "called" or "named", else
// what `left` leaves with the item nouns and the app's place ("on my
// todoist") out; none when the request looks something up.
std::optional<std::string> ordered(std::string_view text, const AppAsks::Names& row);
// "github: find the login bug" as the finders read a look-up that names its
// app ("find the login bug on github"); none unless the request is the app's
// name, a colon and a look-up.
std::optional<std::string> unaddressed(std::string_view text, const AppAsks::Names& row);
// A create order (the "new" reader).
std::optional<New> newItem(std::string_view text, const AppAsks::Names& row);
// The key as written and the change.
std::optional<std::pair<std::string, Change>> change(std::string_view text, const AppAsks::Names& row);
std::optional<AppItem::Stage> stage(std::string_view word);
std::optional<New> append(std::string_view text, const AppAsks::Names& row);
// The name of the task to mark done.
std::optional<std::string> finish(std::string_view text, const AppAsks::Names& row);
// The order cleaned for reading, or none when it is no order to the assistant.
std::optional<std::string> usable(std::string_view text);

}  // namespace velmoran::AppOrders
