/*
 * Maps each CloudFailure case to a row with its name and user sentence. Rows are indexed by the
 * enum's numeric value, so their order must follow Case's declaration.
 */
#include "VelmoranKit/Cloud/CloudFailure.hpp"

#include <array>
#include <string_view>

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

struct Row {
    std::string_view name;
    std::string_view line;
};
constexpr std::array<Row, 7> rows{{
    {"noCredits", "No credits left. Get more in Velmoran."},
    {"unavailable", "That isn't available right now."},
    {"failed", "The cloud didn't answer. Try again."},
    {"signedOut", "Sign in to Velmoran to use the cloud."},
    {"notFound", "Nothing like that was found."},
    {"refused", "The model won't write this one."},
    {"rateLimited", "Too many at once. Try again in a moment."},
}};

}  // namespace

// Depends on the case alone; any payload is ignored.
std::string CloudFailure::line() const { return Words::shown(rows[static_cast<std::size_t>(case_)].line); }

// data() ends with a null character because each view comes from a string literal.
const char* CloudFailure::what() const noexcept { return rows[static_cast<std::size_t>(case_)].name.data(); }

}  // namespace velmoran
