#pragma once
// Names for the cases of parameterised suites, so that every CTest name is
// readable, the same from build to build, and can be picked with `ctest -R`.
// Without a generator GoogleTest numbers the cases and CTest appends the
// printed parameter, which for a plain struct is its raw bytes (pointers
// included).
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

namespace velmoran::testing {

// What a case name may hold: ASCII letters and digits, with every other run
// of characters (spaces, punctuation, other scripts) as one underscore.
inline std::string caseName(std::string_view label, std::size_t maxLength = 60) {
    std::string out;
    bool gap = false;
    for (unsigned char c : label) {
        if (std::isalnum(c) && c < 0x80) {
            if (gap && !out.empty()) out += '_';
            gap = false;
            out += static_cast<char>(c);
            if (out.size() >= maxLength) break;
        } else {
            gap = true;
        }
    }
    return out;
}

// A case's own name as it stands (cases that carry a `name` or `label` are
// named by hand, uniquely); otherwise the label from `labelOf` (by default
// the case as printed, which needs a PrintTo) followed by the case's index,
// which keeps names unique when labels repeat or hold no ASCII at all.
template <class LabelOf = std::nullptr_t>
struct CaseNames {
    LabelOf labelOf = nullptr;

    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        const auto& p = info.param;
        if constexpr (std::is_same_v<LabelOf, std::nullptr_t> && requires { std::string_view(p.name); }) {
            return caseName(p.name, 200);
        } else if constexpr (std::is_same_v<LabelOf, std::nullptr_t> && requires { std::string_view(p.label); }) {
            return caseName(p.label, 200);
        } else {
            std::string label;
            if constexpr (std::is_same_v<LabelOf, std::nullptr_t>) {
                label = ::testing::PrintToString(p);
            } else {
                label = labelOf(p);
            }
            std::string name = caseName(label);
            return (name.empty() ? std::string("case") : name) + "_" + std::to_string(info.index);
        }
    }
};

template <class LabelOf>
CaseNames<LabelOf> caseNamesBy(LabelOf labelOf) {
    return CaseNames<LabelOf>{std::move(labelOf)};
}

}  // namespace velmoran::testing
