#pragma once
// The reader of the user's Calendly event kinds and bookings.
#include <set>
#include <string>
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class CalendlyApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The Calendly web host.
    static const std::set<std::string>& links();
};

}  // namespace velmoran
