/*
 * Maps refinements to and from string ids: a kind by its raw name, a skill as "skill:" plus its
 * id. It also lists the standard buttons and hashes either case.
 */
#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {

namespace {
// Indexed by the enum's underlying value, so this order must match the declaration order of Kind.
constexpr std::array<std::string_view, 9> kindRaw{"shorter", "longer",  "formal",  "friendlier", "translate",
                                                  "again",   "simpler", "grammar", "bullets"};
}  // namespace

std::string_view rawValue(Refinement::Kind kind) { return kindRaw[static_cast<std::size_t>(kind)]; }

std::optional<Refinement::Kind> fromRefinementKindRaw(std::string_view raw) {
    for (Refinement::Kind kind : RefinementKinds::allCases) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

namespace {
constexpr std::string_view skillPrefix = "skill:";
}  // namespace

std::string Refinement::id() const {
    if (const Kind* k = asKind()) return std::string(rawValue(*k));
    return std::string(skillPrefix) + *skillID();
}

std::optional<Refinement> Refinement::fromID(std::string_view id) {
    // The prefix is tested first, so "skill:shorter" is a skill, not the kind shorter.
    if (id.starts_with(skillPrefix)) return skill(std::string(id.substr(skillPrefix.size())));
    if (auto k = fromRefinementKindRaw(id)) return kind(*k);
    return std::nullopt;
}

const std::vector<Refinement>& Refinement::standard() {
    static const std::vector<Refinement> buttons{
        kind(Kind::shorter),    kind(Kind::longer),    kind(Kind::formal),
        kind(Kind::friendlier), kind(Kind::translate), kind(Kind::again)};
    return buttons;
}

}  // namespace velmoran

std::size_t std::hash<velmoran::Refinement>::operator()(const velmoran::Refinement& refinement) const noexcept {
    // The case number first, then the kind's raw value or the skill's id.
    const auto* kind = refinement.asKind();
    // The seed separates the cases: a kind gives value + constant, while a skill gives (value +
    // constant + 64) ^ 1. A kind and a skill spelled alike therefore get different hashes.
    const std::size_t seed = kind ? 0 : 1;
    const std::size_t value = std::hash<std::string_view>{}(kind ? velmoran::rawValue(*kind)
                                                                 : std::string_view(*refinement.skillID()));
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
