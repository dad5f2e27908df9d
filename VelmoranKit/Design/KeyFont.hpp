#pragma once
// The key captions' fonts: the system font's compact design at the weight
// the user picked, built once per size and weight and then served from a
// cache that any thread may ask (its lock is never held while a font is
// built). Where the compact design cannot be had, the plain system font at
// that weight stands in.
#include <functional>
#include <optional>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran::KeyFont {

// Makes the compact face of a size and weight, or nothing when the system
// cannot make it in that design.
using Provider = std::function<std::optional<platform::ui::Font>(double size, platform::ui::FontWeight weight)>;

platform::ui::Font compact(double size, KeyLabelWeight weight);
inline platform::ui::Font letter(KeyLabelWeight weight, double size) { return compact(size, weight); }
inline platform::ui::Font page(KeyLabelWeight weight) { return compact(19, weight); }
inline platform::ui::Font morePage(KeyLabelWeight weight) { return compact(17, weight); }

// The interface's weight of a caption weight.
platform::ui::FontWeight weight(KeyLabelWeight weight);
// Replaces how faces are made and empties the cache (a null provider
// restores the stand-in's own, which has the compact design).
void setProvider(Provider provider);

}  // namespace velmoran::KeyFont
