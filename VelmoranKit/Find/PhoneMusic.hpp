#pragma once
// The phone's music source. The system grants no music permission the kit
// can check, so it always ends asking for access to Music; were access ever
// allowed, it would still read no player state and answer nothing.
#include "VelmoranKit/Find/NowPlaying.hpp"

namespace velmoran {

class PhoneMusic final : public MusicSource {
public:
    // Throws AccessNeeded("music") unless the system allows Music, or has not
    // decided yet and the user granted it to skills.
    std::optional<NowPlaying> playing(std::stop_token token) override;
};

}  // namespace velmoran
