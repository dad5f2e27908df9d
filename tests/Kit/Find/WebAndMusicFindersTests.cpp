// The web-search and music finders: what they read, the links they make and
// the items they answer with.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/GoogleSearch.hpp"
#include "VelmoranKit/Find/MusicFinder.hpp"
#include "VelmoranKit/Find/PhoneMusic.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using Want = FindAsk::Want;
using Kind = FoundItem::Form::Kind;

AskedDraft asked(std::string text, std::string language = "en") {
    AskedDraft draft;
    draft.text = std::move(text);
    draft.language = std::move(language);
    return draft;
}

TEST(GoogleSearch, readsTheWordsOfSearchRequests) {
    struct Case {
        std::string text;
        std::optional<std::string> words;
    };
    const std::vector<Case> cases{
        {"구글에서 맛집 추천 검색해줘", "맛집 추천"},
        {"맛집 추천 구글링해줘", "맛집 추천"},
        {"맛집 추천을 구글에서 검색해 줘", "맛집 추천"},
        {"구글 검색: 서울 날씨", "서울 날씨"},
        {"search google for best ramen", "best ramen"},
        {"Search Google for best ramen?", "best ramen"},
        {"search best ramen on google", "best ramen"},
        {"look up ramen places in google", "ramen places"},
        {"google search: best ramen", "best ramen"},
        {"search google for \u201Crainy day songs\u201D", "rainy day songs"},
        {"구글에서 \u300C비 오는 날 노래\u300D 검색", "비 오는 날 노래"},
        {"search google for 'a   b'", "a b"},
        // A product of Google's named after the engine is no web search.
        {"구글 캘린더에서 회의 검색해줘", std::nullopt},
        {"google maps cafes near me", std::nullopt},
        {"google drive budget", std::nullopt},
        // Nothing to search for but a pronoun or the engine's name.
        {"google it", std::nullopt},
        {"구글에서 그거 검색해줘", std::nullopt},
        {"search google for google", std::nullopt},
        {"search google for x", std::nullopt},
        // Too short, too long, two lines, or words to a person.
        {"구글링", std::nullopt},
        {"search google for " + std::string(81, 'a'), std::nullopt},
        {"search google\nfor ramen", std::nullopt},
        {"can you search google for best ramen", std::nullopt},
        {"hey search google for best ramen", std::nullopt},
        {"what a lovely day", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(GoogleSearch::words(c.text), c.words) << c.text;
    // 100 characters are read; 101 are not, though the words would fit.
    const std::string at100 = "search for " + std::string(79, 'b') + " on google";
    ASSERT_EQ(at100.size(), 100u);
    EXPECT_EQ(GoogleSearch::words(at100), std::string(79, 'b'));
    EXPECT_EQ(GoogleSearch::words("search for " + std::string(80, 'b') + " on google"), std::nullopt);
}

TEST(GoogleSearch, linksEncodeEveryByteButTheUnreservedAndReadBack) {
    struct Case {
        std::string words;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases{
        {"a&b c", "https://www.google.com/search?q=a%26b%20c"},
        {"맛집", "https://www.google.com/search?q=%EB%A7%9B%EC%A7%91"},
        {"1+1=2 #x", "https://www.google.com/search?q=1%2B1%3D2%20%23x"},
        {" spaced \n out ", "https://www.google.com/search?q=spaced%20out"},
        {"", std::nullopt},
        {" \n\t", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GoogleSearch::link(c.words), c.link) << c.words;
        if (c.link) {
            EXPECT_EQ(GoogleSearch::wordsIn(*c.link), FoundItem::line(c.words, 80)) << c.words;
        }
    }
    const std::vector<std::pair<std::string, std::optional<std::string>>> links{
        {"https://www.google.com/search?q=a+b", "a+b"},
        {"https://www.google.com/search?q=%20ramen%20", "ramen"},
        {"https://www.google.com/search?q=a&hl=en", std::nullopt},
        {"https://www.google.com/search?Q=a", std::nullopt},
        {"https://www.google.com/search?q=", std::nullopt},
        {"https://www.google.com/search?q", std::nullopt},
        {"https://www.google.com/search?q=%20", std::nullopt},
        {"https://www.google.com/search?q=%FF", std::nullopt},
        {"https://www.google.com/search", std::nullopt},
        {"https://www.google.com/search?q=%zz", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto& [link, words] : links) EXPECT_EQ(GoogleSearch::wordsIn(link), words) << link;
}

TEST(GoogleSearch, readsAndFindsOneCertainLink) {
    GoogleSearch search;
    EXPECT_EQ(search.app(), "google");
    EXPECT_EQ(search.grammar(), FindGrammar{});
    EXPECT_TRUE(search.isReady());
    const auto ask = search.reads(asked("search google for best ramen"));
    ASSERT_TRUE(ask);
    EXPECT_EQ(*ask, (FindAsk{"google", "best ramen", std::nullopt, Want::link, "search google for best ramen", "en"}));
    EXPECT_EQ(search.reads(asked("find the roadmap in notion")), std::nullopt);

    const auto items = search.find(*ask, platform::Date{0}, {});
    ASSERT_EQ(items.size(), 1u);
    const std::string link = "https://www.google.com/search?q=best%20ramen";
    EXPECT_EQ(items[0], FoundItem("google/best ramen", "google", "best ramen", "", "", link, std::nullopt,
                                  std::nullopt, std::nullopt, {{Kind::link, link}}, true));

    // An ask another reader built is searched with its own words.
    FindAsk other{"google", "cold noodles", std::nullopt, Want::link, "what's good for lunch", "en"};
    ASSERT_EQ(search.find(other, platform::Date{0}, {}).size(), 1u);
    EXPECT_EQ(search.find(other, platform::Date{0}, {})[0].link, "https://www.google.com/search?q=cold%20noodles");
    other.words = " ";
    EXPECT_TRUE(search.find(other, platform::Date{0}, {}).empty());
}

TEST(MusicFinder, readsWhatIsPlayingAndSongLinks) {
    struct Case {
        std::string text;
        std::optional<Want> want;
    };
    const std::vector<Case> cases{
        {"What\u2019s playing?", Want::item},
        {"hey what's playing", Want::item},
        {"ok please what is on rn", Want::item},
        {"now playing", Want::item},
        {"this song", Want::item},
        {"what track is playing", Want::item},
        {"song i'm listening to now", Want::item},
        {"지금 듣는 노래", Want::item},
        {"재생중인 곡 뭐야", Want::item},
        {"이 노래 뭐지?", Want::item},
        {"song link please", Want::link},
        {"Song link, pls", Want::link},
        {"the track i'm playing link", Want::link},
        {"link to this song", Want::link},
        {"link for my current tune", Want::link},
        {"apple music link", Want::link},
        {"노래 링크", Want::link},
        {"곡링크", Want::link},
        {"지금 듣는 노래 링크", Want::link},
        // The comma stops the courtesy prefix; the patterns hold the whole text.
        {"Hey, what's playing", std::nullopt},
        {"please send the song link, please", std::nullopt},
        {"what's playing on the radio in the kitchen", std::nullopt},
        {"what's\nplaying", std::nullopt},
        {"play a song", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MusicFinder::asks(c.text), c.want) << c.text;

    MusicFinder finder;
    EXPECT_EQ(finder.app(), "music");
    EXPECT_EQ(finder.reads(asked("노래 링크", "ko")),
              (FindAsk{"music", "", std::nullopt, Want::link, "노래 링크", "ko"}));
    EXPECT_EQ(finder.reads(asked("find the roadmap")), std::nullopt);
}

class Playing : public MusicSource {
public:
    std::optional<NowPlaying> song;
    bool fails = false;
    std::optional<NowPlaying> playing(std::stop_token) override {
        if (fails) throw std::runtime_error("player gone");
        return song;
    }
};

std::string outcome(MusicFinder& finder) {
    try {
        finder.find(FindAsk{"music", "", std::nullopt, Want::item, "what's playing", "en"}, platform::Date{0}, {});
        return "found";
    } catch (const AccessNeeded& needed) {
        return "access " + needed.app;
    } catch (const EngineError& error) {
        return "refused: " + error.text();
    } catch (const std::runtime_error& error) {
        return std::string("error: ") + error.what();
    }
}

TEST(MusicFinder, answersTheSongOrSaysWhyNot) {
    testing::TempHome home;
    MusicFinder none;
    EXPECT_EQ(outcome(none), "access music");
    MusicFinder phone(std::make_shared<PhoneMusic>());
    EXPECT_EQ(outcome(phone), "access music");

    auto source = std::make_shared<Playing>();
    MusicFinder finder(source);
    EXPECT_EQ(outcome(finder), "refused: Nothing is playing in Music.");
    source->fails = true;
    EXPECT_EQ(outcome(finder), "error: player gone");
    source->fails = false;

    const FindAsk ask{"music", "", std::nullopt, Want::link, "song link", "en"};
    const std::string link = "https://music.apple.com/song/1";
    source->song = NowPlaying{"Hype Boy", "NewJeans", "New Jeans", link};
    auto items = finder.find(ask, platform::Date{0}, {});
    ASSERT_EQ(items.size(), 1u);
    const std::string said = "Hype Boy \u2013 NewJeans";
    EXPECT_EQ(items[0], FoundItem("music/" + link, "music", said, "New Jeans", "", link, std::nullopt, std::nullopt,
                                  std::nullopt, {{Kind::whole, said + " " + link}, {Kind::title, said}, {Kind::link, link}},
                                  true));

    source->song = NowPlaying{"Ditto", "", "", std::nullopt};
    items = finder.find(ask, platform::Date{0}, {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "music/Ditto");
    EXPECT_EQ(items[0].forms, (std::vector<FoundItem::Form>{{Kind::whole, "Ditto"}, {Kind::title, "Ditto"}}));
}

}  // namespace
}  // namespace velmoran
