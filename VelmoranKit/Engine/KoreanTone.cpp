/*
 * Sorts a Korean message into a speech level. A casual or polite register read by Lang::registerOf
 * decides the result directly, and polite splits into formal or -요. Otherwise a casual verb ending
 * counts only when Lang::detect answers "ko".
 */
#include "VelmoranKit/Engine/KoreanTone.hpp"

#include <string>

#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

const Find::Pattern greeting("안녕하세요");
const Find::Pattern casualEnding(
    R"([가-힣](?:아|어|야|해|돼|줘|봐|와|자|래|게|지|니|냐|겨|려|켜|혀|쳐|져|워|대|래)(?:[.!?~,… ㅠㅜㅋㅎ]|$)|(?:^| )(?:가|자|와|봐|사|타)(?:[.!?~,…ㅠㅜㅋㅎ]|$))");

}  // namespace

std::optional<KoreanTone> KoreanTones::of(std::string_view text) {
    const auto level = Lang::registerOf(text);
    if (level == Lang::Register::casual) return KoreanTone::casual;
    if (level == Lang::Register::polite) {
        return Lang::formal(Find::replace(greeting, text, "안녕하십니까")) ? KoreanTone::formal : KoreanTone::yo;
    }
    if (Find::has(casualEnding, text) && Lang::detect(text, {"ko"}) == "ko") return KoreanTone::casual;
    return std::nullopt;
}

}  // namespace velmoran
