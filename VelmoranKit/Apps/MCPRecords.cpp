#include "VelmoranKit/Apps/MCPRecords.hpp"

#include <array>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

std::map<std::string, std::string> MCPServer::Use::parameters() const {
    auto all = may;
    for (const auto& [name, kind] : must) all[name] = kind;
    return all;
}

void to_json(nlohmann::json& json, const MCPTool& tool) {
    json = nlohmann::json::object();
    if (tool.name) json["name"] = *tool.name;
    json["takes"] = tool.takes;
    if (tool.headers) json["headers"] = *tool.headers;
}

void from_json(const nlohmann::json& json, MCPTool& tool) {
    tool = MCPTool{};
    tool.takes = json.at("takes").get<std::set<std::string>>();
    if (json.contains("name") && !json.at("name").is_null()) tool.name = json.at("name").get<std::string>();
    if (json.contains("headers") && !json.at("headers").is_null()) {
        tool.headers = json.at("headers").get<std::map<std::string, std::string>>();
    }
}

namespace {
constexpr std::array<std::string_view, 5> problemNames{"gone", "refused", "invalid", "changed", "unsure"};
}

std::string_view rawValue(MCPProblem::Case value) { return problemNames[static_cast<std::size_t>(value)]; }

MCPProblem MCPProblem::lacking(std::string tool) {
    MCPProblem problem(changed);
    problem.tool = std::move(tool);
    return problem;
}

const char* MCPProblem::what() const noexcept { return problemNames[static_cast<std::size_t>(value)].data(); }

}  // namespace velmoran
