// The shared public connection against a local server under the public
// hosts' names, the deadline race, the failure sentences, and the
// encyclopedia finder's reading, query, pages and summaries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include <httplib.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Find/WikipediaFinder.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::LocalServer;
using testing::TlsCertificates;

// One certificate set covers both hostnames and is made once, as a function-local static, so every
// fixture trusts the same authority file.
const TlsCertificates& certificates() {
    static const TlsCertificates shared({"en.wikipedia.org", "ko.wikipedia.org"});
    return shared;
}

// Every public call of the test reaches the local server under the public names.
class PublicServer : public ::testing::Test {
protected:
    // The routes copy request headers into the fixture's fields so tests can check what PublicNet
    // sent; /json answers with the status and body named in its own query.
    void SetUp() override {
        server.routes().Get("/json", [this](const httplib::Request& req, httplib::Response& res) {
            accept = req.get_header_value("Accept");
            // An absent Accept-Language is recorded as "(none)" to tell it apart from an empty
            // header.
            language = req.has_header("Accept-Language") ? req.get_header_value("Accept-Language") : "(none)";
            agent = req.get_header_value("User-Agent");
            // std::stoi throws when status is missing, so every /json URL in these tests carries
            // one.
            const int status = std::stoi(req.get_param_value("status"));
            res.status = status;
            if (req.has_param("body")) res.set_content(req.get_param_value("body"), "application/json");
        });
        server.routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // The body is about 600,000 bytes, large enough that the tests expect tooBig for it.
            res.set_content("{\"a\":\"" + std::string(600'000, 'x') + "\"}", "application/json");
        });
        server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            // The redirect points at an allowed host and path, yet the test expects redirected, so
            // PublicNet does not follow redirects at all.
            res.status = 302;
            res.set_header("Location", "https://en.wikipedia.org/json?status=200");
        });
        server.routes().Get("/w/api.php", [this](const httplib::Request& req, httplib::Response& res) {
            // The raw target, query string included, is kept so the finder's request can be
            // compared byte for byte.
            query = req.target;
            res.set_content(R"({"query":{"pages":[{"index":1,"pageid":7,"title":"Seoul","extract":"Seoul is a city.","fullurl":"https://en.wikipedia.org/wiki/Seoul"}]}})",
                            "application/json");
        });
        server.start();
        const int port = server.port();
        // The shared net trusts the test authority and sends both wiki hostnames to the local
        // port, so real URLs reach this server. TearDown clears it so later tests don't inherit
        // the routing.
        PublicNet::setNet(PublicNet::make([port](platform::Http::Configuration& settings) {
            settings.extraAuthorities = certificates().authorityFile();
            settings.loopbackPorts["en.wikipedia.org"] = port;
            settings.loopbackPorts["ko.wikipedia.org"] = port;
        }));
    }
    void TearDown() override { PublicNet::setNet(nullptr); }

    // Only en.wikipedia.org is allowed, with 5 s of patience. The Accept type differs from a
    // default so the header can be checked.
    json get(const std::string& url, const std::optional<std::string>& lang = std::nullopt) {
        return PublicNet::json(url, hosts, Patience(5s), "application/geo+json", lang);
    }
    // Returns the NetError case a URL fails with. A URL that succeeds is reported as a failure and
    // returns lost, which none of the cases expect.
    NetError::Case failure(const std::string& url) {
        try {
            get(url);
        } catch (const NetError& e) {
            return e.value;
        }
        ADD_FAILURE() << "no NetError for " << url;
        return NetError::lost;
    }

    LocalServer server{&certificates()};
    const std::set<std::string> hosts{"en.wikipedia.org"};
    std::string accept;
    std::string language;
    std::string agent;
    std::string query;
};

TEST_F(PublicServer, jsonAnswersAndRefusals) {
    // A 200 with "{}" gives an empty object, and with no language given no Accept-Language header
    // is sent.
    EXPECT_EQ(get("https://en.wikipedia.org/json?status=200&body=%7B%7D"), json::object());
    EXPECT_EQ(accept, "application/geo+json");
    EXPECT_EQ(language, "(none)");
    EXPECT_EQ(agent, PublicNet::userAgent);
    // Any 2xx status with a JSON object passes, here 201, and the language goes out as
    // Accept-Language.
    EXPECT_EQ(get("https://en.wikipedia.org/json?status=201&body=%7B%22a%22%3A1%7D", "ko"), (json{{"a", 1}}));
    EXPECT_EQ(language, "ko");

    // broken covers several failures: no body (204), a non-2xx status, JSON that is an array or a
    // bare string, and a body that is not UTF-8 (%FF). notAllowed covers a host outside the set,
    // plain http, a non-default port and userinfo in the URL.
    const struct {
        std::string url;
        NetError::Case error;
    } cases[] = {
        {"https://en.wikipedia.org/json?status=204", NetError::broken},
        {"https://en.wikipedia.org/json?status=404&body=%7B%7D", NetError::broken},
        {"https://en.wikipedia.org/json?status=200&body=%5B1%5D", NetError::broken},
        {"https://en.wikipedia.org/json?status=200&body=%22bare%22", NetError::broken},
        {"https://en.wikipedia.org/json?status=200&body=%7B%22a%22%3A%22%FF%22%7D", NetError::broken},
        {"https://en.wikipedia.org/big", NetError::tooBig},
        {"https://en.wikipedia.org/moved", NetError::redirected},
        {"https://ko.wikipedia.org/json?status=200&body=%7B%7D", NetError::notAllowed},
        {"http://en.wikipedia.org/json?status=200&body=%7B%7D", NetError::notAllowed},
        {"https://en.wikipedia.org:8443/json?status=200&body=%7B%7D", NetError::notAllowed},
        {"https://me@en.wikipedia.org/json?status=200&body=%7B%7D", NetError::notAllowed},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.url), c.error) << c.url;
}

TEST_F(PublicServer, wikipediaThroughTheSharedConnection) {
    // The default finder uses PublicNet's shared connection, so the fixture's routing serves its
    // API request.
    WikipediaFinder finder;
    FindAsk ask;
    ask.app = "wikipedia";
    ask.words = "Seoul";
    ask.language = "en";
    const auto items = finder.find(ask, platform::Date{}, {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].link, "https://en.wikipedia.org/wiki/Seoul");
    // The request asks for three search results with plain-text intro extracts of at most three
    // sentences, full URLs and followed redirects. The "|" between prop values is sent as %7C.
    EXPECT_EQ(query,
              "/w/api.php?action=query&format=json&formatversion=2&generator=search&gsrsearch=Seoul&gsrlimit=3&"
              "prop=extracts%7Cinfo%7Cdescription&exintro=1&explaintext=1&exsentences=3&inprop=url&redirects=1");
}

TEST(PublicNet, within) {
    // When the body finishes before the deadline, within returns its value or rethrows its
    // exception as it is.
    EXPECT_EQ(PublicNet::within<int>(5s, [](std::stop_token) { return 7; }), 7);
    EXPECT_THROW(PublicNet::within<int>(5s, [](std::stop_token) -> int { throw NetError(NetError::broken); }),
                 NetError);

    // A body that never ends loses to the timer, and is then asked to stop.
    auto clock = std::make_shared<platform::ManualClock>();
    std::atomic<bool> stopped{false};
    // The advancer waits until within sleeps on the manual clock, then moves the clock to the
    // deadline, so the timeout fires without real waiting.
    std::thread advancer([&] {
        clock->waitForSleepers(1);
        clock->advance(200ms);
    });
    try {
        // The body returns only after its stop token is set, so seeing stopped later shows that
        // within requests a stop once it times out.
        PublicNet::within<int>(200ms, [&](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
            stopped = true;
            return 1;
        }, clock);
        ADD_FAILURE() << "no timeout";
    } catch (const NetError& e) {
        EXPECT_EQ(e.value, NetError::timedOut);
    }
    advancer.join();
    // within throws timedOut without waiting for the body, so the test polls for up to about two
    // seconds until the body notices the stop.
    for (int i = 0; i < 2000 && !stopped; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(stopped);
}

// Gives each exception type a label so tests can compare what refused rethrows.
std::string sentenceOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EngineError& e) {
        return e.text();
    } catch (const PlaceNeeded&) {
        return "(place needed)";
    } catch (const platform::Cancelled&) {
        return "(cancelled)";
    } catch (...) {
        return "(other)";
    }
}

// refused turns lost, offline and timedOut into the unreachable sentence, and any other NetError
// or unknown exception into the unanswered one. An EngineError keeps its own text, and Cancelled
// and PlaceNeeded come back as their own types.
TEST(PublicTrouble, refused) {
    const auto of = [](auto error) {
        return sentenceOf(PublicTrouble::refused(std::make_exception_ptr(error), "Wikipedia"));
    };
    const std::string unreachable = "Wikipedia couldn't be reached. Check the connection and try again.";
    const std::string unanswered = "Wikipedia couldn't answer just now. Try again in a moment.";
    EXPECT_EQ(of(NetError(NetError::lost)), unreachable);
    EXPECT_EQ(of(NetError(NetError::offline)), unreachable);
    EXPECT_EQ(of(NetError(NetError::timedOut)), unreachable);
    EXPECT_EQ(of(NetError(NetError::notAllowed)), unanswered);
    EXPECT_EQ(of(NetError(NetError::broken)), unanswered);
    EXPECT_EQ(of(std::runtime_error("x")), unanswered);
    EXPECT_EQ(of(EngineError::refused("As it was.")), "As it was.");
    EXPECT_EQ(of(platform::Cancelled()), "(cancelled)");
    EXPECT_EQ(of(PlaceNeeded("home")), "(place needed)");
}

// read finds the topic in English, Korean and Japanese phrasings, dropping polite words and
// trailing "!!". It refuses "it", text with a newline, an 86-character topic (70 still passes) and
// text with no wiki word. A phrasing it doesn't know keeps the words around the wiki word, and
// "(a|b)*" is taken as plain text.
TEST(WikipediaFinder, readingAndEditions) {
    const struct {
        std::string text;
        std::optional<std::string> topic;
    } reads[] = {
        {"wiki: Seoul", "Seoul"}, {"look up wikipedia for Seoul", "Seoul"}, {"search for Seoul on wikipedia", "Seoul"},
        {"Seoul's wikipedia page", "Seoul"}, {"서울 위키", "서울"}, {"위키백과에서 서울 찾아 줘", "서울"},
        {"ウィキペディアで東京", "東京"}, {"hey please look up wikipedia for Mozart!!", "Mozart"},
        {"wiki it", std::nullopt}, {"look it up on wiki", "look it up on"}, {"wik", std::nullopt},
        {"wiki " + std::string(86, 'a'), std::nullopt}, {"wiki " + std::string(70, 'a'), std::string(70, 'a')},
        {"wiki\nSeoul", std::nullopt}, {"wiki: \"(a|b)*\"", "(a|b)*"}, {"hello there", std::nullopt},
    };
    for (const auto& c : reads) EXPECT_EQ(WikipediaFinder::read(c.text), c.topic) << c.text;

    // The edition follows the topic's script before the language. Hangul goes to ko and kana to
    // ja. Han characters go to ja only with the plain language "ja", and to zh with "ja-JP" or
    // "en". Paris asked in French still gets en, while Zürich follows de or de-CH and falls back
    // to en for sw.
    const struct {
        const char* topic;
        const char* language;
        const char* edition;
    } editions[] = {
        {"서울", "en", "ko"},   {"東京", "ja", "ja"},  {"東京", "ja-JP", "zh"}, {"東京", "en", "zh"},
        {"とうきょう", "en", "ja"}, {"Paris", "fr", "en"}, {"Zürich", "de", "de"}, {"Zürich", "sw", "en"},
        {"Zürich", "de-CH", "de"},
    };
    for (const auto& c : editions) EXPECT_EQ(WikipediaFinder::edition(c.topic, c.language), c.edition) << c.topic;
    // The table of editions holds exactly 28 entries.
    EXPECT_EQ(WikipediaFinder::editions().size(), 28u);
}

// sentences removes parenthesised asides, including brackets nested inside them, and skips leading
// blank lines. It does not end a sentence at "Mr.", then keeps the asked number of sentences.
TEST(WikipediaFinder, summaries) {
    EXPECT_EQ(WikipediaFinder::sentences(
                  "Seoul (Korean: 서울; pronounced [sʌ.ul]) is the capital. It has ten million people. It is old. It is big.", 3),
              "Seoul is the capital. It has ten million people. It is old.");
    EXPECT_EQ(WikipediaFinder::sentences("\n\nMr. Smith went to Washington. He stayed.", 1), "Mr. Smith went to Washington.");
    EXPECT_EQ(WikipediaFinder::sentences("Tea (TE) is a drink.", 3), "Tea is a drink.");
    std::string longest;
    for (int i = 0; i < 2000; ++i) longest += "word ";
    // The result is capped at 600 characters, counted as characters rather than bytes. Text with
    // no sentence end at all is cut at exactly 600.
    EXPECT_LE(velmoran::platform::characterCount(WikipediaFinder::sentences(longest + ".", 3)), 600u);
    EXPECT_EQ(velmoran::platform::characterCount(WikipediaFinder::sentences(std::string(10'000'000, 'a'), 3)), 600u);
}

// The pageid is ten times the index, so an item's id shows which page was picked.
json page(int index, std::string title, std::string extract, std::optional<std::string> url = std::nullopt) {
    json p{{"index", index}, {"pageid", index * 10}, {"title", title}, {"extract", extract}, {"description", "d"}};
    if (url) p["fullurl"] = *url;
    return p;
}

// Records what the finder handed to its fetcher on the last call.
struct Fake {
    json answer;
    std::string url;
    std::set<std::string> hosts;
    std::chrono::nanoseconds left{};
};

TEST(WikipediaFinder, pagesAndItems) {
    auto fake = std::make_shared<Fake>();
    auto clock = std::make_shared<platform::ManualClock>();
    // The fetcher and the clock are injected. left is the time from the manual clock's now to the
    // patience deadline, which no real time changes.
    WikipediaFinder finder(
        [fake, clock](const std::string& url, const std::set<std::string>& hosts, const Patience& p, std::stop_token) {
            fake->url = url;
            fake->hosts = hosts;
            fake->left = p.until - clock->now();
            return fake->answer;
        },
        clock);
    FindAsk ask;
    ask.app = "wikipedia";
    ask.words = "the beatles";
    ask.language = "en";
    const auto find = [&] { return finder.find(ask, platform::Date{}, {}); };

    // The pages come out of order. The rank-1 page's title matches the words apart from case and
    // "!", so only it is returned, certain, with id "wikipedia/10" from pageid 10. Its whole form
    // is the extract, a newline, then the link.
    fake->answer = {{"query", {{"pages", {page(2, "Abbey Road", "An album."), page(1, "The Beatles!", "A band.", "https://en.wikipedia.org/wiki/The_Beatles"),
                                          page(3, "Beatlemania", "A craze.")}}}}};
    auto items = find();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "wikipedia/10");
    EXPECT_TRUE(items[0].isCertain);
    EXPECT_EQ(items[0].forms.size(), 4u);
    ASSERT_NE(items[0].form(FoundItem::Form::Kind::whole), nullptr);
    EXPECT_EQ(items[0].form(FoundItem::Form::Kind::whole)->text, "A band.\nhttps://en.wikipedia.org/wiki/The_Beatles");
    EXPECT_EQ(fake->hosts, (std::set<std::string>{"en.wikipedia.org"}));
    // The finder gives the call 6 s of patience.
    EXPECT_EQ(fake->left, std::chrono::seconds(6));
    // A space in the words is sent as %20.
    EXPECT_TRUE(fake->url.starts_with("https://en.wikipedia.org/w/api.php?action=query&format=json&formatversion=2&"
                                      "generator=search&gsrsearch=the%20beatles&gsrlimit=3&"))
        << fake->url;

    // Not certain: all in rank order; a page without an index sorts after 98.
    json noIndex = page(0, "Zed", "Last.");
    // Without an index this page sorts after index 98.
    noIndex.erase("index");
    fake->answer = {{"query", {{"pages", {noIndex, page(98, "Ninety-eight", "Text."), page(2, "Two", "Text.")}}}}};
    items = find();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Two");
    EXPECT_EQ(items[2].title, "Zed");
    EXPECT_FALSE(items[0].isCertain);

    // One usable page is certain; links to other hosts or schemes are dropped.
    for (const char* url : {"https://evil.example/wiki/X", "javascript:alert(1)", "http://en.wikipedia.org/wiki/X"}) {
        // Page Y is a disambiguation ("may refer to:") and the third has a numeric title, so both
        // are dropped. The one page left is certain, and its link is dropped unless it is https on
        // the edition's own host, which leaves two forms.
        fake->answer = {{"query", {{"pages", {page(1, "X", "Text.", url), page(2, "Y", "Y may refer to:\nA\nB"),
                                              json{{"title", 5}, {"extract", "t"}}}}}}};
        items = find();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items[0].isCertain);
        EXPECT_EQ(items[0].link, std::nullopt) << url;
        EXPECT_EQ(items[0].forms.size(), 2u);
    }

    // No usable page: the no-article sentence with 40 characters of the words.
    ask.words = std::string(50, 'w');
    // Three answers hold no usable page: only a disambiguation, no query at all, and pages given
    // as an object keyed by strings instead of an array. The words are cut to 40 characters inside
    // curly quotes.
    for (const json& answer : {json{{"query", {{"pages", {page(1, "Y", "Y may refer to:")}}}}}, json::object(),
                               json{{"query", {{"pages", {{"1", page(1, "X", "x")}}}}}}}) {
        fake->answer = answer;
        try {
            find();
            ADD_FAILURE() << "no refusal";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.text(), "Wikipedia has no article on “" + std::string(40, 'w') + "”.");
        }
    }

    // Network failures become the service's sentence.
    WikipediaFinder offline([](const std::string&, const std::set<std::string>&, const Patience&, std::stop_token) -> json {
        // A NetError from the fetcher becomes a refusal carrying the unreachable sentence.
        throw NetError(NetError::offline);
    });
    try {
        offline.find(ask, platform::Date{}, {});
        ADD_FAILURE() << "no refusal";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.text(), "Wikipedia couldn't be reached. Check the connection and try again.");
    }
}

}  // namespace
}  // namespace velmoran
