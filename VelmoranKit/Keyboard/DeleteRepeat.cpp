#include "VelmoranKit/Keyboard/DeleteRepeat.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmoran::DeleteRepeat {
namespace {

// Repeat n, counted in hundredths so that 1.44 stays below 1.45 however
// many repeats came before.
constexpr std::int64_t lastLetter = 11;  // 0.45 + 11 x 0.09 = 1.44

double time(std::int64_t n) {
    if (n <= lastLetter + 1) return static_cast<double>(45 + 9 * n) / 100.0;
    return static_cast<double>(153 + 18 * (n - lastLetter - 1)) / 100.0;
}

// The first repeat index whose time is later than t.
std::int64_t after(double t) {
    if (!(t >= firstRepeat)) return 0;
    double guess = t < 1.53 ? (t - firstRepeat) / letterEvery : lastLetter + 1 + (t - 1.53) / wordEvery;
    // A caller holding the key for ages still gets an answer in bounded time.
    guess = std::min(guess, 1e15);
    auto n = static_cast<std::int64_t>(std::floor(guess));
    while (n > 0 && time(n - 1) > t) --n;
    while (time(n) <= t) ++n;
    return n;
}

// More steps than any field could answer in one wake-up.
constexpr std::size_t mostSteps = 1 << 16;

}  // namespace

double next(double t) {
    if (std::isnan(t)) return firstRepeat;
    return time(after(t));
}

std::vector<Step> steps(double from, double to) {
    std::vector<Step> out;
    if (std::isnan(from) || std::isnan(to) || to < firstRepeat) return out;
    for (auto n = after(from); time(n) <= to && out.size() < mostSteps; ++n)
        out.push_back(time(n) < wordsAfter ? Step::letter : Step::word);
    return out;
}

}  // namespace velmoran::DeleteRepeat
