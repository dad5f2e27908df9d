#pragma once
// A system-wide, name-only signal between the processes that share the app
// group: one directory per name under the group's container, one Unix
// datagram socket (mode 0600) per observer in it. A post sends one byte to
// every socket there and removes the ones nobody listens on any more.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform::NotifyCenter {

// The directory that holds the observers of `name`, always inside the
// names directory whatever the name holds ("/", ".."); absent without a
// container.
std::optional<std::filesystem::path> directory(std::string_view name);

// Delivers `name` at once to every observer of it, in this process and
// others. Fire and forget; callable from any thread.
void post(std::string_view name);

// Observes one name from construction to destruction. `arrived` runs on the
// observer's own thread once per delivered post and must only hand over;
// nothing is called once the observer is gone.
class Observer {
public:
    Observer(std::string_view name, std::function<void()> arrived);
    ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // False when the socket could not be made (reported as a failure).
    bool listening() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    int wake_ = -1;
    std::filesystem::path path_;
    TaskGroup tasks_;
};

}  // namespace velmoran::platform::NotifyCenter
