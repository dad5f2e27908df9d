#pragma once
// A travel-time question in English or Korean ("how long to the airport by
// train", "강남역까지 지하철로 얼마나 걸려"): where to, and how.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// The ways of travelling, in the order the travel-time tables use.
enum class Travel { car, foot, transit };
std::string_view rawValue(Travel travel);

struct RouteAsk {
    // The destination words as the question gave them, cleaned; never empty.
    std::string to;
    Travel travel = Travel::car;

    friend bool operator==(const RouteAsk&, const RouteAsk&) = default;

    static std::optional<RouteAsk> read(std::string_view text);
    // The way of travelling a question names; `car` when it names none.
    static Travel travelIn(std::string_view text);
};

}  // namespace velmoran
