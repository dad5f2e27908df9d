#pragma once
// A button: its label drawn by a style that knows whether the button is held
// down, a tap that runs its action, and one element for touches and
// accessibility. Gestures of the button's own (a hold alongside the tap)
// are added by `gestures` to the same element.
#include <functional>
#include <string>

#include "Platform/UI/Node.hpp"

namespace velmoran::platform::ui {

using ButtonStyle = std::function<Node(Node label, bool pressed, const Env& env)>;

struct Button {
    Node label;
    ButtonStyle style;
    std::function<void()> action;
    std::string id;
    std::function<Node(Node element, const Env& env)> gestures;

    Node body(const Env& env) const {
        const auto pressed = env.state<bool>("pressed", false);
        Node styled = style ? style(label, pressed.get(), env) : label;
        // The modifiers that set return the node itself: move it out once.
        Node element = std::move(styled).button().onTap(action);
        if (!id.empty()) element.a11y->identifier = id;
        element.handlers->pressing = [pressed](bool on) {
            if (pressed.get() != on) pressed.set(on);
        };
        if (gestures) return gestures(std::move(element), env);
        return element;
    }
};

}  // namespace velmoran::platform::ui
