#pragma once
// What the prompt builders share: a package with the builders' usual flags,
// and character counts.
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Writing.hpp"

namespace velmoran::Prompts::parts {

// ownWords set; retry, freer and startsOver clear; no other ask.
inline Writing package(std::string instructions, std::vector<Writing::Turn> examples, std::string ask, int limit) {
    Writing w;
    w.instructions = std::move(instructions);
    w.examples = std::move(examples);
    w.ask = std::move(ask);
    w.ownWords = true;
    w.limit = limit;
    return w;
}

inline int length(std::string_view text) { return static_cast<int>(platform::characterCount(text)); }

inline std::string lines(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) out += '\n';
        out.append(part);
        first = false;
    }
    return out;
}

}  // namespace velmoran::Prompts::parts
