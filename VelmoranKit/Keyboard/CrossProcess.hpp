#pragma once
// Name-only signals between the keyboard and its app: something was written
// to the shared defaults, go and read it.
#include <functional>
#include <memory>
#include <string_view>

namespace velmoran {

namespace CrossProcess {
// The sender; holders of a channel keep it so another can stand in its place.
// Callable from any thread.
extern std::function<void(std::string_view)> post;
}  // namespace CrossProcess

namespace platform::NotifyCenter {
class Observer;
}

// Calls `handler` on the main queue once per arrival of `name`, from
// construction until release; nothing runs after release.
class CrossProcessListener {
public:
    CrossProcessListener(std::string_view name, std::function<void()> handler);
    ~CrossProcessListener();
    CrossProcessListener(const CrossProcessListener&) = delete;
    CrossProcessListener& operator=(const CrossProcessListener&) = delete;

    const std::function<void()>& handler() const;

private:
    struct Live;
    std::shared_ptr<Live> live_;
    std::unique_ptr<platform::NotifyCenter::Observer> observer_;
};

}  // namespace velmoran
