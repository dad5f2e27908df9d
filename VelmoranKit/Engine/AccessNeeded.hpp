#pragma once
// What a run lacks before it can go on: a place the user must name, or an
// app, permission or connection. Any source a run reads may throw them.
#include <exception>
#include <string>
#include <utility>

namespace velmoran {

// The run needs the user to name a place first (a saved place of a kind not
// set yet, say); the engine turns it into the run's needsPlace event.
struct PlaceNeeded : std::exception {
    std::string word;

    explicit PlaceNeeded(std::string word) : word(std::move(word)) {}
    const char* what() const noexcept override { return "a place is needed"; }
    friend bool operator==(const PlaceNeeded& a, const PlaceNeeded& b) { return a.word == b.word; }
};

// The run needs an app, permission or connection it lacks ("calendar",
// "contacts", "gmail"); the engine turns it into the run's needsAccess event.
struct AccessNeeded : std::exception {
    std::string app;

    explicit AccessNeeded(std::string app) : app(std::move(app)) {}
    const char* what() const noexcept override { return "access is needed"; }
    friend bool operator==(const AccessNeeded& a, const AccessNeeded& b) { return a.app == b.app; }
};

}  // namespace velmoran
