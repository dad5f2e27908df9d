#pragma once
// Named trees that `keyboard-preview` can draw. A library registers its own
// at namespace scope:
//   static const ui::FixtureRegistration sample{"stand-in-sample", [](const ui::Env& env) { ... }};
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "Platform/UI/Node.hpp"

namespace velmoran::platform::ui {

using FixtureRoot = std::function<Node(const Env&)>;

namespace Fixtures {
void add(std::string name, FixtureRoot root);
// Every registered fixture, by name.
const std::map<std::string, FixtureRoot>& all();
const FixtureRoot* find(std::string_view name);
}  // namespace Fixtures

struct FixtureRegistration {
    FixtureRegistration(std::string name, FixtureRoot root) { Fixtures::add(std::move(name), std::move(root)); }
};

}  // namespace velmoran::platform::ui
