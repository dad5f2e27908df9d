#pragma once
// A way to refine a result: a kind of refinement (shorter, more formal, ...)
// or one of the user's skills, named by its id.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmoran {

class Refinement {
public:
    enum class Kind { shorter, longer, formal, friendlier, translate, again, simpler, grammar, bullets };

    static Refinement kind(Kind kind) { return Refinement(kind); }
    static Refinement skill(std::string id) { return Refinement(std::move(id)); }

    // The kind, or nullptr for a skill refinement.
    const Kind* asKind() const { return std::get_if<Kind>(&value_); }
    // The skill's id, or nullptr for a kind refinement.
    const std::string* skillID() const { return std::get_if<std::string>(&value_); }

    // The kind's raw value, or "skill:" followed by the skill's id.
    std::string id() const;
    // Reads an id back: "skill:" and what follows it (possibly nothing) is a
    // skill; any other id must be a kind's raw value exactly.
    static std::optional<Refinement> fromID(std::string_view id);

    // shorter, longer, formal, friendlier, translate, again.
    static const std::vector<Refinement>& standard();

    friend bool operator==(const Refinement&, const Refinement&) = default;

private:
    explicit Refinement(Kind kind) : value_(kind) {}
    explicit Refinement(std::string id) : value_(std::move(id)) {}
    std::variant<Kind, std::string> value_;
};

namespace RefinementKinds {
inline constexpr std::array<Refinement::Kind, 9> allCases{
    Refinement::Kind::shorter,   Refinement::Kind::longer, Refinement::Kind::formal,
    Refinement::Kind::friendlier, Refinement::Kind::translate, Refinement::Kind::again,
    Refinement::Kind::simpler,   Refinement::Kind::grammar, Refinement::Kind::bullets};
}  // namespace RefinementKinds

// "shorter", "longer", "formal", "friendlier", "translate", "again",
// "simpler", "grammar", "bullets".
std::string_view rawValue(Refinement::Kind kind);
// Exact and case-sensitive.
std::optional<Refinement::Kind> fromRefinementKindRaw(std::string_view raw);

}  // namespace velmoran

template <>
struct std::hash<velmoran::Refinement> {
    std::size_t operator()(const velmoran::Refinement& refinement) const noexcept;
};
