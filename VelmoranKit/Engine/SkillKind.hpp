#pragma once
// The kinds of a user's own skill instructions (a list, a summary, a tone...)
// and the worked examples that show the writing model each kind.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

enum class SkillKind { list, summary, longer, tone, mail, social, format, choose };

// An instruction, the text it is run on, and the finished text.
struct SkillExample {
    std::string instructions;
    std::string draft;
    std::string finished;
    friend bool operator==(const SkillExample&, const SkillExample&) = default;
};

namespace SkillKinds {

// The order the kinds' cues are tested in.
inline constexpr std::array<SkillKind, 8> allCases{SkillKind::list,   SkillKind::summary, SkillKind::longer,
                                                   SkillKind::tone,   SkillKind::mail,    SkillKind::social,
                                                   SkillKind::format, SkillKind::choose};

// The kinds whose cues the instructions match, in that order.
std::vector<SkillKind> of(std::string_view instructions);
// At most four examples that fit the instructions, in Korean or English,
// always with one in which the text holds an order that is reworked, not
// obeyed.
std::vector<SkillExample> chosen(std::string_view instructions, bool korean);
// Every example of a language's bank, kind by kind.
const std::vector<SkillExample>& bank(SkillKind kind, bool korean);
// The example whose text holds an order.
const SkillExample& injected(bool korean);

}  // namespace SkillKinds

}  // namespace velmoran
