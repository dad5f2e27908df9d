#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Runner.hpp"

namespace velmoran {

int Runner::weight(const std::vector<Problem>& problems) {
    int sum = 0;
    for (const Problem& problem : problems) sum += Problem::weight(problem.kind());
    return sum;
}

}  // namespace velmoran
