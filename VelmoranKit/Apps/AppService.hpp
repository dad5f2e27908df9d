#pragma once
// Which provider signs each connectable app in, and the scopes the app needs,
// asks for and writes with. The order of the rows is part of the table.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmoran {

struct AppService {
    struct Choosing {
        std::string id;
        bool isNeeded = false;
        friend bool operator==(const Choosing&, const Choosing&) = default;
    };

    std::string app;
    std::string provider;
    std::set<std::string> needs;
    std::set<std::string> asks;
    std::optional<std::set<std::string>> writes;
    std::vector<Choosing> chooses;
    bool isMany = true;

    bool isReadOnly() const { return !writes.has_value(); }

    static const std::vector<AppService>& all();
    // The row of an app id (exact, case-sensitive), or none.
    static std::optional<AppService> of(const std::string& app);
};

}  // namespace velmoran
