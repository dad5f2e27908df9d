#pragma once
// One registered pattern per app of the app table, assembled from the app's
// row by a rule of the file that defines it (at namespace scope).
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::AppAsks {

class PerApp {
public:
    // A row the rule gives none for has no pattern.
    using Make = std::optional<std::string> (*)(const Names&);

    explicit PerApp(Make make, bool exactly = false, std::source_location where = std::source_location::current())
        : table_(rows(make), where, exactly) {}

    // The row's pattern, or nullptr.
    const Find::Pattern* of(const Names& row) const { return table_.find(row.app); }

    bool has(const Names& row, std::string_view text) const {
        const Find::Pattern* p = of(row);
        return p != nullptr && Find::has(*p, text);
    }
    std::optional<Find::Groups> first(const Names& row, std::string_view text) const {
        const Find::Pattern* p = of(row);
        return p == nullptr ? std::nullopt : Find::first(*p, text);
    }
    // The text unchanged when the row has no pattern.
    std::string replace(const Names& row, std::string_view text, std::string_view templ) const {
        const Find::Pattern* p = of(row);
        return p == nullptr ? std::string(text) : Find::replace(*p, text, templ);
    }

private:
    static std::vector<std::pair<std::string, std::string>> rows(Make make) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Names& row : table()) {
            if (auto text = make(row)) out.emplace_back(row.app, std::move(*text));
        }
        return out;
    }

    Find::PatternTable table_;
};

// The group, or the empty text when it took no part.
inline std::string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : std::string(); }

}  // namespace velmoran::AppAsks
