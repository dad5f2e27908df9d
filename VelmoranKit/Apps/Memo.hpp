#pragma once
// A few seconds' memory of the events read from one account's calendars, so
// that the look-ups of one run do not ask the service again. Bounded by
// starting over rather than by evicting.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AccountEvent.hpp"

namespace velmoran {

class Memo {
public:
    static constexpr std::chrono::seconds fresh{20};
    static constexpr std::size_t most = 7;

    explicit Memo(std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    std::optional<std::vector<AccountEvent>> get(const std::string& key) const;
    void put(const std::string& key, std::vector<AccountEvent> events);
    void forget();
    std::size_t size() const;

private:
    std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex lock_;
    std::map<std::string, std::pair<std::vector<AccountEvent>, platform::Clock::Instant>> kept_;
};

}  // namespace velmoran
