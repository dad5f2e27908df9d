#pragma once
// The reader of the user's Calendly event kinds and bookings.
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class CalendlyApp final : public RestSource {
public:
    using RestSource::RestSource;
};

}  // namespace velmoran
