#pragma once
// Mending of proofread text toward the user's draft. For now this holds the
// shared edit distance that the checks and the translation facts lean on.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace velmoran::Faithful {

// Least number of single-element insertions, deletions and substitutions
// (each costing 1, no transposition) that turn `a` into `b`. The shared
// beginning and end are set aside first, and a single row of counters is
// kept, so memory stays linear in the shorter middle whatever the inputs.
template <typename T>
std::size_t distance(const std::vector<T>& a, const std::vector<T>& b) {
    std::size_t start = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (start < shorter && a[start] == b[start]) ++start;
    std::size_t endA = a.size();
    std::size_t endB = b.size();
    while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) {
        --endA;
        --endB;
    }
    std::size_t m = endA - start;
    std::size_t n = endB - start;
    if (m == 0) return n;
    if (n == 0) return m;
    // The row runs over the shorter middle; the distance is symmetric.
    const T* x = a.data() + start;
    const T* y = b.data() + start;
    if (n > m) {
        std::swap(x, y);
        std::swap(m, n);
    }
    std::vector<std::size_t> row(n + 1);
    for (std::size_t j = 0; j <= n; ++j) row[j] = j;
    for (std::size_t i = 1; i <= m; ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const std::size_t old = row[j];
            const std::size_t substitute = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[j] = std::min({row[j - 1] + 1, old + 1, substitute});
            diagonal = old;
        }
    }
    return row[n];
}

}  // namespace velmoran::Faithful
