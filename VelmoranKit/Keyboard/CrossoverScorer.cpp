#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"

#include <algorithm>
#include <cmath>

namespace velmoran::CrossoverScorer {

float logSum(float a, float b) {
    const float m = std::max(a, b);
    if (m == -INFINITY) return -INFINITY;
    return m + std::log1p(std::exp(std::min(a, b) - m));
}

}  // namespace velmoran::CrossoverScorer
