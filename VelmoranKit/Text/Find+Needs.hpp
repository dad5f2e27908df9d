#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Find {

// Texts of which every match of `pattern` holds at least one, as written in
// the pattern; empty when the pattern's text does not prove any. A search of
// a long text that holds none of them is answered without the engine.
std::vector<std::string> needs(std::string_view pattern, bool exactly = false);

}  // namespace velmoran::Find
