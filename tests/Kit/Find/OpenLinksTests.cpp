// Which links open in which app, what a map link searches for, and the
// open-in-app request made from an item, a receipt or a choice.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/OpenLinks.hpp"
#include "VelmoranKit/Find/OpenRequest.hpp"

namespace velmoran {
namespace {

TEST(OpenLinks, allowsLinksPerAppAndKindOfHost) {
    struct Case {
        std::string app;
        std::string url;
        bool allowed;
    };
    const std::string longPath = "https://github.com/" + std::string(2000 - 19, 'a');
    // Each case is an app key, a URL and whether the link may open in that app. Host matching
    // ignores case and accepts an explicit :443 but no other port. http, user info, a space, raw
    // non-ASCII bytes and an xn-- host are all refused. Tenant hosts such as atlassian.net,
    // slack.com, notion.site and sharepoint.com need a name in front of them. A google search link
    // counts only as a bare non-blank q= query.
    const std::vector<Case> cases{
        {"gmail", "https://mail.google.com/mail/u/0/#inbox/abc", true},
        {"gmail", "https://MAIL.Google.com/mail/u/0/", true},
        {"gmail", "https://mail.google.com:443/mail/", true},
        {"gmail", "https://mail.google.com:8443/mail/", false},
        {"gmail", "http://mail.google.com/mail/", false},
        {"gmail", "https://me@mail.google.com/mail/", false},
        {"gmail", "https://me:pw@mail.google.com/mail/", false},
        {"gmail", "https://mail.google.com/mail/a b", false},
        {"gmail", "https://mail.google.com/mail/\xC3\xA9", false},
        {"gmail", "https://m\xC3\xA4il.google.com/", false},
        {"gmail", "https://xn--mil-ioa.google.com/", false},
        {"gmail", "https://calendar.google.com/", false},
        {"outlook-mail", "https://outlook.office365.com/mail/id/1", true},
        {"outlook-calendar", "https://outlook.live.com/calendar/item/1", true},
        {"google-calendar", "https://calendar.google.com/calendar/event?eid=1", true},
        {"google-calendar", "https://calendar.google.com/anything", true},
        {"google-calendar", "https://www.google.com/calendar/event?eid=1", true},
        {"google-calendar", "https://www.google.com/maps/place/x", false},
        {"google-meet", "https://meet.google.com/abc-defg-hij", true},
        {"linear", "https://linear.app/acme/issue/ENG-12", true},
        {"jira", "https://acme.atlassian.net/browse/ENG-1", true},
        {"jira", "https://acme.jira.com/browse/ENG-1", true},
        {"jira", "https://atlassian.net/browse/ENG-1", false},
        {"jira", "https://evilatlassian.net/browse/ENG-1", false},
        {"confluence", "https://acme.atlassian.net/wiki/spaces/X", true},
        {"confluence", "https://acme.jira.com/wiki/", false},
        {"github", "https://github.com/acme/app/issues/1", true},
        {"github", "https://api.github.com/repos/acme/app", false},
        {"notion", "https://notion.so/page-1", true},
        {"notion", "https://www.notion.so/page-1", true},
        {"notion", "https://app.notion.com/p/1", true},
        {"notion", "https://www.notion.com/page-1", true},
        {"notion", "https://acme.notion.site/page", true},
        {"notion", "https://notion.site/page", false},
        {"slack", "https://acme.slack.com/archives/C1/p1", true},
        {"slack", "https://slack.com/archives/C1/p1", false},
        {"google-drive", "https://docs.google.com/document/d/1", true},
        {"google-drive", "https://drive.google.com/file/d/1", true},
        {"onedrive", "https://onedrive.live.com/?id=1", true},
        {"onedrive", "https://1drv.ms/w/s!abc", true},
        {"onedrive", "https://acme-my.sharepoint.com/personal/x", true},
        {"onedrive", "https://sharepoint.com/personal/x", false},
        {"todoist", "https://app.todoist.com/app/task/1", true},
        {"todoist", "https://todoist.com/showTask?id=1", true},
        {"google-tasks", "https://tasks.google.com/task/1", true},
        {"calendly", "https://calendly.com/ana/30min", true},
        {"wikipedia", "https://ko.wikipedia.org/wiki/%EC%84%9C%EC%9A%B8", true},
        {"wikipedia", "https://wikipedia.org/wiki/Seoul", false},
        {"maps", "https://maps.apple.com/?q=cafe", true},
        {"maps", "https://map.naver.com/p/search/cafe", true},
        {"maps", "https://map.kakao.com/link/search/cafe", true},
        {"maps", "https://www.google.com/maps/search/?api=1&query=cafe", true},
        {"maps", "https://www.google.com/search?q=cafe", false},
        {"google", "https://www.google.com/search?q=cafe", true},
        {"google", "https://www.google.com/search?q=cafe&hl=en", false},
        {"google", "https://www.google.com/search?q=%20", false},
        {"google", "https://www.google.com/maps/search/?api=1&query=cafe", false},
        {"google", "https://www.google.com/searchx?q=cafe", false},
        {"chatgpt", "https://chatgpt.com/c/1", false},
        {"", "https://github.com/", false},
        {"github", longPath, true},
        {"github", longPath + "a", false},
        {"github", "not a link", false},
    };
    // Stops here if the length arithmetic above changes, because otherwise the two boundary cases
    // would quietly test some other length.
    ASSERT_EQ(longPath.size(), 2000u);
    // One EXPECT covers the whole table, so the streamed app and URL are what identify a failing
    // row.
    for (const auto& c : cases) EXPECT_EQ(OpenLinks::allows(c.url, c.app), c.allowed) << c.app << " " << c.url;
    // An app with an empty host list refuses every link. That is why the chatgpt case and the
    // empty app key are false.
    EXPECT_TRUE(OpenLinks::hosts("chatgpt").empty());
    // Both Outlook keys share one host list, so a mail link and a calendar link are allowed under
    // either key.
    EXPECT_EQ(OpenLinks::hosts("outlook-mail"), OpenLinks::hosts("outlook-calendar"));
    // The maps key uses the same host list that mapHosts returns.
    EXPECT_EQ(OpenLinks::hosts("maps"), OpenLinks::mapHosts());
}

// destination returns a display name and a tile key for a link. For the maps app the host picks
// the service, so one app key gives four different names. Host case is ignored (MAP.naver.com),
// and a geo: link gets the same result as maps.apple.com.
TEST(OpenLinks, destinationsAndMapWords) {
    struct Destination {
        std::string app;
        std::string url;
        std::string name;
        std::string tile;
    };
    const std::vector<Destination> destinations{
        {"maps", "https://www.google.com/maps/place/x", "Google Maps", "google-maps"},
        {"maps", "https://MAP.naver.com/p/search/x", "Naver Map", "naver-map"},
        {"maps", "https://map.kakao.com/link/search/x", "KakaoMap", "kakao-map"},
        {"maps", "https://maps.apple.com/?q=x", "Apple Maps", "maps"},
        {"maps", "geo:1,2", "Apple Maps", "maps"},
        {"google", "https://www.google.com/search?q=x", "Google", "google"},
        {"gmail", "https://mail.google.com/", "Gmail", "gmail"},
        {"github", "https://github.com/", "GitHub", "github"},
    };
    // The URL is streamed with each EXPECT because several rows share one app key.
    for (const auto& d : destinations) {
        const auto found = OpenLinks::destination(d.url, d.app);
        EXPECT_EQ(found.name, d.name) << d.url;
        EXPECT_EQ(found.tile, d.tile) << d.url;
    }

    // mapWords returns the percent-decoded, trimmed words a map link searches for, or nullopt.
    // Coordinates count as no words, with or without signs, and a space inside them leaves no
    // usable link. A query= parameter is taken over the path segment ("paths" gives "from query").
    // A trailing slash is dropped. A place entry path, a bare or blank query, bad percent-encoding
    // and a non-map host each give nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> words{
        {"https://map.naver.com/p/search/%EA%B0%95%EB%82%A8%20%EC%B9%B4%ED%8E%98", "강남 카페"},
        {"https://map.kakao.com/link/search/cafe/", "cafe"},
        {"https://maps.apple.com/search?query=%20Blue%20Bottle%20", "Blue Bottle"},
        {"https://www.google.com/maps/search/?api=1&query=37.5,127.0", std::nullopt},
        {"https://www.google.com/maps/search/?api=1&query=-37.5,-127.0", std::nullopt},
        {"https://www.google.com/maps/search/?api=1&query=37.5, 127.0", std::nullopt},  // a space: no link
        {"https://map.naver.com/p/search/paths?query=from%20query", "from query"},
        {"https://map.naver.com/p/entry/place/1", std::nullopt},
        {"https://maps.apple.com/search?query", std::nullopt},
        {"https://maps.apple.com/search?query=%20", std::nullopt},
        {"https://map.naver.com/p/search/%FF", std::nullopt},
        {"https://www.google.com/search?query=cafe", std::nullopt},  // not a map link
    };
    // The expected value is optional, so nullopt rows check that no words are found, not that the
    // words are empty.
    for (const auto& [url, expected] : words) EXPECT_EQ(OpenLinks::mapWords(url), expected) << url;
}

// make returns nullopt unless a link is given and allows passes for the app. Otherwise it copies
// the id and app and cleans the title: controls dropped, line breaks folded to spaces, cut to 200
// characters.
TEST(OpenRequest, isMadeOnlyForAllowedLinksWithACleanTitle) {
    // The id is passed in, so the request carries it unchanged and the test can compare it
    // directly.
    const std::string id = "9A1C5A3E-3B7B-4C4E-9E57-2D6B0A1F0C11";
    // Each line fails one rule: no link, a host outside GitHub's list, and an app whose host list
    // is empty.
    EXPECT_EQ(OpenRequest::make("github", "Fix", std::nullopt, id), std::nullopt);
    EXPECT_EQ(OpenRequest::make("github", "Fix", "https://gitlab.com/x", id), std::nullopt);
    EXPECT_EQ(OpenRequest::make("chatgpt", "Fix", "https://chatgpt.com/c/1", id), std::nullopt);

    // 250 characters with a line break and bidi controls, a joined emoji at the cut.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // The title begins with a right-to-left mark and embeds a left-to-right embedding control
    // after the newline. It grows in 5-byte "word " steps until it reaches at least 400 bytes,
    // well past the 200-character cut.
    std::string title = "\u200Fline one\n\u202Atwo ";
    while (title.size() < 400) title += "word ";
    const auto made = OpenRequest::make("github", title, "https://github.com/a/b/issues/1", id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, id);
    EXPECT_EQ(made->app, "github");
    EXPECT_TRUE(made->title.starts_with("line one two word"));
    // The title is tied to FoundItem::line with a limit of 200, so the two cleaning paths must
    // stay identical.
    EXPECT_EQ(made->title, FoundItem::line(title, 200));
    // The limit counts characters as platform::characterCount counts them, not bytes.
    EXPECT_EQ(platform::characterCount(made->title), 200u);

    // The family emoji is three code points joined by zero-width joiners, and it lands exactly on
    // the 200th character. The expected title keeps the whole emoji and drops only "tail", so the
    // cut never splits the joined sequence.
    std::string joined = std::string(199, 'x') + family + "tail";
    const auto cut = OpenRequest::make("github", joined, "https://github.com/", id);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->title, std::string(199, 'x') + family);

    // A title that is only whitespace does not refuse the request; it is cleaned down to an empty
    // title.
    const auto blank = OpenRequest::make("github", " \n\t ", "https://github.com/", id);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->title, "");

    // host is lower-cased whatever case the link used, as the GitHub.com request on the next line
    // shows.
    EXPECT_EQ(made->host(), "github.com");
    EXPECT_EQ(OpenRequest::make("github", "", "https://GitHub.com/", id)->host(), "github.com");
    // opensIn, tile and both labels come from the destination, so they follow the link's host and
    // not only the app key.
    EXPECT_EQ(made->opensIn(), "GitHub");
    EXPECT_EQ(made->tile(), "github");
    EXPECT_EQ(made->label(), "Open in GitHub");
    EXPECT_EQ(made->sendLabel(), "Open in GitHub to send");
}

// of builds a request from a found item or an action receipt, with a freshly generated id. A map
// link on an item is sent to the maps app whatever app found it. Receipts and other links must
// pass allows under their own app.
TEST(OpenRequest, fromItemsReceiptsAndChoices) {
    using Kind = FoundItem::Form::Kind;
    // Builds an item where only the app and the link vary. The title "Blue Bottle" becomes the
    // request's title.
    auto item = [](std::string app, std::optional<std::string> link) {
        return FoundItem("x", std::move(app), "Blue Bottle", "", "", std::move(link), std::nullopt, std::nullopt,
                         std::nullopt, {{Kind::title, "Blue Bottle"}}, true);
    };
    // A map link goes to the maps, whatever app found it.
    const auto map = OpenRequest::of(item("notion", "https://www.google.com/maps/place/Blue+Bottle"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->app, "maps");
    EXPECT_EQ(map->opensIn(), "Google Maps");
    EXPECT_EQ(map->tile(), "google-maps");
    EXPECT_EQ(map->label(), "Open in Google Maps");
    // The generated id is a 36-character UUID string, and the next line shows that a second call
    // gets a different id.
    EXPECT_EQ(map->id.size(), 36u);
    EXPECT_NE(OpenRequest::of(item("notion", "https://www.google.com/maps/x"))->id, map->id);

    // A search link is allowed only under the google app. The same link on a notion item is
    // refused, because only map links are redirected. webhp is refused because it is not a
    // search?q= link.
    const auto search = OpenRequest::of(item("google", "https://www.google.com/search?q=blue%20bottle"));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->app, "google");
    EXPECT_EQ(OpenRequest::of(item("notion", "https://www.google.com/search?q=x")), std::nullopt);
    EXPECT_EQ(OpenRequest::of(item("google", "https://www.google.com/webhp")), std::nullopt);
    EXPECT_EQ(OpenRequest::of(item("github", std::nullopt)), std::nullopt);
    EXPECT_EQ(OpenRequest::of(item("github", "https://github.com/a/b"))->app, "github");

    // A receipt's app, title and link become the request. The "{}" payload and the date play no
    // part here.
    const ActionReceipt receipt("p", "github.issue", "github", "{}", "New issue", "https://github.com/a/b/issues/2",
                                platform::Date{0});
    const auto done = OpenRequest::of(receipt);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->app, "github");
    EXPECT_EQ(done->title, "New issue");
    // The copy keeps the github app but gets a map link. Receipts get no maps redirect, so allows
    // fails and of returns nullopt.
    ActionReceipt mapped = receipt;
    mapped.link = "https://www.google.com/maps/place/x";  // no map rule for receipts
    EXPECT_EQ(OpenRequest::of(mapped), std::nullopt);

    // A choice's elsewhere link, titled with the words it searches for.
    const std::string elsewhere = "https://map.naver.com/p/search/%EC%B9%B4%ED%8E%98";
    // The title is the decoded search words, with "Which one?" as the fallback when mapWords finds
    // none. make then picks Naver Map from the host.
    const auto choice = OpenRequest::make("maps", OpenLinks::mapWords(elsewhere).value_or("Which one?"), elsewhere,
                                          "00000000-0000-4000-8000-000000000000");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->title, "카페");
    EXPECT_EQ(choice->opensIn(), "Naver Map");
}

// A request serialises to exactly the four keys id, app, title and url, and reads back equal.
// Equal values hash equal, so a set holding two copies has size one.
TEST(OpenRequest, jsonKeepsTheFourKeysAndAReadRequestIsCheckedAgain) {
    const auto made = OpenRequest::make("github", "Fix login", "https://github.com/a/b/issues/1",
                                        "9A1C5A3E-3B7B-4C4E-9E57-2D6B0A1F0C11");
    ASSERT_TRUE(made);
    // This conversion uses the type's to_json. Comparing against parsed JSON makes an extra or
    // renamed key fail the test.
    const nlohmann::json json = *made;
    EXPECT_EQ(json, nlohmann::json::parse(R"({"id":"9A1C5A3E-3B7B-4C4E-9E57-2D6B0A1F0C11","app":"github",
        "title":"Fix login","url":"https://github.com/a/b/issues/1"})"));
    EXPECT_EQ(json.get<OpenRequest>(), *made);
    // Equality and hash must agree, or the set below could keep both copies.
    EXPECT_EQ(std::hash<OpenRequest>{}(json.get<OpenRequest>()), std::hash<OpenRequest>{}(*made));
    std::unordered_set<OpenRequest> set{*made, *made};
    EXPECT_EQ(set.size(), 1u);

    // Reading applies no rule: a link no longer allowed says so.
    nlohmann::json moved = json;
    moved["url"] = "https://gitlab.com/a/b";
    moved["title"] = "two\nlines";
    const auto read = moved.get<OpenRequest>();
    EXPECT_EQ(read.title, "two\nlines");
    EXPECT_FALSE(read.isAllowed());
    EXPECT_TRUE(made->isAllowed());

    // Each of the four keys is required. Removing any one of them makes get throw a json
    // exception.
    for (const char* key : {"id", "app", "title", "url"}) {
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<OpenRequest>(), nlohmann::json::exception) << key;
    }
    // Reading still checks the shape of each field: the id must parse as a UUID, the url must
    // parse as a URL, and the title must be a string.
    nlohmann::json badId = json;
    badId["id"] = "not-a-uuid";
    EXPECT_THROW(badId.get<OpenRequest>(), nlohmann::json::exception);
    nlohmann::json badUrl = json;
    badUrl["url"] = "a b";
    EXPECT_THROW(badUrl.get<OpenRequest>(), nlohmann::json::exception);
    nlohmann::json number = json;
    number["title"] = 3;
    EXPECT_THROW(number.get<OpenRequest>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace velmoran
