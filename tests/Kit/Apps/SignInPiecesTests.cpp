// The sign-in's checks that need no server: ID tokens, the authorize URL,
// return URLs, the loopback predicate, discovery's URL rules, and the texts
// taken from outside answers.
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Discovery.hpp"
#include "VelmoranKit/Apps/IDToken.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/SignIn.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Apps/Whoever.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

std::string base64url(const std::string& bytes) {
    auto text = Base64URL::standard(bytes);
    for (auto& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::string tokenOf(const json& claims, const std::string& head = "h", const std::string& tail = "s") {
    return head + "." + base64url(claims.dump()) + "." + tail;
}

constexpr double at = 1'800'000'000;  // seconds since 1970
const std::string tenant = "9188040d-6c67-4c5b-b112-36a304b66dad";

json goodClaims() {
    return {{"iss", "https://login.example/" + tenant + "/v2.0"}, {"tid", tenant}, {"sub", "user-1"},
            {"aud", "client"}, {"nonce", "n0nce"}, {"exp", at + 3600}, {"iat", at - 10},
            {"email", "a@example.test"}};
}

struct TokenCase {
    std::string name;
    std::function<void(json&)> edit;
    bool passes;
};

class IDTokenCheck : public ::testing::TestWithParam<TokenCase> {};

TEST_P(IDTokenCheck, decides) {
    auto claims = goodClaims();
    GetParam().edit(claims);
    auto token = IDToken::read(Secret(tokenOf(claims)));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->isFor("client", {"https://login.example/{tid}/v2.0"}, "n0nce", platform::Date::fromUnix(at)),
              GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IDTokenCheck,
    ::testing::Values(
        TokenCase{"good", [](json&) {}, true},
        TokenCase{"noTid", [](json& c) { c.erase("tid"); }, false},
        TokenCase{"tidNoUUID", [](json& c) { c["tid"] = "common"; }, false},
        TokenCase{"otherIssuer", [](json& c) { c["iss"] = "https://evil.example/" + tenant + "/v2.0"; }, false},
        TokenCase{"audListWithoutAzp", [](json& c) { c["aud"] = {"client", "other"}; }, false},
        TokenCase{"audListWithAzp", [](json& c) { c["aud"] = {"client", "other"}; c["azp"] = "client"; }, true},
        TokenCase{"audListWithoutClient", [](json& c) { c["aud"] = {"other"}; c["azp"] = "client"; }, false},
        TokenCase{"audNumber", [](json& c) { c["aud"] = 5; }, false},
        TokenCase{"azpOther", [](json& c) { c["azp"] = "other"; }, false},
        TokenCase{"azpNotTextIgnored", [](json& c) { c["azp"] = 5; }, true},
        TokenCase{"wrongNonce", [](json& c) { c["nonce"] = "other"; }, false},
        TokenCase{"noNonce", [](json& c) { c.erase("nonce"); }, false},
        TokenCase{"exp59Before", [](json& c) { c["exp"] = at - 59; }, true},
        TokenCase{"exp60Before", [](json& c) { c["exp"] = at - 60; }, false},
        TokenCase{"iat599After", [](json& c) { c["iat"] = at + 599; }, true},
        TokenCase{"iat600After", [](json& c) { c["iat"] = at + 600; }, false},
        TokenCase{"iat3599Before", [](json& c) { c["iat"] = at - 3599; }, true},
        TokenCase{"iat3600Before", [](json& c) { c["iat"] = at - 3600; }, false},
        TokenCase{"expAsText", [](json& c) { c["exp"] = std::to_string(at + 3600); }, false}),
    [](const auto& info) { return info.param.name; });

TEST(IDTokenReading, takesOnlyAGoodPayload) {
    auto claims = goodClaims();
    EXPECT_TRUE(IDToken::read(Secret(tokenOf(claims, "", ""))));
    EXPECT_FALSE(IDToken::read(Secret("a." + base64url(claims.dump()))));
    EXPECT_FALSE(IDToken::read(Secret(tokenOf(claims) + ".x")));
    EXPECT_FALSE(IDToken::read(Secret(tokenOf(json::array({1})))));
    EXPECT_FALSE(IDToken::read(Secret(tokenOf({{"sub", 5}}))));
    claims["pad"] = std::string(12300, 'x');  // a payload of 16 KiB or more
    EXPECT_FALSE(IDToken::read(Secret(tokenOf(claims))));
    auto named = IDToken::read(Secret(tokenOf({{"sub", "s"}, {"email", 5}, {"preferred_username", "pat"}})));
    EXPECT_EQ(named->email, "pat");
    EXPECT_EQ(IDToken::read(Secret(tokenOf({{"sub", "s"}})))->email, "");
}

OAuthProvider lookUpProvider() {
    OAuthProvider provider;
    provider.id = "acme";
    provider.clientID = "client+1";
    provider.authorize = "https://auth.example/authorize?old=1";
    provider.token = "https://auth.example/token";
    provider.redirect = "http://127.0.0.1:5000/signed-in";
    provider.caughtURL = "app.velmoran.signin:/acme";
    provider.always = {"zeta", "alpha"};
    provider.resource = "https://mcp.example/mcp";
    provider.issuer = "https://auth.example";
    provider.extras = {{"prompt", "consent"}, {"access_type", "offline"}};
    provider.identity = OAuthProvider::LookUp{};
    return provider;
}

TEST(SignInURL, holdsItsItemsInOrder) {
    Account again;
    again.subject = "s";
    again.email = "a@example.test";
    again.scopes = {"c+d", "alpha"};
    SignIn signIn(lookUpProvider(), {"b"}, {}, again, true, std::nullopt);
    auto parts = URLParts::parse(signIn.url());
    ASSERT_TRUE(parts);
    auto items = URLText::items(*parts->query);
    std::vector<std::string> names;
    for (const auto& [name, value] : *items) names.push_back(name);
    // A look-up provider gets neither a nonce nor a login hint.
    EXPECT_EQ(names, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "state",
                                               "code_challenge", "code_challenge_method", "resource", "access_type",
                                               "prompt"}));
    EXPECT_EQ((*items)[3].second, "zeta alpha b c+d");
    EXPECT_NE(signIn.url().find("client_id=client%2B1&"), std::string::npos);
    EXPECT_EQ(signIn.url().find("old=1"), std::string::npos);

    auto bare = lookUpProvider();
    bare.always.clear();
    SignIn none(bare, {}, {}, std::nullopt, false, std::nullopt);
    EXPECT_EQ(none.url().find("scope="), std::string::npos);

    auto google = SignIn::google("1234-abc9.apps.googleusercontent.com");
    ASSERT_TRUE(google);
    EXPECT_NE(google->url().find("prompt=select_account"), std::string::npos);
    EXPECT_EQ(google->url().find("nonce="), std::string::npos);
    EXPECT_FALSE(SignIn::google("nope"));
}

std::string stateOf(const SignIn& signIn) {
    auto items = URLText::items(*URLParts::parse(signIn.url())->query);
    for (const auto& [name, value] : *items) {
        if (name == "state") return *value;
    }
    return "";
}

TEST(SignInReturn, expectsOnlyItsOwnState) {
    SignIn signIn(lookUpProvider(), {}, {}, std::nullopt, false, std::nullopt);
    auto state = stateOf(signIn);
    EXPECT_TRUE(signIn.expects("code=1&state=" + state + "&x"));
    EXPECT_FALSE(signIn.expects("code=1"));
    EXPECT_FALSE(signIn.expects("state=wrong"));
    EXPECT_FALSE(signIn.expects("state=" + state + "&state=" + state));
    EXPECT_FALSE(signIn.expects("state=" + state + "&a=%zz"));  // a stray "%": refused, not read
    EXPECT_FALSE(signIn.expects("state=" + state + "&a={"));
}

struct CodeCase {
    std::string name;
    std::string url;  // "{s}" stands for the state, "{i}" for the issuer
    std::string outcome;
};

class SignInCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SignInCode, readsTheReturn) {
    SignIn signIn(lookUpProvider(), {}, {}, std::nullopt, false, std::nullopt);
    std::string url = GetParam().url;
    for (auto at = url.find("{s}"); at != std::string::npos; at = url.find("{s}")) url.replace(at, 3, stateOf(signIn));
    for (auto at = url.find("{i}"); at != std::string::npos; at = url.find("{i}")) {
        url.replace(at, 3, "https%3A%2F%2Fauth.example");
    }
    std::string code;
    auto result = testing::outcome([&] { code = signIn.code(url); });
    EXPECT_EQ(result == "ok" ? "code:" + code : result, GetParam().outcome);
    if (result != "ok") {  // a bad return changes nothing: the right one still reads
        std::string right = "app.velmoran.signin:/acme?code=c&state=" + stateOf(signIn) + "&iss=https://auth.example";
        EXPECT_EQ(signIn.code(right), "c");
    }
}

const std::string good = "app.velmoran.signin:/acme?code=c%2B1&state={s}&iss={i}";

INSTANTIATE_TEST_SUITE_P(
    Cases, SignInCode,
    ::testing::Values(
        CodeCase{"good", good, "code:c+1"},
        CodeCase{"schemeCase", "APP.velmoran.signin:/acme?code=c&state={s}&iss={i}", "code:c"},
        CodeCase{"otherScheme", "app.other:/acme?code=c&state={s}&iss={i}", "SignInError.notOurs"},
        CodeCase{"otherPath", "app.velmoran.signin:/Acme?code=c&state={s}&iss={i}", "SignInError.notOurs"},
        CodeCase{"host", "app.velmoran.signin://acme?code=c&state={s}&iss={i}", "SignInError.notOurs"},
        CodeCase{"port", "app.velmoran.signin://:80/acme?code=c&state={s}&iss={i}", "SignInError.notOurs"},
        CodeCase{"fragment", good + "#x", "SignInError.notOurs"}, CodeCase{"emptyFragment", good + "#", "code:c+1"},
        CodeCase{"repeated", good + "&code=d", "SignInError.notOurs"},
        CodeCase{"otherState", "app.velmoran.signin:/acme?code=c&state=x&iss={i}", "SignInError.notOurs"},
        CodeCase{"noIssuer", "app.velmoran.signin:/acme?code=c&state={s}", "SignInError.notOurs"},
        CodeCase{"wrongIssuer", "app.velmoran.signin:/acme?code=c&state={s}&iss=https://evil", "SignInError.notOurs"},
        CodeCase{"denied", "app.velmoran.signin:/acme?error=access_denied&state={s}&iss={i}", "SignInError.declined"},
        CodeCase{"policy", "app.velmoran.signin:/acme?error=org_internal&state={s}&iss={i}", "SignInError.blocked"},
        CodeCase{"serverError", "app.velmoran.signin:/acme?error=server_error&state={s}&iss={i}", "SignInError.failed"},
        CodeCase{"errorOfAnother", "app.velmoran.signin:/acme?error=access_denied&state=x&iss={i}",
                 "SignInError.notOurs"},
        CodeCase{"code4096", "app.velmoran.signin:/acme?code=" + std::string(4096, 'c') + "&state={s}&iss={i}",
                 "code:" + std::string(4096, 'c')},
        CodeCase{"code4097", "app.velmoran.signin:/acme?code=" + std::string(4097, 'c') + "&state={s}&iss={i}",
                 "SignInError.notOurs"},
        CodeCase{"emptyCode", "app.velmoran.signin:/acme?code=&state={s}&iss={i}", "SignInError.notOurs"},
        CodeCase{"badPercent", "app.velmoran.signin:/acme?code=%G1&state={s}&iss={i}", "SignInError.notOurs"}),
    [](const auto& info) { return info.param.name; });

TEST(DiscoveryURLs, wellKnownAndOurs) {
    EXPECT_EQ(Discovery::wellKnown("oauth-protected-resource", "https://mcp.example/mcp?x=1"),
              "https://mcp.example/.well-known/oauth-protected-resource/mcp");
    EXPECT_EQ(Discovery::wellKnown("oauth-authorization-server", "https://a.example/"),
              "https://a.example/.well-known/oauth-authorization-server");
    EXPECT_EQ(Discovery::wellKnown("oauth-authorization-server", "https://a.example:8443/tenant/"),
              "https://a.example:8443/.well-known/oauth-authorization-server/tenant/");
    EXPECT_FALSE(Discovery::wellKnown("x", "not a url"));
    std::set<std::string> hosts{"a.example"};
    for (const auto& [url, passes] : std::vector<std::pair<std::string, bool>>{
             {"https://a.example/t", true}, {"https://A.EXAMPLE:443/t", true}, {"https://a.example:8443/t", false},
             {"http://a.example/t", false}, {"https://u@a.example/t", false}, {"https://a.example/t#f", false},
             {"https://b.example/t", false}}) {
        EXPECT_EQ(testing::outcome([&, &url = url] { Discovery::ours(url, hosts); }) == "ok", passes) << url;
    }
}

TEST(OutsideTexts, idsLinksAndLines) {
    EXPECT_EQ(AppText::id("abc"), "abc");
    EXPECT_FALSE(AppText::id(""));
    EXPECT_FALSE(AppText::id("a b"));
    EXPECT_FALSE(AppText::id(std::string(301, 'a')));
    std::set<std::string> hosts{"github.com", "*.example.com"};
    EXPECT_TRUE(AppText::link("https://github.com/login/device", hosts));
    EXPECT_TRUE(AppText::link("https://a.example.com/x", hosts));
    EXPECT_FALSE(AppText::link("https://example.com/x", hosts));
    EXPECT_FALSE(AppText::link("http://github.com/login/device", hosts));
    EXPECT_FALSE(AppText::link("https://github.com:8443/x", hosts));
    EXPECT_FALSE(AppText::link("https://u@github.com/x", hosts));
    EXPECT_EQ(MailText::oneLine("  a\n\n b\u200B c\t", 10), "a b c");
    EXPECT_EQ(MailText::oneLine("abcdef", 3), "abc\u2026");
    // Lines come back in NFC.
    EXPECT_EQ(MailText::oneLine("e\u0301e\u0301e\u0301", 2), "\u00E9\u00E9\u2026");
}

TEST(WhoeverFind, looksOneLevelDown) {
    auto json = JSON::read(R"({"user":null,"me":5,"a":{"user":{"id":1}},"b":{"c":{"viewer":2}}})").value();
    EXPECT_EQ(Whoever::find({"user", "me"}, json), JSON::number(5));
    EXPECT_EQ(Whoever::find({"user"}, json), JSON::read(R"({"id":1})"));
    EXPECT_FALSE(Whoever::find({"viewer"}, json));
    EXPECT_FALSE(Whoever::find({"user"}, JSON::list({})));
}

TEST(MCPIdentities, readTheToolResults) {
    auto linear = Whoever::linearWho(
        JSON::read(R"({"viewer":{"id":"u","email":"u@example.test"},"organization":{"id":"o","name":"Org"}})"), "");
    EXPECT_EQ(linear, (OAuthProvider::Who{"u@o", "u@example.test", "Org"}));
    EXPECT_EQ(Whoever::linearWho(std::nullopt, "You are pat@example.test here"),
              (OAuthProvider::Who{"pat@example.test@linear", "pat@example.test", ""}));
    EXPECT_FALSE(Whoever::linearWho(std::nullopt, "nobody"));
    EXPECT_FALSE(Whoever::notionWho(JSON::read(R"({"user":{"id":"u"}})")));
    EXPECT_EQ(Whoever::notionWho(JSON::read(R"({"user":{"id":"u","name":"Pat"},"workspace":{"id":"w","name":"W"}})")),
              (OAuthProvider::Who{"u@w", "Pat", "W"}));
}

}  // namespace
}  // namespace velmoran
