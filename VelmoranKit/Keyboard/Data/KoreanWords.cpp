// The packed Korean word list and endings, compiled here only.
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::KeyboardData {

namespace {
#include "VelmoranKit/Keyboard/Data/KoreanWords.inc"
}  // namespace

std::string_view koreanList() { return list; }
std::string_view koreanEndings() { return endings; }

}  // namespace velmoran::KeyboardData
