/*
 * Lists the text, the whole answer and the opened draft as the fact sources, and joins those three
 * with line breaks.
 */
#include "VelmoranKit/Engine/RefineGiven.hpp"

#include "VelmoranKit/Engine/Prompts.hpp"

namespace velmoran {

std::vector<std::string> RefineGiven::sources() const { return {text, whole, Prompts::open(draft)}; }

std::string RefineGiven::joinedSources() const {
    const auto all = sources();
    return all[0] + "\n" + all[1] + "\n" + all[2];
}

}  // namespace velmoran
