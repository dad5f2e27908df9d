/*
 * Finds the program's directory and reads the flat string settings kept beside it in Info.json.
 * main() takes the directory from the /proc/self/exe link, and uses the working directory if that
 * link cannot be read. info() reads the whole file, parses it without exceptions and keeps only
 * the members whose values are strings, giving an empty map on any failure.
 */
#include "Platform/Foundation/Bundle.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "Platform/Foundation/Json.hpp"

namespace velmoran::platform {

namespace {
// A dictionary of a few dozen short settings; anything larger is not ours.
constexpr std::uintmax_t largestInfo = 1 << 20;
}  // namespace

Bundle::Bundle(std::filesystem::path directory) : directory_(std::move(directory)) {}

Bundle Bundle::main() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // If current_path fails as well, it returns an empty path, and info() then looks for Info.json
    // relative to the working directory.
    if (error) return Bundle(std::filesystem::current_path(error));
    return Bundle(executable.parent_path());
}

std::map<std::string, std::string> Bundle::info() const {
    std::map<std::string, std::string> strings;
    const auto path = directory_ / "Info.json";
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // file_size fails for a missing file and for a directory, so both give the empty map; the cap
    // keeps an oversized file out of memory.
    if (error || size > largestInfo) return strings;
    std::ifstream file(path, std::ios::binary);
    if (!file) return strings;
    std::ostringstream text;
    text << file.rdbuf();
    // With allow_exceptions false, malformed text parses to a discarded value, which is not an
    // object, so it is caught by the next check.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object()) return strings;
    for (const auto& [key, value] : json.items())
        if (value.is_string()) strings.emplace(key, value.get<std::string>());
    return strings;
}

}  // namespace velmoran::platform
