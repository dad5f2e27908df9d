// The keyboard model's looks: the theme in force and the colours made from it.
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

void KeyboardModel::setTheme(KeyboardTheme theme) {
    if (theme == look_.theme) return;
    look_.theme = std::move(theme);
    observers_.tell("theme");
    setColors(KeyboardColors(look_.theme));
}

}  // namespace velmoran
