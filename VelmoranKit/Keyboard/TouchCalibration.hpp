#pragma once
// Where this user really touches each key: running offset sums per key slot
// and per keyboard area, and the store that keeps them in the user defaults.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Geometry.hpp"

namespace velmoran::platform {
class Defaults;
}

namespace velmoran {

struct TouchCalibration {
    struct Tally {
        double n = 0;  // the faded count of samples
        double x = 0;
        double y = 0;
        double xx = 0;
        double yy = 0;

        void add(platform::Size offset);
        void fade(double factor);
        // The standard error of the mean per axis; infinite below two samples.
        platform::Size error() const;
        friend bool operator==(const Tally&, const Tally&) = default;
    };

    static constexpr int currentVersion = 1;
    static constexpr std::size_t areaCount = 6;
    // Each area's slots, in area order.
    static const std::array<std::vector<std::string>, areaCount>& letters();

    int version = currentVersion;
    platform::Date since;
    std::map<std::string, Tally> keys;  // slot text to tally
    std::vector<Tally> areas = std::vector<Tally>(areaCount);

    TouchCalibration() = default;
    explicit TouchCalibration(platform::Date since) : since(since) {}
    // A fresh calibration dated now.
    static TouchCalibration fresh();

    // The learnt offset of a slot, in points; zero for a slot without an area.
    platform::Size offset(std::string_view key) const;
    void add(const std::string& key, platform::Size offset);
    double weight() const;
    platform::Size spread() const;
    std::string readout() const;

    friend bool operator==(const TouchCalibration&, const TouchCalibration&) = default;
};

void to_json(nlohmann::json& j, const TouchCalibration::Tally& tally);
void from_json(const nlohmann::json& j, TouchCalibration::Tally& tally);
void to_json(nlohmann::json& j, const TouchCalibration& calibration);
// Throws for missing keys, wrong types, areas that do not number six, and
// tallies that are not finite or are negative in count: such data is not a
// calibration.
void from_json(const nlohmann::json& j, TouchCalibration& calibration);

// The calibration in a user-defaults suite under "touchCalibration"; for the
// keyboard's host, which loads and saves it.
class TouchCalibrationStore {
public:
    static constexpr std::string_view key = "touchCalibration";
    explicit TouchCalibrationStore(std::shared_ptr<platform::Defaults> defaults) : defaults_(std::move(defaults)) {}

    TouchCalibration load(std::optional<platform::Date> resetAfter = std::nullopt) const;
    void save(const TouchCalibration& calibration) const;
    void reset() const;

private:
    std::shared_ptr<platform::Defaults> defaults_;
};

}  // namespace velmoran
