// The backend client against a local fake backend: the one call with its
// paths, headers and status table, the account, skills and voice-pass calls,
// sharing and the gallery, and share links.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Skills/APIClient.hpp"
#include "VelmoranKit/Skills/SharedSkill.hpp"
#include "tests/support/FakeBackend.hpp"
#include "tests/support/RawServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::FakeBackend;

// A fresh token for every call: "tok-1", "tok-2", ...
struct CountingTokens : TokenProvider {
    // Counts every request for a token, failing ones included, since the count is taken before
    // fails is checked.
    std::atomic<int> asked{0};
    // When set, each request rethrows this exception after counting, standing in for a provider
    // that cannot produce a token.
    std::exception_ptr fails;
    std::string token(std::stop_token) override {
        const int n = ++asked;
        if (fails) std::rethrow_exception(fails);
        return "tok-" + std::to_string(n);
    }
};

// A skill that is not built in, with fixed fields; only the id and stamp vary, so equality after a
// round trip compares like with like.
Skill userSkill(std::string id, std::string stamp = "2026-12-01T00:00:00.000Z") {
    return Skill{std::move(id), "Mine", SkillColor::teal, "star", "Do it.", {"calendar"}, {}, false, std::move(stamp),
                 false};
}

// Returns the APIError a call throws, or nothing when the call succeeds; any other exception, such
// as a failing token provider's, passes through to the test.
std::optional<APIError> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const APIError& error) {
        return error;
    }
    return std::nullopt;
}

class BackendClient : public ::testing::Test {
protected:
    // Declared first, so it is built before client reads its base and destroyed after both the
    // client and the session.
    FakeBackend backend;
    std::shared_ptr<CountingTokens> tokens = std::make_shared<CountingTokens>();
    // Its own connections, closed before the backend goes.
    std::shared_ptr<platform::Http::Session> session = std::make_shared<platform::Http::Session>();
    APIClient client{backend.base(), tokens, session};

    // Returns the most recent request the fake backend recorded, or an empty record if none
    // arrived.
    FakeBackend::Seen last() {
        auto all = backend.seen();
        if (all.empty()) return {};
        return all.back();
    }
};

TEST_F(BackendClient, SendsPathsQueriesAndHeaders) {
    // No body means no Content-Type header at all.
    client.send("GET", "v1/skills?since=abc", std::nullopt);
    auto seen = last();
    EXPECT_EQ(seen.target, "/v1/skills?since=abc");
    EXPECT_EQ(seen.authorization, "Bearer tok-1");
    EXPECT_EQ(seen.contentType, "");

    // Everything from a second question mark on is dropped from the target.
    client.send("GET", "v1/skills?since=a?b=c", std::nullopt);
    EXPECT_EQ(last().target, "/v1/skills?since=a");
    EXPECT_EQ(last().authorization, "Bearer tok-2") << "a token asked anew for every call";

    client.send("DELETE", "v1/voice/pass", std::string(R"({"pass":"p"})"));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().contentType, "application/json");
    EXPECT_EQ(last().body, R"({"pass":"p"})");

    // A base with a trailing slash or without, a path with a leading one or without.
    APIClient bare{"http://127.0.0.1:" + std::to_string(backend.port()), tokens, session};
    bare.send("GET", "/v1/me", std::nullopt);
    EXPECT_EQ(last().target, "/v1/me");

    // A token provider that fails, or is cancelled, sends nothing.
    backend.clearSeen();
    // The provider's own exception reaches the caller unchanged rather than as an APIError, for a
    // plain failure and for cancellation alike.
    tokens->fails = std::make_exception_ptr(std::runtime_error("nobody signed in"));
    EXPECT_THROW(client.me(), std::runtime_error);
    tokens->fails = std::make_exception_ptr(platform::Cancelled{});
    EXPECT_THROW(client.me(), platform::Cancelled);
    EXPECT_TRUE(backend.seen().empty());
    tokens->fails = nullptr;

    // The bearer goes only over https, or plain http to this machine.
    const int before = tokens->asked;
    // Plain http to another host, another scheme, a URL with user info and text that is no URL are
    // each rejected as a transport error before any token is requested.
    for (const char* base : {"http://backend.example/", "http://10.0.0.2:8080/", "ftp://127.0.0.1/",
                             "http://user@127.0.0.1/", "not a url"}) {
        APIClient plain{base, tokens};
        const auto error = errorOf([&] { plain.me(); });
        ASSERT_TRUE(error) << base;
        EXPECT_EQ(error->kind(), APIError::Case::transport) << base;
    }
    EXPECT_EQ(tokens->asked, before) << "no token asked for an insecure base";
    // https counts as secure, and so does plain http to loopback given by name or as an IPv6
    // literal.
    EXPECT_TRUE(APIClient::isSecureBase("https://api.velmoran.app/"));
    EXPECT_TRUE(APIClient::isSecureBase("http://localhost:9/"));
    EXPECT_TRUE(APIClient::isSecureBase("http://[::1]:9/"));
}

TEST_F(BackendClient, StatusesMapToOneError) {
    const std::string skill = json(userSkill("s1")).dump();
    struct Case {
        int status;
        std::string body;
        std::optional<APIError> error;  // none: the call succeeds
    };
    // Each status and body is returned for deleteAccount. On success the body is ignored; 401, 404
    // and 422 map to their errors whatever the body says; 403 picks up details.reason when
    // present; 409 becomes a conflict only when details.skill decodes. Otherwise it is a plain
    // HTTP error whose message is kept only when the rest of the error body decodes. A redirect is
    // not followed, and deeply nested JSON reads as no message.
    const std::vector<Case> cases{
        {204, "", std::nullopt},
        {200, "<html>fine</html>", std::nullopt},
        {404, R"({"error":{"code":"x","message":"gone"}})", APIError::notFound()},
        {403, R"({"error":{"code":"x","message":"no"}})", APIError::forbidden(std::nullopt)},
        {403, R"({"error":{"code":"x","message":"no","details":{"reason":"banned"}}})", APIError::forbidden("banned")},
        {403, "<html>", APIError::forbidden(std::nullopt)},
        {401, R"({"error":{"code":"x","message":"who"}})", APIError::unauthorized()},
        {422, "", APIError::limitReached()},
        {409, R"({"error":{"code":"x","message":"newer","details":{"skill":)" + skill + "}}}",
         APIError::conflict(userSkill("s1"))},
        {409, R"({"error":{"code":"x","message":"newer","details":{}}})", APIError::http(409, "newer")},
        {409, R"({"error":{"code":"x","message":"newer","details":{"skill":{"id":5}}}})", APIError::http(409, "")},
        {500, "<html><body>down</body></html>", APIError::http(500, "")},
        {429, R"({"error":{"code":"slow","message":"Slow down"}})", APIError::http(429, "Slow down")},
        {302, "", APIError::http(302, "")},
        {500, std::string(100000, '[') + std::string(100000, ']'), APIError::http(500, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 60));
        backend.force({c.status, c.body});
        EXPECT_EQ(errorOf([&] { client.deleteAccount(); }), c.error);
    }
    // A success that does not decode into what the call expects.
    for (const std::string& body :
         std::vector<std::string>{"", "<html>", R"({"email":"a@b"})", std::string(100000, '[')}) {
        // A 200 body that cannot become a Me raises APIDecodingError, whether it is empty, not
        // JSON, missing fields or nested too deep.
        backend.force({200, body});
        EXPECT_THROW(client.me(), APIDecodingError) << body.substr(0, 20);
    }
}

TEST_F(BackendClient, ABackendThatHangsEndsAsTransport) {
    // A 300 ms resource timeout against a put that the fake holds fails the call as transport;
    // once released, the fake shows the skill was not stored.
    platform::Http::Configuration settings;
    settings.resourceTimeout = std::chrono::milliseconds(300);
    APIClient hurried{backend.base(), tokens, std::make_shared<platform::Http::Session>(settings)};
    backend.holdPut(1);
    const auto error = errorOf([&] { hurried.put(userSkill("s1")); });
    backend.release();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::transport);
    EXPECT_EQ(backend.stored("s1"), 0);

    // Nothing listening, or something that does not speak HTTP.
    APIClient nowhere{"http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/", tokens};
    EXPECT_EQ(errorOf([&] { nowhere.me(); })->kind(), APIError::Case::transport);
    testing::RawServer stranger([](testing::RawConnection& connection) {
        connection.readRequest();
        connection.send("SSH-2.0-not-a-web-server\r\n");
    });
    APIClient confused{"http://127.0.0.1:" + std::to_string(stranger.port()) + "/", tokens};
    EXPECT_EQ(errorOf([&] { confused.me(); })->kind(), APIError::Case::transport);
}

TEST_F(BackendClient, ALargePageKeepsItsGoodSkills) {
    // 10,000 entries, every third one broken, some 3 MB in all.
    nlohmann::json skills = nlohmann::json::array();
    // Entries with i % 3 == 2 lack an id: 3,333 of 10,000 (2, 5, …, 9998), leaving 6,667. Since
    // 9999 % 3 == 0, the last good id is s9999, and the page keeps its order.
    for (int i = 0; i < 10000; ++i) {
        if (i % 3 == 2) {
            skills.push_back({{"name", "no id"}, {"instructions", std::string(200, 'x')}});
        } else {
            auto skill = userSkill("s" + std::to_string(i));
            skill.instructions = std::string(300, 'y');
            skills.push_back(skill);
        }
    }
    backend.force({200, nlohmann::json{{"skills", skills}, {"serverTime", "t"}}.dump()});
    const auto page = client.skills(std::nullopt);
    ASSERT_EQ(page.skills.size(), 6667u);
    EXPECT_EQ(page.skills.back().id, "s9999");
}

TEST_F(BackendClient, AccountSkillsAndVoicePass) {
    // This is the fake's default account; a null email decodes as no email instead of failing.
    const auto me = client.me();
    EXPECT_EQ(me, (Me{"acct-1", "pat@example.test", "2026-01-01 08:00 +09:00"}));
    backend.force({200, R"({"id":"a","createdAt":"x","email":null})"});
    EXPECT_EQ(client.me(), (Me{"a", std::nullopt, "x"}));

    // Server times keep letters, marks and numbers of every script.
    EXPECT_EQ(APIClient::encoded("T+12:é .x-_~"), "T%2B12%3Aé%20%2Ex%2D%5F%7E");
    EXPECT_EQ(APIClient::encoded("시간١٢"), "시간١٢");
    EXPECT_EQ(APIClient::encoded("\xFF"), std::nullopt);
    // No since gives no query, while an empty since still sends "since=", so the two cases stay
    // distinct.
    client.skills(std::nullopt);
    EXPECT_EQ(last().target, "/v1/skills");
    client.skills(std::string());
    EXPECT_EQ(last().target, "/v1/skills?since=");
    client.skills(std::string("2026-12-15T05:00:00+09:00"));
    EXPECT_EQ(last().target, "/v1/skills?since=2026%2D12%2D15T05%3A00%3A00%2B09%3A00");
    client.skills(std::string("\xFF"));
    EXPECT_EQ(last().target, "/v1/skills") << "text that does not encode sends no query";

    // Bad entries are dropped; a page without its server time is no page.
    const auto good = json(userSkill("a")).dump(), other = json(userSkill("b")).dump();
    // The object missing its id and the bare number 7 are skipped while the good skills keep their
    // order; a missing serverTime, or skills that is not an array, fails the whole page.
    backend.force({200, R"({"skills":[)" + good + R"(,{"name":"no id"},7,)" + other + R"(],"serverTime":"t"})"});
    const auto page = client.skills(std::nullopt);
    EXPECT_EQ(page.skills, (std::vector<Skill>{userSkill("a"), userSkill("b")}));
    EXPECT_EQ(page.serverTime, "t");
    backend.force({200, R"({"skills":[{"name":"x"}],"serverTime":"t"})"});
    EXPECT_TRUE(client.skills(std::nullopt).skills.empty());
    for (const char* broken : {R"({"skills":[]})", R"({"skills":{},"serverTime":"t"})", R"({"serverTime":"t"})"}) {
        backend.force({200, broken});
        EXPECT_THROW(client.skills(std::nullopt), APIDecodingError) << broken;
    }

    // The skill itself is the body; the stored one comes back under "skill".
    const auto stored = client.put(userSkill("s1"));
    EXPECT_EQ(stored, userSkill("s1"));
    EXPECT_EQ(json::parse(last().body), json(userSkill("s1")));
    backend.forcePut({200, R"({"skill":{"id":3}})"});
    EXPECT_THROW(client.put(userSkill("s1")), APIDecodingError);

    // The voice pass: the body, the exact expiry, and the 29 days of an unreadable one.
    const platform::Date now{810'000'000};
    platform::Date::setNowProvider([now] { return now; });
    auto pass = client.voicePass(std::nullopt);
    EXPECT_EQ(last().body, "{}");
    EXPECT_EQ(pass.pass, "vp-1-fresh");
    EXPECT_EQ(pass.expiresAt, *platform::iso8601::parse("2027-02-01T09:30:00.250Z", true));
    EXPECT_EQ(pass.issuedAt, now);
    // Without fractional seconds this expiry does not parse, so the pass lasts 29 × 86,400 =
    // 2,505,600 seconds from now, and the old pass goes out under "replaces".
    backend.expiresAt = "2027-02-01T09:30:00Z";
    pass = client.voicePass(std::string("vp-1-fresh"));
    EXPECT_EQ(json::parse(last().body), (json{{"replaces", "vp-1-fresh"}}));
    EXPECT_EQ(pass.expiresAt, now.adding(2'505'600));
    // An empty provider undoes the pin before later checks.
    platform::Date::setNowProvider({});
    // A response with an expiry but no pass fails to decode.
    backend.force({200, R"({"expiresAt":"2027-02-01T09:30:00.250Z"})"});
    EXPECT_THROW(client.voicePass(std::nullopt), APIDecodingError);

    client.endVoicePass("vp-2-fresh");
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().contentType, "application/json");
    EXPECT_EQ(json::parse(last().body), (json{{"pass", "vp-2-fresh"}}));
}

TEST_F(BackendClient, IdsAndCodesReachOnlyTheirOwnEndpoint) {
    struct Case {
        std::string id;
        std::string target;
    };
    // Ids are percent-encoded whole, dots and slashes included, so no id can leave /v1/skills/ or
    // add a query.
    const std::vector<Case> cases{
        {"../me", "/v1/skills/%2E%2E%2Fme"},
        {"x?y", "/v1/skills/x%3Fy"},
        {"a/b", "/v1/skills/a%2Fb"},
        {"#%", "/v1/skills/%23%25"},
        {"plain-ID-9", "/v1/skills/plain-ID-9"},
    };
    for (const auto& c : cases) {
        // The fake's server refuses dot segments once it has decoded the
        // path; what matters is what was sent.
        errorOf([&] { client.put(userSkill(c.id)); });
        EXPECT_EQ(last().target, c.target);
        if (c.id.find("..") == std::string::npos) {
            EXPECT_EQ(backend.stored(c.id), 1) << c.id;
        }
    }
    errorOf([&] { client.stopSharing("../me"); });
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().target, "/v1/shares/%2E%2E%2Fme");
    // Share codes get the same encoding in the import and report paths, and the reason goes out as
    // its raw word.
    client.added("a?b");
    EXPECT_EQ(last().target, "/v1/shares/a%3Fb/import");
    errorOf([&] { client.report("a/../b", ReportReason::spam); });
    EXPECT_EQ(last().target, "/v1/shares/a%2F%2E%2E%2Fb/report");
    EXPECT_EQ(last().body, R"({"reason":"spam"})");
    // The decoded paths the fake saw never reached /v1/me, whatever id or code was passed in.
    for (const auto& seen : backend.seen()) EXPECT_NE(seen.path, "/v1/me");
}

TEST_F(BackendClient, SharesAndTheGallery) {
    // A shared skill may carry the brand color, which survives decoding of the created share; the
    // request wraps the skill together with the gallery flag.
    const json shared{{"name", "Tea"}, {"color", "brand"}, {"icon", "cup"}, {"instructions", "Brew."}, {"apps", {"x"}}};
    const json share{{"code", "AbC123xyZ9"}, {"url", "https://velmoran.app/s/AbC123xyZ9"}, {"skill", shared},
                     {"imports", 3}, {"skillId", "s1"}, {"gallery", "pending"}, {"updatedAt", "yesterday"}};
    backend.shareBody = share.dump();
    const auto made = client.share(userSkill("s1"), true);
    EXPECT_EQ(made.code, "AbC123xyZ9");
    EXPECT_EQ(made.gallery, GalleryState::pending);
    EXPECT_EQ(made.skill.color, SkillColor::brand);
    EXPECT_EQ(json::parse(last().body), (json{{"skill", userSkill("s1")}, {"gallery", true}}));

    // An unknown gallery word reads as off, but a number where a word belongs fails the whole
    // list.
    auto unknownState = share;
    unknownState["gallery"] = "featured";
    backend.sharesBody = json{{"shares", {share, unknownState}}}.dump();
    const auto mine = client.shares();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1].gallery, GalleryState::off);
    auto numbered = share;
    numbered["gallery"] = 2;
    backend.sharesBody = json{{"shares", {share, numbered}}}.dump();
    EXPECT_THROW(client.shares(), APIDecodingError) << "one bad share fails the list";

    const json publicShare{{"code", "AbC123xyZ9"}, {"url", "velmoran://skill/AbC123xyZ9"}, {"skill", shared},
                           {"author", "Pat"}, {"imports", 3}, {"listed", true}, {"updatedAt", "now"}};
    auto noAuthor = publicShare;
    noAuthor.erase("author");
    // Three gallery entries, the middle one without an author, come back as two; a null next means
    // no further page, and a body without skills fails to decode.
    backend.galleryBody = json{{"skills", {publicShare, noAuthor, publicShare}}, {"next", nullptr}}.dump();
    const auto page = client.gallery(std::string("tea time"), std::string("abc"));
    EXPECT_EQ(page.skills.size(), 2u);
    EXPECT_EQ(page.next, std::nullopt);
    EXPECT_EQ(last().target, "/v1/gallery?q=tea%20time&cursor=abc");
    backend.galleryBody = R"({"next":"x"})";
    EXPECT_THROW(client.gallery(std::nullopt, std::nullopt), APIDecodingError);
    backend.publicBody = publicShare.dump();
    EXPECT_EQ(client.sharedSkill("AbC123xyZ9").author, "Pat");

    // The gallery's query.
    const std::string sixty(60, 'a');
    std::string emoji;
    for (int i = 0; i < 61; ++i) emoji += "\U0001F469\u200D\U0001F4BB";  // one character, three scalars
    struct Query {
        std::optional<std::string> search, cursor;
        std::string path;
    };
    // An empty search sends no q at all, but an empty cursor is sent as "cursor="; a blank search
    // is sent encoded rather than trimmed, and a search longer than 60 characters is cut to 60.
    const std::vector<Query> queries{
        {std::nullopt, std::nullopt, "v1/gallery"},
        {std::string(), std::nullopt, "v1/gallery"},
        {std::nullopt, std::string(), "v1/gallery?cursor="},
        {std::string("tea time"), std::string("abc"), "v1/gallery?q=tea%20time&cursor=abc"},
        {sixty + "b", std::nullopt, "v1/gallery?q=" + sixty},
        {std::string("café 차+"), std::nullopt, "v1/gallery?q=café%20차%2B"},
        {std::string("   "), std::nullopt, "v1/gallery?q=%20%20%20"},
    };
    for (const auto& q : queries) EXPECT_EQ(APIClient::galleryPath(q.search, q.cursor), q.path);
    const auto emojiPath = APIClient::galleryPath(emoji, std::nullopt);
    // Each emoji here is 4 + 3 + 4 UTF-8 bytes, percent-encoded as 12 + 9 + 12 characters; the 61
    // emoji are cut to 60 whole characters, giving 60 × 33 characters after the prefix.
    EXPECT_EQ(emojiPath, "v1/gallery?q=" + *APIClient::encoded(platform::prefixCharacters(emoji, 60)));
    EXPECT_EQ(emojiPath.size(), std::string("v1/gallery?q=").size() + 60 * (12 + 9 + 12));
}

TEST(SharedSkills, ConversionsAndDefaults) {
    // Turning a shared skill back into a user skill maps brand to red while blue passes through,
    // and yields a new skill that is not built in and has no rail stop.
    auto skill = userSkill("s1");
    skill.color = SkillColor::brand;
    const SharedSkill shared(skill);
    EXPECT_EQ(shared.color, SkillColor::brand);
    const auto made = shared.skill("new-id", "2026-12-15T00:00:00.000Z");
    EXPECT_EQ(made.color, SkillColor::red);
    EXPECT_EQ(made.id, "new-id");
    EXPECT_EQ(made.apps, skill.apps);
    EXPECT_FALSE(made.builtIn);
    EXPECT_FALSE(made.runsFrom.railStop);
    skill.color = SkillColor::blue;
    EXPECT_EQ(SharedSkill(skill).skill("n", "t").color, SkillColor::blue);

    // Only name and instructions are required: missing fields default to graphite and pencil with
    // no apps, an unknown color reads as graphite even beside an apps value of the wrong type, and
    // a missing or null required field throws APIDecodingError.
    const auto bare = json::parse(R"({"name":"N","instructions":"I"})").get<SharedSkill>();
    EXPECT_EQ(bare.color, SkillColor::graphite);
    EXPECT_EQ(bare.icon, "pencil");
    EXPECT_TRUE(bare.apps.empty());
    EXPECT_EQ(json::parse(R"({"name":"N","instructions":"I","color":"mauve","apps":"calendar"})")
                  .get<SharedSkill>()
                  .color,
              SkillColor::graphite);
    EXPECT_THROW(json::parse(R"({"name":"N"})").get<SharedSkill>(), APIDecodingError);
    EXPECT_THROW(json::parse(R"({"name":null,"instructions":"I"})").get<SharedSkill>(), APIDecodingError);
    // Report reasons are read case-sensitively.
    EXPECT_EQ(fromReportReasonRaw("Spam"), std::nullopt);
    EXPECT_EQ(fromReportReasonRaw("harmful"), ReportReason::harmful);
}

TEST(SharedSkills, CodesOfShareLinks) {
    // Accepted are the app scheme in any case with host "skill" exactly and one path segment,
    // query and fragment ignored, and https to the app's domain or a subdomain, in any case and on
    // any port, under /s/, with doubled slashes allowed. The code must be exactly 10 ASCII letters
    // or digits; plain http, a capital S, a look-alike domain and escaped non-ASCII are refused.
    const std::pair<const char*, std::optional<std::string>> links[] = {
        {"velmoran://skill/AbC123xyZ9", "AbC123xyZ9"},
        {"VELMORAN://skill/AbC123xyZ9", "AbC123xyZ9"},
        {"velmoran://Skill/AbC123xyZ9", std::nullopt},
        {"velmoran://skill/AbC123xyZ9/more", std::nullopt},
        {"velmoran://skill/AbC123xyZ9?from=mail#top", "AbC123xyZ9"},
        {"https://velmoran.app/s/AbC123xyZ9", "AbC123xyZ9"},
        {"https://share.eu.VELMORAN.app/s/AbC123xyZ9", "AbC123xyZ9"},
        {"https://velmoran.app:8443/s/AbC123xyZ9?x=1", "AbC123xyZ9"},
        {"http://velmoran.app/s/AbC123xyZ9", std::nullopt},
        {"https://velmoran.app/S/AbC123xyZ9", std::nullopt},
        {"https://notvelmoran.app/s/AbC123xyZ9", std::nullopt},
        {"https://velmoran.app/s/AbC123xyZ", std::nullopt},
        {"https://velmoran.app/s/AbC123xyZ90", std::nullopt},
        {"https://velmoran.app/s/AbC-23xyZ9", std::nullopt},
        {"https://velmoran.app/s/AbC_23xyZ9", std::nullopt},
        {"https://velmoran.app/s/AbC%C3%A93xyZ", std::nullopt},
        {"https://velmoran.app/s/AbC123xyZ%EF%BC%99", std::nullopt},
        {"https://velmoran.app//s//AbC123xyZ9", "AbC123xyZ9"},
        {"velmoran:/AbC123xyZ9", std::nullopt},
        {"no scheme", std::nullopt},
    };
    for (const auto& [link, code] : links) EXPECT_EQ(ShareLinks::code(link), code) << link;
}

}  // namespace
}  // namespace velmoran
