#pragma once
// The dispatch table from a command's "type" to its handler, and the reading
// of command fields, where a value of the wrong JSON type counts as absent.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmoran::helper {

class Commands {
public:
    using Handler = std::function<void(const nlohmann::json& command)>;

    // Registers (or replaces) the handler of one command type.
    void add(std::string type, Handler handler);
    bool handles(std::string_view type) const;

    // Runs the handler for the command's "type". A command whose "type" is
    // missing, not a string or unknown is ignored without a reply.
    void dispatch(const nlohmann::json& command) const;

    // Field readers: nullopt when the key is absent, the command is not an
    // object, or the value has another JSON type.
    static std::optional<std::string> text(const nlohmann::json& command, std::string_view key);
    static std::optional<bool> flag(const nlohmann::json& command, std::string_view key);
    // An integral number that fits in 64 bits (3.0 counts; 3.5 and true do not).
    static std::optional<std::int64_t> integer(const nlohmann::json& command, std::string_view key);
    // Any number; booleans are not numbers.
    static std::optional<double> number(const nlohmann::json& command, std::string_view key);
    // An object, by pointer into the command (valid while the command lives).
    static const nlohmann::json* object(const nlohmann::json& command, std::string_view key);
    // An array whose every element is a string.
    static std::optional<std::vector<std::string>> texts(const nlohmann::json& command,
                                                         std::string_view key);

private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace velmoran::helper
