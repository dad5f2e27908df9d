#pragma once
// What is playing, and the source that says so.
#include <optional>
#include <stop_token>
#include <string>

namespace velmoran {

struct NowPlaying {
    std::string title;
    std::string artist;  // may be empty
    std::string album;   // may be empty
    std::optional<std::string> link;

    // The title, then " – " and the artist when there is one.
    std::string said() const { return artist.empty() ? title : title + " \u2013 " + artist; }

    // What is playing as far as the kit itself can tell: nothing.
    static std::optional<NowPlaying> now() { return std::nullopt; }

    friend bool operator==(const NowPlaying&, const NowPlaying&) = default;
};

class MusicSource {
public:
    virtual ~MusicSource() = default;
    // What is playing, or nothing.
    virtual std::optional<NowPlaying> playing(std::stop_token token) = 0;
};

}  // namespace velmoran
