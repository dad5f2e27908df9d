#include "VelmoranKit/Keyboard/KoreanWords.hpp"

namespace velmoran {

// The table ships no words yet.
bool KoreanWords::has(std::string_view, bool) const { return false; }

}  // namespace velmoran
