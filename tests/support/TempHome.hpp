#pragma once
// A fresh VELMORAN_HOME for one test, removed afterwards.
#include <filesystem>
#include <string>

namespace velmoran::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace velmoran::testing
