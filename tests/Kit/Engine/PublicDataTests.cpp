// Public data in a user skill's run: which sources are asked and how, the
// lines and steps they give, the tool boxes that hold the finders, and a
// whole run over the phone's tool box with the rate feed served locally.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <httplib.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Doing/ReminderAction.hpp"
#include "VelmoranKit/Engine/DeviceTools.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/AppleMaps.hpp"
#include "VelmoranKit/Find/ConvertFinder.hpp"
#include "VelmoranKit/Find/PlaceStore.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/Kit/Engine/FlowsFixture.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsServer.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

using testing::FlowTest;
using testing::ScriptedFindSource;
using testing::ScriptedTextModel;
using Kind = FoundItem::Form::Kind;

FoundItem item(std::string title, std::vector<FoundItem::Form> forms) {
    FoundItem made;
    made.id = title;
    made.app = "x";
    made.title = std::move(title);
    made.forms = std::move(forms);
    return made;
}

class PublicData : public FlowTest {
protected:
    PublicData() {
        weather->answer("Busan Station", {item("Busan", {{Kind::whole, "Tomorrow in Busan: Rain."}, {Kind::text, "Rain."}})});
        weather->answer("", {item("Here", {{Kind::whole, "Seoul: Sunny."}, {Kind::text, "Sunny."}})});
        route->answer("Busan Station", {item("Busan", {{Kind::whole, "About 3 hr by car to Busan."}})});
        runner.tools.finders = {weather, route, wikipedia, convert};
    }
    std::vector<std::string> gather(std::set<std::string> apps, const std::string& instructions,
                                    const std::string& text, const std::string& language = "en") {
        return runner.publicData(apps, instructions, text, language, {sink.emit(), {}});
    }

    // The steps sent since the last call.
    std::vector<std::string> fresh() {
        const auto all = sink.steps();
        std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return out;
    }

    std::size_t seen = 0;
    std::shared_ptr<ScriptedFindSource> weather = std::make_shared<ScriptedFindSource>("weather");
    std::shared_ptr<ScriptedFindSource> route = std::make_shared<ScriptedFindSource>("maps");
    std::shared_ptr<ScriptedFindSource> wikipedia = std::make_shared<ScriptedFindSource>("wikipedia");
    std::shared_ptr<ScriptedFindSource> convert = std::make_shared<ScriptedFindSource>("convert");
};

TEST_F(PublicData, everySourceInOrderWithItsSteps) {
    const std::string text = "The $120 room at Busan Station";
    wikipedia->answer(text, {item("Busan", {{Kind::text, "Busan is a city."}})});
    convert->answer("$120 to krw", {item("c", {{Kind::whole, "$120 ≈ ₩165,660"}})});
    const auto lines = gather({"weather", "maps", "wikipedia", "convert"},
                              "Tell me the weather and how long it takes, in won", text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Weather: Tomorrow in Busan: Rain.", "The way there: About 3 hr by car to Busan.",
                                               "Wikipedia, “Busan”: Busan is a city.",
                                               "Converted, worked out by code: $120 ≈ ₩165,660"}));
    EXPECT_EQ(sink.steps(), (std::vector<std::string>{
                                "working weather Looking in Weather", "done weather Looked in Weather",
                                "working maps Looking in Apple Maps", "done maps Looked in Apple Maps",
                                "working wikipedia Looking in Wikipedia", "done wikipedia Looked in Wikipedia",
                                "working convert Looking in Conversions", "done convert Looked in Conversions"}));
    ASSERT_FALSE(weather->asked().empty() || route->asked().empty() || wikipedia->asked().empty() ||
                 convert->asked().empty());
    EXPECT_EQ(weather->asked().front().draft, "weather ");
    EXPECT_EQ(weather->asked().front().want, FindAsk::Want::text);
    EXPECT_EQ(route->asked().front().draft, "Tell me the weather and how long it takes, in won " + text);
    EXPECT_EQ(wikipedia->asked().front().draft, "wikipedia " + text);
    EXPECT_EQ(convert->asked().front().want, FindAsk::Want::item);
}

TEST_F(PublicData, weatherCuesDaysAndForms) {
    EXPECT_EQ(gather({"weather"}, "Tell me if I need an umbrella", "tomorrow at Busan Station"),
              (std::vector<std::string>{"Weather: Tomorrow in Busan: Rain."}));
    EXPECT_EQ(weather->asked().back().draft, "weather tomorrow");
    // No cue in the instructions: nothing, whatever the text says.
    fresh();
    EXPECT_TRUE(gather({"weather"}, "Summarise this", "rain tomorrow in Busan").empty());
    EXPECT_TRUE(fresh().empty());
    // The earliest day phrase of instructions and text; Korean wording; 'ko-KR' is English.
    gather({"weather"}, "Say today's weather", "tomorrow at Busan Station");
    EXPECT_EQ(weather->asked().back().draft, "weather today");
    EXPECT_EQ(gather({"weather"}, "날씨 알려줘", "부산", "ko"), (std::vector<std::string>{"날씨: Sunny."}));
    EXPECT_EQ(weather->asked().back().draft, " 날씨");
    EXPECT_EQ(gather({"weather"}, "Weather where I am", ""), (std::vector<std::string>{"Weather: Seoul: Sunny."}));
    EXPECT_EQ(gather({"weather"}, "Weather please", ""), (std::vector<std::string>{"Weather: Sunny."}));
    EXPECT_EQ(gather({"weather"}, "Weather please", "", "ko-KR"), (std::vector<std::string>{"Weather: Sunny."}));
    EXPECT_EQ(gather({"weather"}, "Weather please", "", "ko"), (std::vector<std::string>{"날씨: Sunny."}));

    // The route needs a place; the weather goes without one.
    fresh();
    gather({"weather", "maps"}, "Weather, and how long to get there", "");
    EXPECT_EQ(fresh().size(), 2u);
    EXPECT_TRUE(route->asked().empty());
}

TEST_F(PublicData, topicsPiecesAndFailures) {
    for (const std::string topic : {"X", "42", " !! "}) EXPECT_TRUE(gather({"wikipedia"}, "Explain", topic).empty());
    EXPECT_TRUE(wikipedia->asked().empty());
    gather({"wikipedia"}, "Explain", std::string(150, 'a') + "\n" + std::string(100, 'b'));
    EXPECT_EQ(wikipedia->asked().back().words, std::string(80, 'a'));
    gather({"wikipedia"}, "Explain", "Seoul\nin\nwinter");
    EXPECT_EQ(wikipedia->asked().back().words, "Seoul in winter");

    // One conversion piece failing leaves the other; every one failing, no line.
    convert->fail("$5 to krw", std::make_exception_ptr(EngineError::refused("no")));
    convert->answer("€7 to krw", {item("c", {{Kind::whole, "€7 ≈ ₩10,000"}})});
    fresh();
    EXPECT_EQ(gather({"convert"}, "Show the prices in won", "$5 and €7"),
              (std::vector<std::string>{"Converted, worked out by code: €7 ≈ ₩10,000"}));
    EXPECT_EQ(fresh().size(), 2u);

    // Any other finder's error ends the gathering at once, unchanged.
    weather->fail("Busan Station", std::make_exception_ptr(PlaceNeeded("Busan")));
    fresh();
    EXPECT_THROW(gather({"weather", "maps", "convert"}, "Weather, and how long", "at Busan Station for $5"), PlaceNeeded);
    EXPECT_EQ(fresh(), (std::vector<std::string>{"working weather Looking in Weather"}));
    EXPECT_TRUE(route->asked().empty());

    // Of two finders for one id, the first answers.
    auto second = std::make_shared<ScriptedFindSource>("wikipedia");
    runner.tools.finders.insert(runner.tools.finders.begin(), second);
    gather({"wikipedia"}, "Explain", "Seoul");
    EXPECT_EQ(second->asked().size(), 1u);
    // Nothing listed or no finders: nothing at all.
    runner.tools.finders.clear();
    fresh();
    EXPECT_TRUE(gather({"weather", "maps", "wikipedia", "convert"}, "Weather and how long", "Seoul $5").empty());
    EXPECT_TRUE(fresh().empty());
}

TEST(PublicToolBoxes, whatEachSlotHolds) {
    testing::TempHome home;
    EXPECT_EQ(AppCatalog::asks("maps"), "Where you are and where you're going are sent to Apple Maps.");
    EXPECT_EQ(AppCatalog::asks("Maps"), std::nullopt);
    EXPECT_EQ(AppCatalog::asks("calendar"), std::nullopt);

    ToolBox box;
    box.finders = {std::make_shared<ScriptedFindSource>("notion"), std::make_shared<ScriptedFindSource>("weather")};
    const auto open = box.withPublicData();
    std::vector<std::string> ids;
    for (const auto& finder : open.finders) ids.push_back(finder->app());
    EXPECT_EQ(ids, (std::vector<std::string>{"notion", "weather", "google", "convert", "weather", "maps", "wikipedia"}));
    EXPECT_EQ(open.finders[1], box.finders[1]);
    EXPECT_FALSE(open.maps);

    ToolBox acting;
    acting.actions = {std::make_shared<testing::ScriptedPerformer>(ActionKind{})};
    const auto settings = KeyboardSettings::shared();
    const auto phone = acting.withPhone(settings);
    ASSERT_EQ(phone.actions.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ReminderAction>(phone.actions[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<EventAction>(phone.actions[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<AppleMaps>(phone.maps));
    EXPECT_TRUE(phone.saved);
    EXPECT_TRUE(phone.music);
    ASSERT_EQ(phone.finders.size(), 6u);
    EXPECT_EQ(phone.finders[0]->app(), "music");
    EXPECT_EQ(phone.links(), MapLinks::apple);
    settings.setMapLinks(MapLinks::google);
    EXPECT_EQ(phone.links(), MapLinks::google);  // read at each call
}

const testing::TlsCertificates& bank() {
    static const testing::TlsCertificates shared({"www.ecb.europa.eu"});
    return shared;
}

TEST(PublicDataRun, aUserSkillConvertsOverThePhonesToolBox) {
    testing::TempHome home;
    testing::LocalServer server{&bank()};
    server.routes().Get("/stats/eurofxref/eurofxref-daily.xml", [](const httplib::Request&, httplib::Response& res) {
        std::string feed = "<gesmes:Envelope><Cube><Cube time='2026-12-11'>";
        for (const char* row : {"USD' rate='1.0500", "JPY' rate='157.00", "KRW' rate='1449.5", "GBP' rate='0.83",
                                "CHF' rate='0.93", "CAD' rate='1.49", "AUD' rate='1.63", "CNY' rate='7.63",
                                "SEK' rate='11.5", "NOK' rate='11.7"})
            feed += std::string("<Cube currency='") + row + "'/>";
        res.set_content(feed + "</Cube></Cube></gesmes:Envelope>", "text/xml");
    });
    server.start();
    const int port = server.port();
    PublicNet::setNet(PublicNet::make([port](platform::Http::Configuration& settings) {
        settings.extraAuthorities = bank().authorityFile();
        settings.loopbackPorts["www.ecb.europa.eu"] = port;
    }));

    auto model = std::make_shared<ScriptedTextModel>();
    Runner runner = testing::runnerAt();
    runner.model = model;
    runner.request.languages = {"en"};
    runner.request.skill.id = "mine";
    runner.request.skill.builtIn = false;
    runner.request.skill.apps = {"convert"};
    runner.tools = deviceToolBox().withPhone(KeyboardSettings::shared());
    JobPlan plan;
    plan.job = Job::custom();
    plan.instructions = "Show the prices in won";
    model->queue(ScriptedTextModel::says("The room is $120 (about ₩165,657) a night."));
    testing::RecordingSink sink;
    runner.custom("The room is $120 a night", plan, {sink.emit(), {}});
    PublicNet::setNet(nullptr);

    const auto steps = sink.steps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "working convert Looking in Conversions"), steps.end());
    EXPECT_NE(std::find(steps.begin(), steps.end(), "done convert Looked in Conversions"), steps.end());
    ASSERT_EQ(model->asked().size(), 1u);
    const std::string prompt = model->asked().front().ask + model->asked().front().instructions;
    EXPECT_NE(prompt.find("Converted, worked out by code: $120 ≈ ₩"), std::string::npos) << prompt;
}

}  // namespace
}  // namespace velmoran
