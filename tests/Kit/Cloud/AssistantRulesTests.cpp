/*
 * Checks the rules behind the assistant catalogue. It covers the fixed rows from Assistant::all
 * with their lookups, defaults, equality and Ask skills, and how free text that addresses an
 * assistant is read into a Said. It also covers how HTTP statuses, bodies and stream error objects
 * map to AssistantFailure kinds, the sentence each failure gives in the English and Korean tables,
 * and the form rules of the ChatGPT sign-in provider. Most tests build a table of cases and
 * compare every row against the function under test, so a new rule is usually covered by adding a
 * row. Only the AssistantLines fixture touches shared state: it swaps the global Words bundle and
 * restores the saved one after each test.
 */
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Cloud/AssistantAddress.hpp"
#include "VelmoranKit/Cloud/AssistantStream.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {
namespace {

using F = AssistantFailure;

// Dereferences the lookup result without testing it, so it may only be called with ids the
// catalogue holds.
Assistant entry(std::string_view id) { return *Assistant::of(id); }

// --- the catalogue ---------------------------------------------------------------

TEST(AssistantCatalogue, RowsLookupsAndDefaults) {
    const auto all = Assistant::all();
    // Row order matters: the ids below are compared by position, and the address names table is
    // checked against this same order.
    ASSERT_EQ(all.size(), 6u);
    const std::vector<std::string> ids{"chatgpt", "claude", "gemini", "perplexity", "grok", "mistral"};
    std::size_t models = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, ids[i]);
        // The failure message names the row's id, so a failing loop pass points to its row.
        EXPECT_TRUE(all[i].keyPage.starts_with("https://")) << all[i].id;
        EXPECT_GE(all[i].models.size(), 2u);
        models += all[i].models.size();
    }
    // Six rows with at least two models each, sixteen in all; adding or removing a model means
    // updating this count.
    EXPECT_EQ(models, 16u);
    EXPECT_EQ(entry("chatgpt").keyPage, "https://platform.openai.com/api-keys");
    EXPECT_EQ(entry("grok").keyPage, "https://console.x.ai/team/default/api-keys");
    EXPECT_EQ(entry("claude").host, "api.anthropic.com");

    // Lookup is exact: another letter case or a leading space finds no row, and the empty id is
    // not an assistant.
    EXPECT_FALSE(Assistant::of("ChatGPT"));
    EXPECT_FALSE(Assistant::of(" chatgpt"));
    EXPECT_FALSE(Assistant::isAssistant(""));
    EXPECT_EQ(Assistant::of("chatgpt")->name, "ChatGPT");

    // Pins the model that defaultModel picks for four of the rows.
    struct Default { std::string_view id, model; };
    for (auto [id, model] : {Default{"claude", "claude-sonnet-5-5"}, Default{"grok", "grok-4.3"},
                             Default{"mistral", "mistral-small-latest"}, Default{"perplexity", "fast"}})
        EXPECT_EQ(entry(id).defaultModel().id, model);

    // grok shares the responses wire with chatgpt, which is why the wire tests feed it the same
    // request and stream cases.
    EXPECT_EQ(entry("grok").wire, entry("chatgpt").wire);
    EXPECT_EQ(entry("grok").wire, Assistant::Wire::responses);
    EXPECT_EQ(entry("claude").color, SkillColor::orange);
    EXPECT_EQ(entry("mistral").color, SkillColor::orange);
    EXPECT_EQ(entry("perplexity").color, SkillColor::teal);

    // Changing the display name and a model's detail still compares equal to the untouched row, so
    // == does not look at those fields, while two different rows still differ.
    auto changed = entry("claude");
    changed.models.front().detail = "something else";
    changed.name = "Other";
    EXPECT_EQ(changed, entry("claude"));
    EXPECT_NE(entry("claude"), entry("mistral"));
}

TEST(AssistantCatalogue, SkillsThatReachAndAskAnAssistant) {
    Skill skill;
    skill.apps = {"calendar", "claude", "chatgpt"};
    // reached returns the first app in the skill's list that names an assistant, matched exactly:
    // calendar is skipped, claude wins over the later chatgpt, and "Claude" matches nothing.
    EXPECT_EQ(Assistant::reached(skill)->id, "claude");
    skill.apps = {"calendar", "Claude"};
    EXPECT_FALSE(Assistant::reached(skill));

    const auto claude = entry("claude");
    const auto ask = claude.askSkill();
    EXPECT_EQ(ask.name, "Ask Claude");
    EXPECT_EQ(ask.apps, std::vector<std::string>{"claude"});
    EXPECT_EQ(ask.icon, "bubble.left");
    EXPECT_EQ(ask.color, SkillColor::orange);
    // Each call makes a fresh 36-character lowercase id, so two Ask skills of one row never share
    // an id and hasAskSkill cannot rely on it.
    EXPECT_EQ(ask.id.size(), 36u);
    EXPECT_EQ(ask.id, platform::lowercased(ask.id));
    EXPECT_FALSE(ask.builtIn);
    EXPECT_NE(claude.askSkill().id, ask.id);

    // hasAskSkill goes by the skill's shape, not its name or instructions: a renamed copy still
    // counts, while a deleted one, one that also reaches calendar, or one with another icon does
    // not, and claude's skill does not count for grok.
    EXPECT_FALSE(claude.hasAskSkill({}));
    EXPECT_TRUE(claude.hasAskSkill({ask}));
    auto renamed = ask;
    renamed.name = "Mine";
    renamed.instructions = "Other";
    EXPECT_TRUE(claude.hasAskSkill({renamed}));
    auto deleted = ask;
    deleted.deleted = true;
    auto withOther = ask;
    withOther.apps = {"claude", "calendar"};
    auto otherIcon = ask;
    otherIcon.icon = "bubble.right";
    EXPECT_FALSE(claude.hasAskSkill({deleted, withOther, otherIcon}));
    EXPECT_FALSE(entry("grok").hasAskSkill({ask}));

    // perplexity lists one capability line more than the others, the web-with-sources one; every
    // other row lists exactly two.
    EXPECT_EQ(entry("perplexity").can().size(), 3u);
    EXPECT_EQ(entry("perplexity").can().back(), "Answer from the web, with its sources");
    for (const auto& assistant : Assistant::all())
        if (assistant.id != "perplexity") {
            EXPECT_EQ(assistant.can().size(), 2u) << assistant.id;
        }
    EXPECT_TRUE(entry("mistral").keeps().starts_with("On Mistral's free plan"));
    // jobs belongs to the catalogue as a whole, not to a row.
    EXPECT_EQ(Assistant::jobs().size(), 3u);
}

// Every shown text of the assistants has an entry in each shipped table.
TEST(AssistantCatalogue, ShownTextsAreInEveryTable) {
    // Gathers every text an assistant can show: the Ask name pattern with its %@ slot, the default
    // instruction, each row's keeps and can lines and model details, the jobs, and perplexity's
    // model names, which are shown to the user.
    std::vector<std::string> keys{"Ask %@", "Answer what I ask, in a few lines I can send as they are."};
    for (const auto& assistant : Assistant::all()) {
        keys.push_back(assistant.keeps());
        for (const auto& line : assistant.can()) keys.push_back(line);
        for (const auto& model : assistant.models) keys.push_back(model.detail);
    }
    for (const auto& job : Assistant::jobs()) keys.push_back(job);
    for (const auto& model : entry("perplexity").models) keys.push_back(model.name);
    for (const auto& language : Words::languages()) {
        // English is skipped because the keys are themselves the English text; every other
        // language must have a table holding each key.
        if (language == "en") continue;
        const auto words = Words::wordsIn(language);
        ASSERT_TRUE(words) << language;
        for (const auto& key : keys) EXPECT_TRUE(words->find(key)) << language << ": " << key;
    }
}

// --- addressing ------------------------------------------------------------------

TEST(AssistantAddressing, ReadsEveryKindOfAddress) {
    using AssistantAddress::Said;
    // An empty said means the text addresses no assistant; otherwise it holds the id, the question
    // and a flag whose value each case pins.
    struct Case {
        std::string text;
        std::optional<Said> said;
    };
    // Edge rules: leading whitespace and capitals are accepted, and so are full-width colons and
    // Korean or Japanese names. A name must end at a word boundary ("grokking", "gpt4") and must
    // not run straight into an emoji or a combining mark. A name with no question, or with a
    // one-character question ("claude: a", "@grok 😀"), is not read. Mixing "ask" with "@" is
    // rejected, and whether a bare name followed by words is read depends on the name.
    const std::vector<Case> cases{
        {"ask claude what the capital of Chile is", Said{"claude", "what the capital of Chile is", false}},
        {"Ask ChatGPT what time it is", Said{"chatgpt", "what time it is", true}},
        {"@claude what is up", Said{"claude", "what is up", true}},
        {"claude: what is up", Said{"claude", "what is up", true}},
        {"claude what is up", std::nullopt},
        {"claude, what is up", std::nullopt},
        {"chatgpt what is up", Said{"chatgpt", "what is up", false}},
        {"perplexity：今日のニュース", Said{"perplexity", "今日のニュース", true}},
        {"챗지피티한테 물어봐줘 오늘 날씨", Said{"chatgpt", "오늘 날씨", true}},
        {"챗지피티야 오늘 날씨 알려줘", Said{"chatgpt", "오늘 날씨 알려줘", false}},
        {"클로드한테 물어봐 오늘 날씨", Said{"claude", "오늘 날씨", false}},
        {"클로드 오늘 날씨", std::nullopt},
        {"クロード: 要約して", Said{"claude", "要約して", true}},
        {"  \n@Gemini  summarize this", Said{"gemini", "summarize this", true}},
        {"ask claude", std::nullopt},
        {"claude: a", std::nullopt},
        {"ask", std::nullopt},
        {"@", std::nullopt},
        {"", std::nullopt},
        {"gpt4 is great", std::nullopt},
        {"grokking this", std::nullopt},
        {"Le Chat, bonjour", std::nullopt},
        {"le chat: bonjour", Said{"mistral", "bonjour", true}},
        {"ask @claude hi there", std::nullopt},
        {"@gemini translate this", Said{"gemini", "translate this", true}},
        {"perplexity: who won yesterday", Said{"perplexity", "who won yesterday", true}},
        // A combining mark makes the name another character.
        {"claude\u0301: what is up", std::nullopt},
        {"gpt\u0301 what is up", std::nullopt},
        {"grok： hi there", Said{"grok", "hi there", true}},
        {"grok😀 hi", std::nullopt},
        {"@grok 😀😀", Said{"grok", "😀😀", true}},
        {"@grok 😀", std::nullopt},
        {"chat gpt、 hello", Said{"chatgpt", "hello", false}},
    };
    // The whole Said is compared, so id, question and flag must all match.
    for (const auto& c : cases) EXPECT_EQ(AssistantAddress::read(c.text), c.said) << c.text;
}

// The names table holds one row per catalogue entry in the same order, so a new assistant needs a
// names row at the matching position.
TEST(AssistantAddressing, NamesTableFollowsTheCatalogue) {
    const auto& rows = AssistantAddress::names();
    const auto all = Assistant::all();
    ASSERT_EQ(rows.size(), all.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].id, all[i].id);
}

// --- failures --------------------------------------------------------------------

TEST(AssistantFailures, StatusAndBodyGiveTheKind) {
    // failure maps a status and body to a kind, with body keywords matched regardless of case,
    // even in a body holding invalid UTF-8 bytes.
    struct Case {
        std::string_view id;
        int status;
        std::string body;
        F failure;
    };
    // The quota keyword after 4000 spaces is not seen, so that 429 stays busy instead of becoming
    // noCredit.
    const std::string late = std::string(4000, ' ') + "insufficient_quota";
    // Subscription-sharing codes override the status (a 500 with the usage-limit code is
    // planLimit). Statuses 500 to 599 are busy. 0, 302, a bodiless 400 and 600 fail with "http "
    // and the status. For grok, a 403 whose body says blocked or disabled is a bad key; otherwise
    // a 403 is notAllowed.
    const std::vector<Case> cases{
        {"chatgpt", 500, R"({"code":"subscription_sharing_usage_limit_exceeded"})", F::planLimit()},
        {"chatgpt", 401, "subscription_sharing_user_not_eligible", F::notEligible()},
        {"chatgpt", 429, "SUBSCRIPTION_SHARING_USAGE_UNAVAILABLE", F::busy()},
        {"claude", 503, "", F::busy()},
        {"claude", 429, "insufficient_quota", F::noCredit()},
        {"claude", 429, "", F::busy()},
        {"claude", 429, late, F::busy()},
        {"claude", 429, "Your credit_balance is too low", F::noCredit()},
        {"claude", 400, "blocked for SAFETY reasons", F::refused()},
        {"claude", 400, "", F::failed("http 400")},
        {"claude", 400, "\xff\xfe refusal", F::refused()},
        {"claude", 302, "", F::failed("http 302")},
        {"claude", 0, "", F::failed("http 0")},
        {"claude", 599, "", F::busy()},
        {"claude", 600, "", F::failed("http 600")},
        {"claude", 401, "", F::badKey()},
        {"claude", 402, "", F::noCredit()},
        {"claude", 403, "blocked", F::notAllowed()},
        {"grok", 403, "key Blocked", F::badKey()},
        {"grok", 403, "disabled", F::badKey()},
        {"grok", 403, "", F::notAllowed()},
        {"gemini", 404, "", F::unknownModel()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry(c.id).failure(c.status, c.body), c.failure) << c.id << " " << c.status << " " << c.body;
}

// checked gives a verdict on a key probe's answer. Empty means no verdict: 2xx, 404, 429, 405, 422
// and 400 even with a safety body. 401, 402, 403 and 5xx give a failure. For grok, a 200 body is
// read as JSON, and only a real true for team_blocked or api_key_disabled means a bad key; a
// string "true" or HTML gives no verdict.
TEST(AssistantFailures, KeyProbeVerdicts) {
    struct Case {
        std::string_view id;
        int status;
        std::string body;
        std::optional<F> verdict;
    };
    const std::vector<Case> cases{
        {"chatgpt", 200, "", std::nullopt},
        {"chatgpt", 204, "", std::nullopt},
        {"chatgpt", 404, "", std::nullopt},
        {"chatgpt", 429, "", std::nullopt},
        {"chatgpt", 400, "safety", std::nullopt},
        {"chatgpt", 405, "", std::nullopt},
        {"chatgpt", 422, "", std::nullopt},
        {"chatgpt", 402, "", F::noCredit()},
        {"chatgpt", 401, "", F::badKey()},
        {"chatgpt", 500, "", F::busy()},
        {"chatgpt", 403, "", F::notAllowed()},
        {"grok", 200, R"({"team_blocked":true})", F::badKey()},
        {"grok", 200, R"({"api_key_disabled":true,"team_blocked":false})", F::badKey()},
        {"grok", 200, R"({"team_blocked":false})", std::nullopt},
        {"grok", 200, R"({"team_blocked":"true"})", std::nullopt},
        {"grok", 200, "<html>", std::nullopt},
        {"grok", 403, "team blocked", F::badKey()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry(c.id).checked(c.status, c.body), c.verdict) << c.id << " " << c.status << " " << c.body;
}

// code turns a stream error object into a failure. Missing, empty or non-object input fails with
// "error". A numeric code becomes its text. A null code falls through to type, while an object
// code gives "error" and type is ignored. Matching ignores case, and unknown codes come back
// lowercased. Unlike failure(), the not-eligible code is only a plain failure here.
TEST(AssistantFailures, ErrorObjectsInTheStream) {
    struct Case {
        std::optional<std::string> error;
        F failure;
    };
    const std::vector<Case> cases{
        {std::nullopt, F::failed("error")},
        {R"({})", F::failed("error")},
        {R"({"code":429})", F::failed("429")},
        {R"({"code":null,"type":"RATE_LIMIT_exceeded"})", F::busy()},
        {R"({"code":{"x":1},"type":"overloaded"})", F::failed("error")},
        {R"({"code":"subscription_sharing_usage_limit_exceeded"})", F::planLimit()},
        {R"({"code":"subscription_sharing_user_not_eligible"})", F::failed("subscription_sharing_user_not_eligible")},
        {R"({"type":"server_error"})", F::busy()},
        {R"({"code":"SPII_detected"})", F::refused()},
        {R"({"code":"content_filter"})", F::refused()},
        {R"({"code":"insufficient_quota"})", F::noCredit()},
        {R"({"type":"payment_required"})", F::noCredit()},
        {R"({"code":"Bad_Thing"})", F::failed("bad_thing")},
        {R"("just text")", F::failed("error")},
    };
    for (const auto& c : cases) {
        // No text stands for no error object at all; other texts are parsed first, so code gets
        // whatever JSON::read yields.
        const auto error = c.error ? JSON::read(*c.error) : std::nullopt;
        EXPECT_EQ(AssistantStream::code(error), c.failure) << c.error.value_or("none");
    }
}

// For tests that switch the global words bundle: the current bundle is saved before each test and
// restored after, so a language set here does not leak into later tests.
class AssistantLines : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Words::bundle(); }
    void TearDown() override { Words::setBundle(saved_); }

private:
    std::shared_ptr<const WordsBundle> saved_;
};

TEST_F(AssistantLines, EachKindHasItsSentence) {
    // Set explicitly so the expected English lines do not depend on whichever bundle was active.
    Words::setBundle(Words::wordsIn("en"));
    struct Case {
        F failure;
        std::string line;
    };
    const std::vector<Case> cases{
        {F::notConnected(), "Grok isn't connected. Connect it in Velmoran's Apps."},
        {F::badKey(), "Grok didn't take your key. Check it in Velmoran's Apps."},
        {F::noCredit(), "Your Grok account has no credit left. Add some on its site, then try again."},
        {F::planLimit(),
         "You've used your ChatGPT plan's allowance for apps for now. You can change it at chatgpt.com, Settings › "
         "Usage."},
        {F::notEligible(), "Your ChatGPT plan doesn't include asking from apps."},
        {F::busy(), "Grok is busy. Try again in a moment."},
        {F::refused(), "Grok wouldn't answer this one."},
        {F::notAllowed(), "Grok doesn't allow this account or this country to ask it."},
        {F::unknownModel(), "Your Grok account can't use the model chosen. Pick another in Velmoran's Apps."},
        {F::signInAgain(), "Your ChatGPT sign-in has ended. Connect it again in Velmoran's Apps."},
        {F::noFullAccess(),
         "iOS lets this keyboard use the internet only with Full Access: Settings › General › Keyboard › Keyboards "
         "› Velmoran."},
        {F::offline(), "Couldn't reach Grok. Check your connection and try again."},
        {F::failed("http 418"), "Grok didn't answer. Try again."},
    };
    // line fills the given assistant name into each sentence; the plan, eligibility, sign-in and
    // Full Access sentences name their own subject instead.
    for (const auto& c : cases) EXPECT_EQ(c.failure.line("Grok"), c.line);

    Words::setBundle(Words::wordsIn("ko"));
    // The Korean table puts its particle after the name as 이(가), which fits either final sound.
    EXPECT_EQ(F::busy().line("Grok"), "Grok이(가) 바빠요. 잠시 후 다시 시도하세요.");
    // Plain failures share one sentence, whatever detail they carry.
    EXPECT_EQ(F::failed("x").line("Grok"), F::failed("y").line("Grok"));
    for (const auto& c : cases) {
        const auto line = c.failure.line("Grok");
        EXPECT_NE(line, c.line);
        // Every Korean line differs from the English one, and all but the four kinds that never
        // show the name still mention Grok.
        if (c.failure.kind() != F::Case::planLimit && c.failure.kind() != F::Case::notEligible &&
            c.failure.kind() != F::Case::signInAgain && c.failure.kind() != F::Case::noFullAccess) {
            EXPECT_NE(line.find("Grok"), std::string::npos) << line;
        }
    }
}

// --- the ChatGPT sign-in entry ------------------------------------------------------

TEST(ChatGPTProvider, ClientIdFormAndRedirects) {
    // A client id is kept only at 6 to 160 characters. Letters, digits, underscore, dot and hyphen
    // pass. A space, a slash, a non-ASCII letter or the empty id rejects it, which leaves clientID
    // empty and the provider not set up.
    struct Case {
        std::string clientID;
        bool accepted;
    };
    const std::vector<Case> cases{
        {std::string(5, 'a'), false},   {std::string(6, 'a'), true},     {std::string(160, 'Z'), true},
        {std::string(161, 'Z'), false}, {"app_ab.c-D9", true},           {"app ab9", false},
        {"app/ab9", false},             {"", false},                     {"app_abé9", false},
    };
    for (const auto& c : cases) {
        const auto provider = OAuthProvider::chatgpt(c.clientID, "");
        EXPECT_EQ(provider.clientID, c.accepted ? c.clientID : "") << c.clientID;
        EXPECT_EQ(provider.isSetUp(), c.accepted) << c.clientID;
    }

    // Without a domain the redirect uses the app's own scheme; given a domain it becomes an https
    // path under that domain.
    const auto bare = OAuthProvider::chatgpt("app_123456", "");
    EXPECT_EQ(bare.redirect, "app.velmoran.signin:/chatgpt");
    EXPECT_EQ(OAuthProvider::chatgpt("app_123456", "velmoran.app").redirect, "https://velmoran.app/oauth/chatgpt");
    EXPECT_EQ(bare.id, "openai");
    EXPECT_EQ(bare.name, "ChatGPT");
    EXPECT_EQ(bare.authorize, "https://auth.openai.com/api/accounts/authorize");
    EXPECT_EQ(bare.token, "https://auth.openai.com/api/accounts/oauth/token");
    EXPECT_EQ(bare.revoke, "https://auth.openai.com/api/accounts/oauth/revoke");
    EXPECT_EQ(bare.always, (std::vector<std::string>{"openid", "profile", "email", "offline_access"}));
    EXPECT_EQ(std::get<OAuthProvider::IdToken>(bare.identity).issuers,
              std::vector<std::string>{"https://auth.openai.com"});
    // The hosts come from the sign-in host plus the chatgpt catalogue row's API host, so they
    // follow the catalogue.
    EXPECT_EQ(bare.hosts, (std::set<std::string>{"auth.openai.com", entry("chatgpt").host}));
    EXPECT_TRUE(bare.tellsScopes);
    EXPECT_EQ(bare.manage, "https://chatgpt.com/#settings/Security");
    EXPECT_EQ(bare.resource, "https://api.openai.com/v1");
    EXPECT_TRUE(bare.extras.empty());
    // None of the optional registration, URL catching, issuer, metadata or device settings are set
    // for this provider.
    EXPECT_FALSE(bare.registration || bare.caughtURL || bare.issuer || bare.metadata || bare.device);
    EXPECT_EQ(OpenAIScope::use, "chatgpt.tokens.use.direct");
}

}  // namespace
}  // namespace velmoran
