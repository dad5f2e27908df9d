#pragma once
// The refine row's pieces that the panel kit needs: the hook through which a
// pill asks the row that scrolls it to bring it into view, and the fading of
// a horizontal scroll view's sides.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {

struct RevealPill {
    std::string id;
    std::function<void(const Refinement&)> show;

    // A hook with a fresh identity.
    static RevealPill make(std::function<void(const Refinement&)> show);
    friend bool operator==(const RevealPill& a, const RevealPill& b) { return a.id == b.id; }
};

inline const platform::ui::EnvKey<std::optional<RevealPill>> revealPill{"revealPill", std::nullopt};

// Fades a horizontal scroll view's leading side while content lies before it
// and its trailing side while more follows.
struct FadedSides {
    platform::ui::Node content;
    platform::ui::Node body(const platform::ui::Env& env) const;
};
platform::ui::Node fadedSides(platform::ui::Node scroll);

}  // namespace velmoran
