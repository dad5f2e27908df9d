#pragma once
// The shared state of the user's AI assistants, as far as the app catalogue
// asks it. Assistants are switched on by the host's configuration, which the
// helper does not carry: none is offered or connected here, and each one's
// card says it isn't connected.
#include <string>
#include <string_view>
#include <utility>

#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran::Assistants {

// Whether the assistant can be offered at all.
inline bool isAvailable(std::string_view) { return false; }

// Connected, and the user's agreement to send text to it on record.
inline bool isConnected(std::string_view) { return false; }

// What the app shows for an assistant that cannot run.
inline std::pair<std::string, std::string> card(std::string_view id) {
    const auto entry = Assistant::of(id);
    const std::string name = entry ? entry->name : std::string(id);
    return {Words::filled("%@ isn't connected", {name}), Words::shown("Connect it in the app, and skills can use it.")};
}

}  // namespace velmoran::Assistants
