#pragma once
// A few seconds' memory of the items found in a connected app per account
// and query, so that a run and its retries do not ask the service again.
// Bounded by starting over rather than by evicting.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"

namespace velmoran {

class FoundMemo {
public:
    static constexpr std::chrono::seconds fresh{20};
    static constexpr std::size_t most = 8;

    explicit FoundMemo(std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    std::optional<std::vector<AppItem>> get(const std::string& key) const;
    void put(const std::string& key, std::vector<AppItem> items);
    void forget();
    std::size_t size() const;

private:
    std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex lock_;
    std::map<std::string, std::pair<std::vector<AppItem>, platform::Clock::Instant>> kept_;
};

}  // namespace velmoran
