#include "VelmoranKit/Find/MusicFinder.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using namespace std::string_literals;

const Find::Pattern courtesy{R"(^(?:hey |ok |okay )?(?:please |pls )?|[\s?!.~]+$|,? ?(?:please|pls|plz)$)"};

constexpr std::string_view song = "(?:song|track|tune)";

const Find::Pattern linkAsked{"^(?:(?:the |this |my |current |that )?"s + std::string(song) +
                              "(?: i'?m (?:playing|listening to))? link|link (?:to|for) (?:the |this |my )?(?:current )?" +
                              std::string(song) +
                              "|apple music link|(?:노래|곡|음악) ?링크|지금 (?:듣는|나오는) (?:노래|곡) ?링크)$"};
const Find::Pattern playingAsked{
    "^(?:what'?s|whats|what is) (?:playing|on)(?: now| rn)?$|^now playing$|^(?:current|this) "s + std::string(song) +
    "$|^what " + std::string(song) + " is (?:this|playing)$|^(?:the )?" + std::string(song) +
    " (?:i'?m |im )?(?:playing|listening to)(?: now| rn)?$|^(?:지금 )?(?:듣는|나오는|재생 ?중인) (?:노래|곡|음악)(?: 뭐야| "
    "뭐지)?$|^(?:무슨|이) (?:노래|곡)(?: 뭐야| 뭐지)?$"};

constexpr std::size_t mostCharacters = 40;


}  // namespace

std::optional<FindAsk::Want> MusicFinder::asks(std::string_view text) {
    const std::string plain = Find::replace(courtesy, platform::trimWhitespaceAndNewlines(text), "");
    std::string cleaned = platform::lowercased(platform::trimWhitespace(plain));
    for (std::size_t at = 0; (at = cleaned.find("\u2019", at)) != std::string::npos;) cleaned.replace(at, 3, "'");
    if (platform::characterCount(cleaned) > mostCharacters || cleaned.find('\n') != std::string::npos)
        return std::nullopt;
    if (Find::has(linkAsked, cleaned)) return FindAsk::Want::link;
    if (Find::has(playingAsked, cleaned)) return FindAsk::Want::item;
    return std::nullopt;
}

std::optional<FindAsk> MusicFinder::reads(const AskedDraft& draft) const {
    const auto want = asks(draft.text);
    if (!want) return std::nullopt;
    return FindAsk{app(), "", std::nullopt, *want, draft.text, draft.language};
}

std::vector<FoundItem> MusicFinder::find(const FindAsk&, platform::Date, std::stop_token token) {
    if (!music_) throw AccessNeeded(app());
    const std::optional<NowPlaying> playing = music_->playing(token);
    if (!playing) throw EngineError::refused("Nothing is playing in Music.");
    const std::string said = playing->said();
    using Kind = FoundItem::Form::Kind;
    std::vector<FoundItem::Form> forms{{Kind::whole, playing->link ? said + " " + *playing->link : said},
                                       {Kind::title, said}};
    if (playing->link) forms.emplace_back(Kind::link, *playing->link);
    return {FoundItem("music/" + playing->link.value_or(said), app(), said, playing->album, "", playing->link,
                      std::nullopt, std::nullopt, std::nullopt, std::move(forms), true)};
}

}  // namespace velmoran
