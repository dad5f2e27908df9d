#pragma once
// The kit's map search over the device's map service: places for a query,
// places for a name as a user would type it into a map's search box, and a
// found place's address in its own country's language.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

namespace platform::MapKit {
struct MapItem;
}

class AppleMaps : public MapSearch {
public:
    // The clock times the completer's wait.
    explicit AppleMaps(std::shared_ptr<platform::Clock> clock = platform::Clock::system()) : clock_(std::move(clock)) {}

    // Throws MapTrouble, or Cancelled once the token is stopped.
    std::vector<Place> search(const MapQuery& query, std::stop_token token) override;
    // At most two places; never throws.
    std::vector<Place> complete(const MapQuery& query, std::stop_token token) override;
    std::optional<std::string> local(const Place& place, std::stop_token token) override;

    static Place place(const platform::MapKit::MapItem& item);
    // Every word of more than one character is in the name (both plain).
    static bool shares(std::string_view words, std::string_view name);

private:
    std::shared_ptr<platform::Clock> clock_;
};

}  // namespace velmoran
