/*
 * Covers how models are chosen and how cloud settings are stored. SkillModel is checked in its
 * stored text form, and AutoModel through its ordered pick rules and per-skill route. CloudModels
 * is checked for decoding and look-ups, and CloudWriter for its "Written by" line. The
 * CloudSettings tests share a fixture holding a temporary home and a named Defaults suite. They
 * write raw values through suite() to see how CloudSettings reads wrong-case, malformed or partly
 * valid data.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Cloud/ModelPicking.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using Kind = ModelPick::Writer::Kind;
using Reason = ModelPick::Reason;
using Size = ModelTask::Size;

// --- picking -------------------------------------------------------------------------------

TEST(SkillModelStoredForm, ReadsBackWhatItWritesAndEverythingElseAsAuto) {
    // Only exact lowercase forms are recognised. Wrong case, a trailing space, an empty tier and
    // an unknown assistant all read as automatic.
    const struct {
        const char* raw;
        SkillModel model;
    } cases[] = {
        {"device", SkillModel::device()},
        {"Device", SkillModel::automatic()},
        {"device ", SkillModel::automatic()},
        {"", SkillModel::automatic()},
        {"auto", SkillModel::automatic()},
        {"cloud:fast", SkillModel::cloud(CloudTier::fast)},
        {"cloud:standard", SkillModel::cloud(CloudTier::standard)},
        {"cloud:advanced", SkillModel::cloud(CloudTier::advanced)},
        {"cloud:", SkillModel::automatic()},
        {"cloud:Fast", SkillModel::automatic()},
        {"assistant:claude", SkillModel::assistant("claude")},
        {"assistant:mistral", SkillModel::assistant("mistral")},
        {"assistant:Claude", SkillModel::automatic()},
        {"assistant:hal", SkillModel::automatic()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkillModel::fromRaw(c.raw), c.model) << c.raw;
        // Every model must survive a round trip through id() and fromRaw.
        EXPECT_EQ(SkillModel::fromRaw(c.model.id()), c.model) << c.raw;
    }
    // An assistant outside the known set can be written but reads back as automatic.
    EXPECT_EQ(SkillModel::fromRaw(SkillModel::assistant("gone").id()), SkillModel::automatic());
    EXPECT_TRUE(SkillModel::cloud(CloudTier::fast).isCloud());
    EXPECT_FALSE(SkillModel::assistant("claude").isCloud());
}

TEST(AutoModelPick, TheFirstRowThatAppliesDecides) {
    const auto available = EngineAvailability::available();
    const auto notReady = EngineAvailability::modelNotReady();
    const std::vector<std::string> two{"claude", "gemini"};
    // In ModelReach, the second flag acts here as cloud reachability for text and the third as
    // cloud tools. In ModelTask, true marks a device-only task.
    const struct {
        const char* name;
        ModelTask task;
        ModelReach reach;
        ModelPick pick;
    } cases[] = {
        {"device only", {Size::longText, true}, {notReady, true, true, two}, ModelPick::device()},
        {"tool with cloud tools", {Size::tool, false}, {available, false, true, {}}, {{Kind::cloud, ""}, Reason::tool}},
        {"tool without cloud tools", {Size::tool, false}, {notReady, true, false, two}, ModelPick::device()},
        {"short on an available device", {Size::shortText, false}, {available, true, true, two}, ModelPick::device()},
        {"long, cloud reachable", {Size::longText, false}, {available, true, false, two},
         {{Kind::cloud, ""}, Reason::longText}},
        {"long, assistants only", {Size::longText, false}, {available, false, false, two},
         {{Kind::assistant, "claude"}, Reason::longText}},
        {"long, nothing else", {Size::longText, false}, {available, false, false, {}}, ModelPick::device()},
        {"short, device not ready", {Size::shortText, false}, {notReady, true, false, {}},
         {{Kind::cloud, ""}, Reason::deviceUnavailable}},
        {"short, device unavailable for a reason", {Size::shortText, false},
         {EngineAvailability::unavailable("x"), false, false, two},
         {{Kind::assistant, "claude"}, Reason::deviceUnavailable}},
    };
    // The first row that applies decides. The name labels the row that failed.
    for (const auto& c : cases) EXPECT_EQ(AutoModel::pick(c.task, c.reach), c.pick) << c.name;
}

TEST(AutoModelRoute, EachSkillModelByItsOwnRule) {
    // The device is not ready, the cloud and its tools are on, and one assistant is listed.
    const ModelReach reach{EngineAvailability::modelNotReady(), true, true, {"grok"}};
    const ModelTask task{Size::shortText, false};
    const ModelTask deviceOnly{Size::shortText, true};
    const ModelPick cloud{{Kind::cloud, ""}, std::nullopt};
    // The final argument decides whether a cloud skill goes to the cloud or falls back to the
    // device. A device-only task forces the device for both cloud and assistant skills.
    EXPECT_EQ(AutoModel::route(SkillModel::cloud(CloudTier::advanced), task, reach, true), cloud);
    EXPECT_EQ(AutoModel::route(SkillModel::cloud(CloudTier::advanced), task, reach, false), ModelPick::device());
    EXPECT_EQ(AutoModel::route(SkillModel::cloud(CloudTier::fast), deviceOnly, reach, true), ModelPick::device());
    EXPECT_EQ(AutoModel::route(SkillModel::assistant("claude"), task, reach, false),
              (ModelPick{{Kind::assistant, "claude"}, std::nullopt}));
    EXPECT_EQ(AutoModel::route(SkillModel::assistant("claude"), deviceOnly, reach, true), ModelPick::device());
    // An automatic skill falls through to pick, which chooses the cloud because the device is not
    // ready.
    EXPECT_EQ(AutoModel::route(SkillModel::automatic(), task, reach, false),
              (ModelPick{{Kind::cloud, ""}, Reason::deviceUnavailable}));
    EXPECT_EQ(AutoModel::route(SkillModel::device(), task, reach, true), ModelPick::device());
}

TEST(CloudModelsList, DecodingDefaultsAndLookUps) {
    const json list = {
        {"models",
         {{{"id", "a"}, {"provider", "anthropic"}, {"name", "Alpha"}, {"tier", "advanced"}, {"credits", 36}, {"available", true}},
          {{"id", "b"}, {"provider", "openai"}, {"name", "Beta"}, {"tier", "standard"}, {"credits", 18}, {"available", true}},
          {{"id", "c"}, {"provider", "x"}, {"name", "Gamma"}, {"tier", "advanced"}, {"credits", 36}, {"hidden", false}, {"available", false}},
          {{"id", "d"}, {"provider", "x"}, {"name", "Delta"}, {"tier", "fast"}, {"credits", 1}, {"available", true}},
          {{"id", "e"}, {"provider", "x"}, {"name", "Echo"}, {"tier", "Fast"}, {"credits", 1}, {"available", true}}}},
        {"auto", {{"longText", 1500}, {"fast", "d"}}},
    };
    const auto models = list.get<CloudModels>();
    EXPECT_TRUE(models.model("a")->hidden);
    EXPECT_FALSE(models.model("b")->hidden);
    EXPECT_FALSE(models.model("c")->hidden);
    // The logo comes from the provider: anthropic gives claude, openai chatgpt, and c's provider
    // gemini.
    EXPECT_EQ(models.model("a")->logo(), "claude");
    EXPECT_EQ(models.model("b")->logo(), "chatgpt");
    EXPECT_EQ(models.model("c")->logo(), "gemini");
    // Tier text must match exactly. "Fast" gives no tier, so e is left out of modelsIn(fast).
    EXPECT_EQ(models.model("e")->cloudTier(), std::nullopt);
    EXPECT_EQ(models.model("zz"), nullptr);
    const auto fast = models.modelsIn(CloudTier::fast);
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_EQ(fast[0].id, "d");
    EXPECT_EQ(models.automatic.longText, 1500);
    EXPECT_EQ(models.automatic.standard, std::nullopt);
    // Encoding round-trips, and the unset standard entry is left out of auto.
    EXPECT_EQ(json(models).get<CloudModels>(), models);
    EXPECT_FALSE(json(models)["auto"].contains("standard"));

    auto noLongText = list;
    noLongText["auto"].erase("longText");
    auto noAvailable = list;
    noAvailable["models"][0].erase("available");
    auto badCredits = list;
    badCredits["models"][1]["credits"] = "18";
    // A missing longText, a missing available, credits given as text, or no auto object all throw
    // CloudDecodingError.
    for (const auto& bad : {noLongText, noAvailable, badCredits, json{{"models", json::array()}}}) {
        EXPECT_THROW(bad.get<CloudModels>(), CloudDecodingError) << bad.dump();
    }
}

TEST(CloudWriterLine, TheTierFirstThenTheReportedModel) {
    // m1 is listed in the standard tier with the name "Model One".
    const CloudModels models{{{"m1", "openai", "Model One", "standard", 18, false, true}}, {}};
    const struct {
        CloudWriter writer;
        std::optional<std::string> by;
        const CloudModels* models;
        const char* line;
    } cases[] = {
        {{CloudTier::standard, std::nullopt}, "m1", &models, "Written by Advanced"},
        {{CloudTier::fast, std::nullopt}, std::nullopt, nullptr, "Written by Standard"},
        {{std::nullopt, "m1"}, "m1", &models, "Written by Model One"},
        {{std::nullopt, std::nullopt}, "advanced", nullptr, "Written by Advanced"},
        {{std::nullopt, std::nullopt}, "advanced", &models, "Written by Advanced"},
        {{std::nullopt, std::nullopt}, "unknown", &models, "Written by Standard"},
        {{std::nullopt, std::nullopt}, std::nullopt, &models, "Written by Standard"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.writer.written(c.by, c.models), c.line) << c.by.value_or("-");
    EXPECT_EQ(title(CloudTier::fast), "Standard");
    EXPECT_EQ(title(CloudTier::standard), "Advanced");
    EXPECT_EQ(detail(Reason::deviceUnavailable), "Apple's model can't run now");
}

// --- settings ---------------------------------------------------------------------------------

class CloudSettingsStore : public ::testing::Test {
protected:
    // Declared before settings, so the temporary home exists when the suite is opened.
    testing::TempHome home;
    KeyboardSettings settings{platform::Defaults::suite("cloud-settings-test")};
    platform::Defaults& suite() { return *settings.defaults(); }
};

TEST_F(CloudSettingsStore, AgreementNeedsTheTermsVersion) {
    const auto date = platform::Date::fromUnix(1'700'000'000);
    // The date alone, without a terms version, does not count as agreement. The effective model
    // then stays onDevice, while cloudToolsOn still defaults to on.
    suite().set("cloudAgreedAt", date);
    suite().set("modelChoice", "standard");
    EXPECT_FALSE(CloudSettings::cloudAgreedAt(settings));
    EXPECT_FALSE(CloudSettings::usesCloudTools(settings));
    EXPECT_EQ(CloudSettings::effectiveModel(settings), ModelChoice::onDevice);
    EXPECT_TRUE(CloudSettings::cloudToolsOn(settings));

    // The setter also stores terms version 1, which turns on cloud tools and the stored "standard"
    // choice.
    CloudSettings::setCloudAgreedAt(settings, date);
    EXPECT_EQ(suite().integer("cloudTermsVersion"), 1);
    EXPECT_TRUE(CloudSettings::usesCloudTools(settings));
    EXPECT_EQ(CloudSettings::effectiveModel(settings), ModelChoice::standard);
    CloudSettings::setCloudToolsOn(settings, false);
    EXPECT_FALSE(CloudSettings::usesCloudTools(settings));

    // Clearing removes the date and resets the version to 0.
    CloudSettings::setCloudAgreedAt(settings, std::nullopt);
    EXPECT_FALSE(suite().object("cloudAgreedAt"));
    EXPECT_EQ(suite().integer("cloudTermsVersion"), 0);
}

TEST_F(CloudSettingsStore, ChoicesAutoCloudAndTheirCosts) {
    // The wrong-case "Standard" reads as onDevice, and autoCloud is then off.
    suite().set("modelChoice", "Standard");
    EXPECT_EQ(CloudSettings::modelChoice(settings), ModelChoice::onDevice);
    EXPECT_FALSE(CloudSettings::autoCloud(settings));
    suite().set("modelChoice", "advanced");
    EXPECT_TRUE(CloudSettings::autoCloud(settings));
    CloudSettings::setAutoCloud(settings, false);
    EXPECT_FALSE(CloudSettings::autoCloud(settings));

    // With figures, standard costs 2 and advanced 20, taken from the first two tier figures.
    // Without figures the defaults are 1 and 18.
    const auto figures = CloudCredits::make("m", 0, 0, 0, "R", 0, 0, {2, 20, 40});
    const struct {
        ModelChoice choice;
        std::int64_t without, with;
        std::optional<CloudTier> tier;
    } cases[] = {{ModelChoice::onDevice, 0, 0, std::nullopt},
                 {ModelChoice::standard, 1, 2, CloudTier::fast},
                 {ModelChoice::advanced, 18, 20, CloudTier::standard}};
    for (const auto& c : cases) {
        EXPECT_EQ(credits(c.choice, nullptr), c.without);
        EXPECT_EQ(credits(c.choice, &figures), c.with);
        EXPECT_EQ(cloudTier(c.choice), c.tier);
    }
}

TEST_F(CloudSettingsStore, AssistantsFollowTheCatalogue) {
    // Reading drops duplicates and the unknown "hal". The setters keep "hal" in storage, drop the
    // duplicate "claude" and remove "mistral".
    suite().set("autoAssistants", platform::DefaultsValue::strings({"mistral", "hal", "claude", "claude"}));
    EXPECT_EQ(CloudSettings::autoAssistants(settings), (std::vector<std::string>{"claude", "mistral"}));
    CloudSettings::setAutoAssistant(settings, "claude", true);
    CloudSettings::setAutoAssistant(settings, "chatgpt", true);
    CloudSettings::setAutoAssistant(settings, "mistral", false);
    EXPECT_EQ(suite().stringArray("autoAssistants"), (std::vector<std::string>{"chatgpt", "claude", "hal"}));
}

TEST_F(CloudSettingsStore, SkillModelsCountOnlyAsADictionaryOfTexts) {
    // One non-text value makes the whole dictionary unreadable, so "a" reads automatic. The next
    // write replaces the dictionary.
    suite().set("skillModels", platform::DefaultsValue::Dictionary{{"a", "device"}, {"b", 3}});
    EXPECT_EQ(CloudSettings::skillModel(settings, "a"), SkillModel::automatic());
    CloudSettings::setSkillModel(settings, SkillModel::cloud(CloudTier::fast), "c");
    EXPECT_EQ(suite().object("skillModels"),
              platform::DefaultsValue(platform::DefaultsValue::Dictionary{{"c", "cloud:fast"}}));
    CloudSettings::setSkillModel(settings, SkillModel::device(), "d");
    // Setting automatic removes the key rather than storing it.
    CloudSettings::setSkillModel(settings, SkillModel::automatic(), "c");
    EXPECT_EQ(CloudSettings::skillModel(settings, "d"), SkillModel::device());
    EXPECT_EQ(CloudSettings::skillModel(settings, "c"), SkillModel::automatic());
    EXPECT_EQ(suite().object("skillModels"),
              platform::DefaultsValue(platform::DefaultsValue::Dictionary{{"d", "device"}}));
}

TEST_F(CloudSettingsStore, TheCloudWriterOfARun) {
    // An explicit cloud skill gives its own tier, and a device skill gives an empty writer.
    EXPECT_EQ(CloudSettings::cloudWriter(settings, SkillModel::cloud(CloudTier::advanced)),
              (CloudWriter{CloudTier::advanced, std::nullopt}));
    EXPECT_EQ(CloudSettings::cloudWriter(settings, SkillModel::device()), (CloudWriter{}));
    suite().set("modelChoice", "advanced");
    // An automatic skill follows the stored choice, so "advanced" maps to the standard tier. Once
    // an auto cloud model is set, that model id replaces the tier.
    EXPECT_EQ(CloudSettings::cloudWriter(settings, SkillModel::automatic()),
              (CloudWriter{CloudTier::standard, std::nullopt}));
    CloudSettings::setAutoCloudModel(settings, "m1");
    EXPECT_EQ(CloudSettings::cloudWriter(settings, SkillModel::automatic()), (CloudWriter{std::nullopt, "m1"}));
}

TEST_F(CloudSettingsStore, StoredFiguresAndModelsReadBackOrAsNone) {
    EXPECT_FALSE(CloudSettings::lastCredits(settings));
    const auto figures = CloudCredits::make("m", 100, 1, 99, "R", 5);
    CloudSettings::setLastCredits(settings, figures);
    EXPECT_EQ(CloudSettings::lastCredits(settings), figures);
    const CloudModels models{{{"m1", "x", "One", "fast", 1, false, true}}, {}};
    CloudSettings::setCloudModels(settings, models);
    EXPECT_EQ(CloudSettings::cloudModels(settings), models);

    // A broken credits blob and a model list without auto both read back as nothing instead of
    // throwing.
    suite().set("lastCredits", platform::DefaultsValue::Data{"{broken"});
    suite().set("cloudModels", platform::DefaultsValue::Data{R"({"models":[]})"});
    EXPECT_FALSE(CloudSettings::lastCredits(settings));
    EXPECT_FALSE(CloudSettings::cloudModels(settings));
    // Clearing removes the stored key.
    CloudSettings::setLastCredits(settings, std::nullopt);
    EXPECT_FALSE(suite().object("lastCredits"));
}

}  // namespace
}  // namespace velmoran
