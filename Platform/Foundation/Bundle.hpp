#pragma once
// The host program's bundle: the directory of its executable and the
// information dictionary shipped beside it ("Info.json"), where a build sets
// its client ids, hosts and feature switches.
#include <filesystem>
#include <map>
#include <string>

namespace velmoran::platform {

class Bundle {
public:
    explicit Bundle(std::filesystem::path directory);
    // The directory of the running executable.
    static Bundle main();

    const std::filesystem::path& directory() const { return directory_; }
    // The string members of the dictionary. No file, a file that is not a
    // JSON object, or a member of another type: that key is missing.
    std::map<std::string, std::string> info() const;

private:
    std::filesystem::path directory_;
};

}  // namespace velmoran::platform
