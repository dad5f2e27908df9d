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
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct RevealPill {
    std::string id;
    std::function<void(const Refinement&)> show;

    // A hook with a fresh identity.
    static RevealPill make(std::function<void(const Refinement&)> show);
    friend bool operator==(const RevealPill& a, const RevealPill& b) { return a.id == b.id; }
};

inline const platform::ui::EnvKey<std::optional<RevealPill>> revealPill{"revealPill", std::nullopt};

// Fades a horizontal scroll view's leading side over 18 points while content
// lies before it and its trailing side over 30 points while more follows.
struct FadedSides {
    platform::ui::Node content;
    static constexpr double leading = 18;
    static constexpr double trailing = 30;
    platform::ui::Node body(const platform::ui::Env& env) const;
};
platform::ui::Node fadedSides(platform::ui::Node scroll);

// A still picture of the result panel with a choice of result buttons, for
// the host app's settings; nothing in it takes a touch.
struct ResultButtonsPicture {
    std::vector<Refinement> buttons;
    std::vector<Skill> skills;
    std::string text;
    // The caption of the panel's first button.
    static std::string insert();
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
