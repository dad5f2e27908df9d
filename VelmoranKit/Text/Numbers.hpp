#pragma once
// The numbers of a text: its distinct runs of digits. The lowest of the facts
// a rewrite must keep, read both by the fact checks and by the amount reader,
// so it stands apart from either.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Facts {

// The distinct maximal runs of ASCII digits (full-width digits read as ASCII),
// in order of first appearance. "07" and "7" are different numbers.
std::vector<std::string> numbers(std::string_view in);

}  // namespace velmoran::Facts
