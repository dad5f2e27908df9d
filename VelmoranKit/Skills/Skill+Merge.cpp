// The three-way merge of two edited copies of one skill, field by field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

namespace {

namespace p = platform;

// Texts are equal the way the platform's strings are: canonically. Equal
// bytes settle it without normalizing.
bool same(std::string_view a, std::string_view b) {
    return a == b || p::canonicallyEqual(a, b);
}

bool same(const std::string& a, const std::string& b) {
    return same(std::string_view(a), std::string_view(b));
}

bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

bool same(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

template <typename T>
bool same(const T& a, const T& b) {
    return a == b;
}

// Whoever left a field as it was in `base` takes the other side's value;
// when both changed it, the winner's value (already in `result`) stays.
template <typename T>
void mergeField(T& result, const T& base, const T& mine, const T& theirs) {
    if (same(mine, base)) {
        result = theirs;
    } else if (same(theirs, base)) {
        result = mine;
    }
}

}  // namespace

Skill Skill::merge(const Skill& base, const Skill& mine, const Skill& theirs, bool mineWins) {
    Skill result = mineWins ? mine : theirs;
    mergeField(result.name, base.name, mine.name, theirs.name);
    mergeField(result.color, base.color, mine.color, theirs.color);
    mergeField(result.icon, base.icon, mine.icon, theirs.icon);
    mergeField(result.instructions, base.instructions, mine.instructions, theirs.instructions);
    mergeField(result.apps, base.apps, mine.apps, theirs.apps);
    mergeField(result.runsFrom.railStop, base.runsFrom.railStop, mine.runsFrom.railStop, theirs.runsFrom.railStop);
    mergeField(result.runsFrom.key, base.runsFrom.key, mine.runsFrom.key, theirs.runsFrom.key);
    mergeField(result.deleted, base.deleted, mine.deleted, theirs.deleted);
    return result;
}

Skill Skill::keeping(const Skill& changesFrom, const Skill& on) const {
    return merge(changesFrom, *this, on, true);
}

}  // namespace velmoran
