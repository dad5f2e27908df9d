#include "tests/support/TempHome.hpp"

#include <cstdlib>
#include <stdexcept>

namespace velmoran::testing {

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (const char* old = std::getenv("VELMORAN_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("VELMORAN_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
    if (hadPrevious_) setenv("VELMORAN_HOME", previous_.c_str(), 1);
    else unsetenv("VELMORAN_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace velmoran::testing
