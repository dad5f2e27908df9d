/*
 * Answers now-playing only after the Music access check. The system allowing Music passes; an
 * undecided system passes only when Music is in the user's grants.
 */
#include "VelmoranKit/Find/PhoneMusic.hpp"

#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {

std::optional<NowPlaying> PhoneMusic::playing(std::stop_token) {
    constexpr std::string_view music = "music";
    const bool allowed =
        AppCatalog::systemAllows(music) || (AppCatalog::systemUndecided(music) && Grants::contains(music));
    if (!allowed) throw AccessNeeded(std::string(music));
    return NowPlaying::now();
}

}  // namespace velmoran
