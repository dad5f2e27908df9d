#pragma once
// The running applications of the session, and which one is frontmost. This
// machine has no desktop session of that kind (NoWorkspace).
#include <cstdint>
#include <optional>
#include <string>

namespace velmoran::platform {

struct RunningApplication {
    std::string name;  // the localized name; may be empty
    std::int32_t pid = 0;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
};

class NoWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() const override;
};

}  // namespace velmoran::platform
