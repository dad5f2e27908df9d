// Picking an event's meeting or document link from its URL, location and notes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VelmoranKit/Engine/MeetingLink.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

// One row of the URL table: `name` labels the case, and `meeting` and `document` are the expected
// answers of the two classifiers. Both are checked on every row, so each row fixes both answers at
// once.
struct UrlCase {
    std::string name;
    std::string url;
    bool meeting;
    bool document;
};

class MeetingLinkUrls : public ::testing::TestWithParam<UrlCase> {};

// Both classifiers run on the same string. The URL is streamed into each failure message so a
// broken row can be told apart even when the case label is not read.
TEST_P(MeetingLinkUrls, classifiesOneUrl) {
    const auto& c = GetParam();
    EXPECT_EQ(MeetingLink::isMeeting(c.url), c.meeting) << c.url;
    EXPECT_EQ(MeetingLink::isDocument(c.url), c.document) << c.url;
}

// The rows pin down the reading rules. Only http and https count, and a schemeless or ftp string
// is neither. The host must be the service host or a subdomain of it, so acme.zoom.us passes and
// notzoom.us fails. Text before "@" is not the host. A port and upper case change nothing. A known
// host with only a bare or unrelated path is not a meeting. An out-of-range port makes the URL
// unreadable. A document needs https: the same address over http is expected false.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingLinkUrls,
    ::testing::Values(UrlCase{"zoomMeeting", "https://zoom.us/j/123456789", true, false},
                      UrlCase{"zoomPrefixAlone", "https://zoom.us/j/", false, false},
                      UrlCase{"zoomBare", "https://zoom.us/", false, false},
                      UrlCase{"zoomOtherPath", "https://zoom.us/pricing", false, false},
                      UrlCase{"zoomCompanySubdomain", "https://acme.zoom.us/my/room", true, false},
                      UrlCase{"zoomLookalikeHost", "https://notzoom.us/j/1", false, false},
                      UrlCase{"zoomUserinfoHidesHost", "https://zoom.us@evil.example/j/1", false, false},
                      UrlCase{"zoomWithPort", "https://zoom.us:443/j/1", true, false},
                      UrlCase{"zoomUpperCase", "HTTPS://ZOOM.US/j/1", true, false},
                      UrlCase{"zoomHttp", "http://zoom.us/j/1", true, false},
                      UrlCase{"zoomOtherScheme", "ftp://zoom.us/j/1", false, false},
                      UrlCase{"meetCode", "https://meet.google.com/abc-defg-hij", true, false},
                      UrlCase{"meetBare", "https://meet.google.com/", false, false},
                      UrlCase{"teamsJoinEscaped",
                              "https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0", true, false},
                      UrlCase{"teamsPersonal", "https://teams.live.com/meet/9876", true, false},
                      UrlCase{"webexSubdomain", "https://acme.webex.com/meet/pr123", true, false},
                      UrlCase{"wherebyRoom", "https://whereby.com/team-room", true, false},
                      UrlCase{"facetimeJoinExactly", "https://facetime.apple.com/join", true, false},
                      UrlCase{"facetimeJoinMore", "https://facetime.apple.com/join#v=1&p=abc", true, false},
                      UrlCase{"facetimeJoinLonger", "https://facetime.apple.com/joinx", true, false},
                      UrlCase{"googleDoc", "https://docs.google.com/document/d/1", false, true},
                      UrlCase{"googleDocHttp", "http://docs.google.com/document/d/1", false, false},
                      UrlCase{"notionBare", "https://notion.so/page-1", false, true},
                      UrlCase{"notionWorkspace", "https://acme.notion.site/page", false, false},
                      UrlCase{"confluence", "https://acme.atlassian.net/wiki/x", false, true},
                      UrlCase{"figmaRootOnly", "https://www.figma.com/", false, false},
                      UrlCase{"oneDriveShort", "https://1drv.ms/w/s!abc", false, true},
                      // Read as a browser reads it: the host is zoom.us.
                      UrlCase{"percentEncodedHost", "https://zoom%2eus/j/1", true, false},
                      UrlCase{"percentEncodedPath", "https://zoom.us/j/%31%32", true, false},
                      UrlCase{"notAUrl", "zoom.us/j/1", false, false},
                      UrlCase{"malformed", "https://zoom.us:99999999/j/1", false, false},
                      UrlCase{"empty", "", false, false}),
    testing::CaseNames{});

// One call to `find`: each of the three sources may be absent. `documents` lets a document link be
// chosen when no meeting link exists. `link` is the expected pick, or nullopt when nothing
// qualifies.
struct FindCase {
    std::string name;
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    bool documents;
    std::optional<std::string> link;
};

class MeetingLinkFind : public ::testing::TestWithParam<FindCase> {};

// When `documents` is false, the three-argument call must give the same answer, so these rows also
// fix that leaving the flag out behaves as false.
TEST_P(MeetingLinkFind, picksTheLinkToClick) {
    const auto& c = GetParam();
    EXPECT_EQ(MeetingLink::find(c.url, c.location, c.notes, c.documents), c.link);
    if (!c.documents) {
        EXPECT_EQ(MeetingLink::find(c.url, c.location, c.notes), c.link);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingLinkFind,
    ::testing::Values(
        FindCase{"urlFieldWins", "https://zoom.us/j/1", "https://meet.google.com/aaa", std::nullopt, false,
                 "https://zoom.us/j/1"},
        FindCase{"prefixAloneSearchesTexts", "https://zoom.us/j/", std::nullopt, "join https://zoom.us/j/77 now", false,
                 "https://zoom.us/j/77"},
        FindCase{"locationBeforeNotes", std::nullopt, "Room 4, https://meet.google.com/loc", "https://zoom.us/j/notes",
                 false, "https://meet.google.com/loc"},
        FindCase{"firstOfTwoInText", std::nullopt, "https://whereby.com/a then https://zoom.us/j/2", std::nullopt,
                 false, "https://whereby.com/a"},
        FindCase{"meetingOverEarlierDocument", std::nullopt, std::nullopt,
                 "Agenda: https://docs.google.com/document/d/9 and call https://zoom.us/j/5", true,
                 "https://zoom.us/j/5"},
        FindCase{"meetingInNotesOverDocumentUrl", "https://docs.google.com/document/d/9", std::nullopt,
                 "https://zoom.us/j/5", true, "https://zoom.us/j/5"},
        FindCase{"documentWhenAsked", std::nullopt, "https://www.figma.com/file/abc", std::nullopt, true,
                 "https://www.figma.com/file/abc"},
        FindCase{"documentNotAsked", std::nullopt, "https://www.figma.com/file/abc", std::nullopt, false, std::nullopt},
        FindCase{"documentUrlFieldFirst", "https://1drv.ms/x/abc", "https://docs.google.com/document/d/1", std::nullopt,
                 true, "https://1drv.ms/x/abc"},
        FindCase{"sentencePunctuationCut", std::nullopt, std::nullopt, "Call (https://zoom.us/j/42).", false,
                 "https://zoom.us/j/42"},
        FindCase{"wwwFormGetsHttp", std::nullopt, "www.zoom.us/j/9,", std::nullopt, false, "http://www.zoom.us/j/9"},
        FindCase{"wwwDocumentIsHttp", std::nullopt, "www.notion.so/page", std::nullopt, true, std::nullopt},
        FindCase{"userinfoTrickInNotes", std::nullopt, std::nullopt, "https://zoom.us@evil.example/j/1", true,
                 std::nullopt},
        FindCase{"upperCaseSchemeInText", std::nullopt, "HTTPS://zoom.us/j/3", std::nullopt, false,
                 "HTTPS://zoom.us/j/3"},
        FindCase{"idnHostIsNotAService", std::nullopt, "https://zoöm.us/j/1", std::nullopt, false, std::nullopt},
        FindCase{"nothingAnywhere", std::nullopt, "Room 4", "bring snacks", true, std::nullopt}),
    testing::CaseNames{});

// 5000 plain links come first and one meeting link last, so `links` must return all 5001. `find`
// must also reach past the 5000 non-meeting links to return the last one.
TEST(MeetingLinkText, thousandsOfLinksInLongNotes) {
    std::string notes;
    for (int i = 0; i < 5000; ++i) notes += "see https://example.com/page/" + std::to_string(i) + " and more words. ";
    notes += "finally https://zoom.us/j/999";
    EXPECT_EQ(MeetingLink::links(notes).size(), 5001u);
    EXPECT_EQ(MeetingLink::find(std::nullopt, std::nullopt, notes), "https://zoom.us/j/999");
}

// Separators, zero-width spaces and a bare "://" form no link. A long run of dotted single letters
// is also expected not to be read as a host.
TEST(MeetingLinkText, punctuationAndZeroWidthTextsYieldNothing) {
    EXPECT_TRUE(MeetingLink::links("...!!! ,,, \u200B\u200B ://").empty());
    EXPECT_TRUE(MeetingLink::links("a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h").empty());
}

}  // namespace
}  // namespace velmoran
