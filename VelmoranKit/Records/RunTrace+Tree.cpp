// The trace as the keyboard shows it: its tree of rows, spans, summary and
// the live view that fits a room of rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

using Row = RunTrace::Row;

bool working(const RunStep& step) { return step.state == RunStep::State::working; }

// Keeps only ids the catalog knows as apps, in first-seen order and without duplicates.
void addApp(std::vector<std::string>& apps, const std::string& id) {
    if (AppCatalog::isApp(id) && std::find(apps.begin(), apps.end(), id) == apps.end()) apps.push_back(id);
}

// A step's rows, itself first, then its parts' to depth 3.
void subtree(const RunTrace& trace, const RunStep& step, int depth, std::vector<Row>& out) {
    out.push_back(Row{step, depth});
    // Roots are depth 0, so at most four levels are listed; the cap also ends any parent loop
    // between steps.
    if (depth >= 3) return;
    for (const RunStep& part : trace.parts(step.id)) subtree(trace, part, depth + 1, out);
}

}  // namespace

bool RunTrace::failed() const {
    return std::any_of(steps.begin(), steps.end(), [](const RunStep& s) { return s.state == RunStep::State::failed; });
}

std::vector<std::string> RunTrace::apps() const {
    std::vector<std::string> out;
    for (const RunStep& step : steps) addApp(out, step.id);
    return out;
}

std::vector<std::string> RunTrace::apps(std::string_view under) const {
    std::vector<std::string> out;
    for (const RunStep& part : parts(under)) addApp(out, part.id);
    return out;
}

// A step naming itself as parent is left out, so it is never its own part.
std::vector<RunStep> RunTrace::parts(std::string_view of) const {
    std::vector<RunStep> out;
    for (const RunStep& step : steps) {
        if (step.parent && *step.parent == of && step.id != of) out.push_back(step);
    }
    return out;
}

std::vector<RunStep> RunTrace::roots() const {
    // These views point into steps, which must not change while the set and map are in use.
    std::set<std::string_view> ids;
    for (const RunStep& step : steps) ids.insert(step.id);
    std::map<std::string_view, std::size_t> position;
    for (std::size_t i = 0; i < steps.size(); ++i) position.emplace(steps[i].id, i);
    // The earliest position in a subtree; a step seen twice on one path ends the walk.
    std::function<std::size_t(const RunStep&, std::set<std::string_view>&)> earliest =
        [&](const RunStep& step, std::set<std::string_view>& seen) {
            // For a duplicate id, position holds the first index, since emplace never overwrites.
            std::size_t least = position[step.id];
            if (!seen.insert(step.id).second) return least;
            for (const RunStep& part : parts(step.id)) least = std::min(least, earliest(part, seen));
            return least;
        };
    std::vector<std::pair<std::size_t, RunStep>> found;
    for (const RunStep& step : steps) {
        // A step naming itself as parent belongs nowhere else: it stands as a root.
        const bool root = !step.parent || !ids.contains(*step.parent) || *step.parent == step.id;
        if (!root) continue;
        std::set<std::string_view> seen;
        found.emplace_back(earliest(step, seen), step);
    }
    // Roots sort by the earliest step anywhere in their subtree, with ties kept in list order:
    // root X at 5 with a part at 1 comes before root Y at 3.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RunStep> out;
    for (auto& [at, step] : found) out.push_back(std::move(step));
    return out;
}

std::vector<Row> RunTrace::rows() const {
    std::vector<Row> out;
    for (const RunStep& root : roots()) subtree(*this, root, 0, out);
    return out;
}

// Covers the step and its direct parts only; if any is working there is no span, otherwise it runs
// from the earliest start to the latest end.
std::optional<double> RunTrace::span(const RunStep& step) const {
    std::vector<RunStep> all = parts(step.id);
    all.push_back(step);
    std::optional<platform::Date> first, last;
    for (const RunStep& s : all) {
        if (working(s)) return std::nullopt;
        if (s.started && (!first || *s.started < *first)) first = s.started;
        if (s.ended && (!last || *s.ended > *last)) last = s.ended;
    }
    if (!first || !last) return std::nullopt;
    return std::max(0.0, last->since(*first));
}

std::optional<RunStep> RunTrace::model() const {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        // When there are several model steps, the newest wins.
        if (it->id == RunStep::model) return *it;
    }
    return std::nullopt;
}

std::string RunTrace::summary() const {
    std::string first;
    const auto read = apps();
    if (!read.empty()) {
        std::vector<std::string> names;
        for (const auto& id : read) names.push_back(AppCatalog::info(id).name);
        first = Words::filled("Read %@", {Words::list(names)});
    } else {
        // The model step is not counted, and %lld in the localized pattern is replaced by hand; a
        // pattern without it stays as it is.
        const auto count = std::count_if(steps.begin(), steps.end(), [](const RunStep& s) { return s.id != RunStep::model; });
        first = Words::shown("%lld steps");
        if (const auto at = first.find("%lld"); at != std::string::npos) first.replace(at, 4, std::to_string(count));
    }
    // A middle dot joins the first part to the model's title.
    if (const auto m = model()) return first + " \u00B7 " + m->title;
    return first;
}

// Narrow unit, one decimal, in the Words locale; non-finite values show as 0, and on an ICU
// failure a plain "%.1fs" is used.
std::string RunTrace::seconds(double value) {
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(Words::locale().c_str());
    const auto formatted = NumberFormatter::withLocale(locale)
                               .unit(icu::MeasureUnit::getSecond())
                               .unitWidth(UNUM_UNIT_WIDTH_NARROW)
                               .precision(Precision::fixedFraction(1))
                               .formatDouble(std::isfinite(value) ? value : 0, status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1fs", std::isfinite(value) ? value : 0.0);
        return buffer;
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

RunTrace::Live RunTrace::live(int room) const {
    // A room of zero or less counts as one row.
    const std::size_t R = static_cast<std::size_t>(std::max(room, 1));
    std::vector<std::vector<Row>> full;
    for (const RunStep& root : roots()) {
        // The model step and its parts stay out of the live view.
        if (root.id == RunStep::model) continue;
        full.emplace_back();
        subtree(*this, root, 0, full.back());
    }
    std::vector<std::vector<Row>> shown = full;
    const auto total = [&](std::size_t from) {
        std::size_t n = 0;
        for (std::size_t g = from; g < shown.size(); ++g) n += shown[g].size();
        return n;
    };
    const auto anyWorking = [](const std::vector<Row>& group) {
        return std::any_of(group.begin(), group.end(), [](const Row& r) { return working(r.step); });
    };
    // Finished groups collapse to their root, oldest first, until the rows fit.
    for (auto& group : shown) {
        if (total(0) <= R) break;
        // Only groups with no working row collapse, and the loop stops once the total fits, so
        // newer groups keep their parts.
        if (group.size() > 1 && !anyWorking(group)) group.resize(1);
    }
    // w is the first group still working, or the group count when none is.
    std::size_t w = shown.size();
    for (std::size_t g = 0; g < shown.size(); ++g) {
        if (anyWorking(shown[g])) {
            w = g;
            break;
        }
    }
    // L is the most groups that may be folded; it stops before the last group, so at least one
    // group stays visible.
    const std::size_t L = shown.empty() ? 0 : std::min(w, shown.size() - 1);
    std::size_t f = L;
    // f is the first kept group: the earliest start whose remaining rows, plus one summary row
    // when something is folded, fit; if none fits, every group before L is folded.
    for (std::size_t candidate = 0; candidate < L; ++candidate) {
        if (total(candidate) + (candidate > 0 ? 1 : 0) <= R) {
            f = candidate;
            break;
        }
    }
    // Folding is undone when the room is under two rows or when it saves nothing over the summary
    // row it costs.
    if (f > 0 && (R < 2 || total(f) + 1 >= total(0))) f = 0;

    Live out;
    for (std::size_t g = 0; g < f; ++g) {
        // The folded count and apps come from the full groups, so collapsed parts still count.
        out.folded += static_cast<int>(full[g].size());
        for (const Row& row : full[g]) addApp(out.apps, row.step.id);
    }
    for (std::size_t g = f; g < shown.size(); ++g) out.rows.insert(out.rows.end(), shown[g].begin(), shown[g].end());
    // One row is left for the folded summary when something is folded. With R 3 and shown group
    // sizes 1, 1, 3, f is 2, 4 rows fold, K is 2, and the rows are the last group's root plus its
    // newest row.
    const std::size_t K = std::max<std::size_t>(f > 0 ? R - 1 : R, 1);
    if (out.rows.size() > K) {
        const std::vector<Row>& last = shown.back();
        // If the last group is shorter than K, the newest K rows are kept across groups; otherwise
        // its root and its K-1 newest rows are kept.
        if (last.size() < K) {
            out.rows.erase(out.rows.begin(), out.rows.end() - static_cast<std::ptrdiff_t>(K));
        } else {
            std::vector<Row> kept{last.front()};
            kept.insert(kept.end(), last.end() - static_cast<std::ptrdiff_t>(K - 1), last.end());
            out.rows = std::move(kept);
        }
    }
    return out;
}

}  // namespace velmoran
