#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {

namespace {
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

const std::vector<Refinement>& Refinement::standard() {
    static const std::vector<Refinement> buttons{
        kind(Kind::shorter),    kind(Kind::longer),    kind(Kind::formal),
        kind(Kind::friendlier), kind(Kind::translate), kind(Kind::again)};
    return buttons;
}

}  // namespace velmoran

std::size_t std::hash<velmoran::Refinement>::operator()(const velmoran::Refinement& refinement) const noexcept {
    if (const auto* kind = refinement.asKind()) return std::hash<int>{}(static_cast<int>(*kind));
    return std::hash<std::string>{}(*refinement.skillID()) ^ 0x9e3779b97f4a7c15ULL;
}
