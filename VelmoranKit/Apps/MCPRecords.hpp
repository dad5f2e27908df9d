#pragma once
// What the program expects of a remote MCP server, the fit of a listed tool
// kept per account, and the failures of a particular item or change.
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

struct MCPServer {
    struct Use {
        std::map<std::string, std::string> must;  // parameter name to kind word
        std::map<std::string, std::string> may;
        bool writes = false;
        std::vector<std::string> also;

        // Every parameter with its kind; one named in both counts with its `must` kind.
        std::map<std::string, std::string> parameters() const;
    };
    enum class Era { modern, handshake };

    std::string url;
    std::map<std::string, Use> tools;
    Era era = Era::modern;
};

struct MCPTool {
    std::optional<std::string> name;
    std::set<std::string> takes;
    std::optional<std::map<std::string, std::string>> headers;
    friend bool operator==(const MCPTool&, const MCPTool&) = default;
};

void to_json(nlohmann::json& json, const MCPTool& tool);
void from_json(const nlohmann::json& json, MCPTool& tool);

struct MCPProblem : std::exception {
    enum Case { gone, refused, invalid, changed, unsure };
    MCPProblem(Case value) : value(value) {}  // NOLINT: thrown as its case
    // The server no longer lists a tool the program cannot do without.
    static MCPProblem lacking(std::string tool);
    const char* what() const noexcept override;
    friend bool operator==(const MCPProblem& a, const MCPProblem& b) { return a.value == b.value; }
    friend bool operator==(const MCPProblem& a, Case b) { return a.value == b; }
    Case value;
    std::string tool;  // changed by lacking() only: the tool missing
};

std::string_view rawValue(MCPProblem::Case value);

}  // namespace velmoran

template <>
struct std::hash<velmoran::MCPProblem> {
    std::size_t operator()(const velmoran::MCPProblem& problem) const noexcept {
        return std::hash<int>()(static_cast<int>(problem.value));
    }
};
