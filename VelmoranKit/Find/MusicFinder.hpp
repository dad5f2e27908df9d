#pragma once
// What is playing, as a find source: "what's playing?" and "link to this
// song" read with a short fixed grammar, answered by the run's music source.
#include <memory>
#include <optional>
#include <string_view>

#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Find/NowPlaying.hpp"

namespace velmoran {

class MusicFinder final : public FindSource {
public:
    // Without a source every look-up asks for access to Music.
    explicit MusicFinder(std::shared_ptr<MusicSource> music = nullptr) : music_(std::move(music)) {}

    // `link` for a request for the song's link, `item` for what is playing,
    // nothing for any other text.
    static std::optional<FindAsk::Want> asks(std::string_view text);

    std::string app() const override { return "music"; }
    FindGrammar grammar() const override { return {}; }
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // One certain item for the song playing. Throws AccessNeeded("music")
    // without a source, EngineError::refused when nothing is playing, and
    // whatever the source throws.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    const std::shared_ptr<MusicSource>& music() const { return music_; }

private:
    std::shared_ptr<MusicSource> music_;
};

}  // namespace velmoran
