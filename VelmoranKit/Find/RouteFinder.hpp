#pragma once
// The travel-time look-up as a find source: from where the device is to a
// saved place or one the map finds, by car, on foot or by transit, said in
// one sentence with a directions link.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/AppleWays.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class RouteFinder final : public FindSource {
public:
    RouteFinder(std::shared_ptr<PlaceSource> place, std::shared_ptr<SavedPlaces> saved, std::shared_ptr<MapSearch> maps,
                std::shared_ptr<WaySource> ways);

    std::string app() const override { return "maps"; }
    FindGrammar grammar() const override { return {}; }
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // One certain item; every failure as the public services' refusal.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    // "About 25 min by car to Gangnam Station (12 km), there around 3:15 PM."
    static std::string say(const Way& way, const std::optional<std::string>& to, Travel travel, bool korean,
                           const platform::Calendar& calendar);
    static std::optional<std::string> link(const Coordinate& to, const std::optional<std::string>& name, Travel travel);

private:
    Place destination(const std::string& words, const Coordinate& near, std::stop_token token) const;

    std::shared_ptr<PlaceSource> place_;
    std::shared_ptr<SavedPlaces> saved_;
    std::shared_ptr<MapSearch> maps_;
    std::shared_ptr<WaySource> ways_;
};

}  // namespace velmoran
