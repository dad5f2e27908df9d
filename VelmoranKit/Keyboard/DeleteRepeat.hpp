#pragma once
// The schedule of a held delete key, measured from the moment it went down:
// single characters first, then whole words.
#include <vector>

namespace velmoran::DeleteRepeat {

enum class Step { letter, word };

inline constexpr double firstRepeat = 0.45;
inline constexpr double letterEvery = 0.09;
inline constexpr double wordsAfter = 1.45;
inline constexpr double wordEvery = 0.18;

// The first repeat strictly later than `t`.
double next(double after);
// One step per repeat time c with from < c <= to, in time order.
std::vector<Step> steps(double from, double to);

}  // namespace velmoran::DeleteRepeat
