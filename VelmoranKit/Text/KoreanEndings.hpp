#pragma once
// Rewrites the endings of Korean sentences between the polite -요 style and
// the formal -습니다 style without a model: only the last word of each
// sentence changes, and a word no rule covers stays as it is.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::KoreanEndings {

// 해요 -> 합니다, 할게요 -> 하겠습니다.
std::string formal(std::string_view text);
// 합니다 -> 해요, 학생입니다 -> 학생이에요.
std::string soft(std::string_view text);

}  // namespace velmoran::KoreanEndings
