#pragma once
// Which key a finger meant at touch-down: the nearest key with a tolerant
// rectangle, then, among the character keys around it, the distance from
// each key's learnt centre traded against how likely its letter comes next.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace velmoran::TouchModel {

// A character key's text to the likelihood it comes next; nothing for no opinion.
using Weight = std::function<std::optional<double>(const std::string& key)>;

struct Sigmas {
    double slow = 5;
    double fast = 7.5;
};

// Squared distance from a point to a rectangle; 0 inside or on the border.
double distance(platform::Point point, const platform::Rect& rect);
const KeyFrame* nearest(platform::Point point, const std::vector<KeyFrame>& frames);
double sigma(std::optional<double> pace, double slow, double fast);
std::optional<Key> resolve(platform::Point point, const std::vector<KeyFrame>& frames, const Weight& weight,
                           const TouchCalibration* learned, std::optional<double> pace, Sigmas sigmas = {});

}  // namespace velmoran::TouchModel
