#pragma once
// What every key view shares: the keyboard's measures and fixed colours, the
// fade the keys view hands each key, and the environment values through which
// a host tells the key views how much room lies above the keys, whether the
// keyboard is a still picture, and which key's callout to show.
#include <optional>

#include "Platform/UI/Color.hpp"
#include "Platform/UI/Env.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

struct KeyFade {
    bool blank = false;     // the space bar is a trackpad: captions hide, keys dim
    bool fromMenu = false;  // the trackpad began while the rail menu was up
    friend bool operator==(const KeyFade&, const KeyFade&) = default;
};

namespace KeyboardMetrics {

inline constexpr double keyHeight = 43;
inline constexpr double gap = 6;
inline constexpr double rowGap = 11;
inline constexpr double side = 6.5;
inline constexpr double corner = 8.5;
inline constexpr double height = 211;

// Light and dark pairs, made once.
const platform::ui::Color& plate();
const platform::ui::Color& key();
const platform::ui::Color& label();
const platform::ui::Color& onLabel();

}  // namespace KeyboardMetrics

inline const platform::ui::EnvKey<bool> keyboardIsPicture{"keyboardIsPicture", false};
inline const platform::ui::EnvKey<double> keyboardHeadroom{"keyboardHeadroom", 0};
inline const platform::ui::EnvKey<std::optional<Key>> keyCalloutPreview{"keyCalloutPreview", std::nullopt};

}  // namespace velmoran
