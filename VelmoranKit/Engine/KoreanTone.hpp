#pragma once
// The speech level of a Korean message: plain 반말, polite -요, formal -습니다.
#include <optional>
#include <string_view>

namespace velmoran {

enum class KoreanTone { casual, yo, formal };

namespace KoreanTones {

// The speech level the text is written in; nothing when it shows none or is
// not Korean. The customary "안녕하세요" does not count against a formal text.
std::optional<KoreanTone> of(std::string_view text);

}  // namespace KoreanTones

}  // namespace velmoran
