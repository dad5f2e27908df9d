// The Calendly reader and finder against a fake of Calendly's REST API on
// local TLS under its own host name, in its documented JSON.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Durations.hpp"
#include "VelmoranKit/Apps/CalendlyApp.hpp"
#include "VelmoranKit/Apps/CalendlyFinder.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/RestFake.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

// The expected text made by ICU here, not typed in.
std::string icuShort(int hours, int minutes, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale(locale), UMEASFMT_WIDTH_SHORT, status);
    std::vector<icu::Measure> measures;
    if (hours) measures.emplace_back(icu::Formattable(hours), new icu::MeasureUnit(icu::MeasureUnit::getHour()), status);
    if (minutes || !hours)
        measures.emplace_back(icu::Formattable(minutes), new icu::MeasureUnit(icu::MeasureUnit::getMinute()), status);
    icu::UnicodeString out;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    std::string text;
    out.toUTF8String(text);
    return text;
}

TEST(CalendlyText, lengthsAndNames) {
    for (const char* locale : {"en_US", "ko_KR"}) {
        EXPECT_EQ(platform::shortDuration(30, locale), icuShort(0, 30, locale)) << locale;
        EXPECT_EQ(platform::shortDuration(60, locale), icuShort(1, 0, locale)) << locale;
        EXPECT_EQ(platform::shortDuration(90, locale), icuShort(1, 30, locale)) << locale;
    }
    const std::vector<CalendlyApp::Kind> kinds{{"a", "Intro call", 30, "https://calendly.com/ann/intro"},
                                               {"b", "Deep dive", 60, "https://calendly.com/ann/deep"},
                                               {"c", "Quick 15", std::nullopt, "https://calendly.com/ann/q"}};
    const auto ids = [&](std::string_view words) {
        std::vector<std::string> out;
        for (const auto& kind : CalendlyApp::named(words, kinds)) out.push_back(kind.id);
        return out;
    };
    EXPECT_EQ(ids("30 min link"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids("half an hour"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids("an hour"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(ids("15분"), (std::vector<std::string>{"c"}));
    EXPECT_EQ(ids("intro"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(ids("board").empty());
}

class Calendly : public ::testing::Test {
protected:
    Calendly() : fake({R"(/users/me)", R"(/event_types)", R"(/scheduled_events.*)"}) {
        auto info = testing::everyService();
        info["VLCalendlyClientID"] = "abcdefghijklmnop1234";
        hub = std::make_shared<Connections>(Connections::Config(info), store, testing::netToServices(fake.port()));
        fake.answer("GET /users/me", {{"resource",
                                       {{"uri", "https://api.calendly.com/users/U1"},
                                        {"name", "Ann Kim"},
                                        {"scheduling_url", "https://calendly.com/ann"}}}});
    }
    void connect() { account = testing::signedIn(*hub, "calendly", "c-1"); }
    static json kind(const std::string& id, const std::string& name, int minutes) {
        return {{"uri", "https://api.calendly.com/event_types/" + id},
                {"name", name},
                {"active", true},
                {"duration", minutes},
                {"scheduling_url", "https://calendly.com/ann/" + id}};
    }
    static json booking(const std::string& id, const std::string& name, platform::Date start, double minutes) {
        return {{"uri", "https://api.calendly.com/scheduled_events/" + id},
                {"name", name},
                {"status", "active"},
                {"start_time", platform::iso8601::format(start, false)},
                {"end_time", platform::iso8601::format(start.adding(minutes * 60), false)},
                {"location", {{"join_url", "https://zoom.us/j/" + id}}}};
    }
    std::optional<FindAsk> reads(const std::string& text) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        return CalendlyFinder(hub).reads(draft);
    }
    std::vector<FoundItem> find(const std::string& text) {
        const auto ask = reads(text);
        if (!ask) throw std::runtime_error("not read: " + text);
        return CalendlyFinder(hub).find(*ask, platform::Date::now(), {});
    }
    static std::string refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.text();
        }
        return "no refusal";
    }

    testing::RestFake fake;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<Connections> hub;
    Account account;
};

TEST_F(Calendly, pagesAndWhatIsTaken) {
    EXPECT_FALSE(reads("send my booking link").has_value());  // not connected, not named
    ASSERT_TRUE(reads("my calendly link").has_value());
    EXPECT_THROW(find("my calendly link"), AccessNeeded);
    connect();
    const auto pages = find("my calendly link");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].id, "calendly:c-1/page");
    EXPECT_EQ(pages[0].title, "Ann Kim");
    EXPECT_EQ(pages[0].link, "https://calendly.com/ann");
    ASSERT_EQ(pages[0].forms.size(), 2u);
    EXPECT_EQ(pages[0].forms[0].kind, FoundItem::Form::Kind::link);
    EXPECT_EQ(pages[0].forms[1].text, "Ann Kim https://calendly.com/ann");
    EXPECT_EQ(hub->meetingFinders().back()->app(), "calendly");
}

TEST_F(Calendly, eventTypes) {
    connect();
    fake.answer("GET /event_types", {{"collection", json::array({kind("a", "Intro", 30), kind("b", "Chat", 30),
                                                                 kind("c", "Deep dive", 60)})}});
    const auto thirty = find("30 min link");
    ASSERT_EQ(thirty.size(), 2u);
    EXPECT_TRUE(thirty[0].isCertain && thirty[1].isCertain);
    EXPECT_EQ(thirty[0].id, "calendly:c-1/a");
    EXPECT_EQ(thirty[0].subtitle, CalendlyApp::length(30));
    const auto seen = fake.take();
    EXPECT_EQ(seen.back().params.at("user"), "https://api.calendly.com/users/U1");
    EXPECT_EQ(seen.back().params.at("sort"), "position:asc");

    json many = json::array();
    for (int i = 0; i < 15; ++i) many.push_back(kind("k" + std::to_string(i), "Type " + std::to_string(i), 20));
    fake.answer("GET /event_types", {{"collection", many}});
    const auto list = find("my event types");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].subtitle, "15");
    const auto& text = list[0].forms.at(0).text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    fake.answer("GET /event_types", {{"collection", json::array()}});
    EXPECT_EQ(refusal([&] { find("my event types"); }).find("Nothing like that is in"), 0u);
}

TEST_F(Calendly, bookings) {
    connect();
    const auto now = platform::Date::now();
    fake.answer("GET /scheduled_events",
                {{"collection", json::array({booking("b1", "Intro", now.adding(-3600), 30),
                                             booking("b2", "Deep dive", now.adding(7200), 60)})}});
    fake.answer("GET /scheduled_events/b1/invitees", {{"collection", json::array({{{"name", "Bo"}}})}});
    // The earliest booking has ended: the next is the second.
    const auto next = find("who booked me next");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].id, "calendly:c-1/b2");
    EXPECT_EQ(next[0].link, "https://zoom.us/j/b2");
    fake.take();

    const auto calendar = RunRequest::newCalendar();
    const platform::CalendarMath math(calendar);
    const auto tomorrow = *math.adding(1, platform::CalendarMath::Unit::day, math.startOfDay(now));
    fake.answer("GET /scheduled_events",
                {{"collection", json::array({booking("t1", "Sync", tomorrow.adding(3600), 30)})}});
    fake.answer("GET /scheduled_events/t1/invitees", {{"collection", json::array({{{"name", "Ann"}}, {{"name", "Bo"}}})}});
    const auto day = find("bookings for tomorrow");
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0].id, "calendly-booked-" + std::to_string(static_cast<long long>(tomorrow.unixSeconds())));
    EXPECT_EQ(day[0].date, tomorrow);
    EXPECT_NE(day[0].forms.at(0).text.find("Sync · Ann, Bo"), std::string::npos);
    const auto asked = fake.take();
    std::string from;
    for (const auto& seen : asked)
        if (seen.path == "/scheduled_events") from = seen.params.at("min_start_time");
    EXPECT_EQ(from, platform::iso8601::format(tomorrow, false));

    fake.answer("GET /scheduled_events", {{"collection", json::array()}});
    EXPECT_EQ(refusal([&] { find("who booked me next"); }), CalendlyFinder::nothingBookedLine);
}

TEST_F(Calendly, aRunAnswersTheBookingPage) {
    connect();
    Runner runner;
    runner.tools = ToolBox().withAccounts(hub);
    runner.request = planner::request(planner::builtIn("auto"), "my calendly link", std::nullopt, {"en"});
    std::vector<FoundItem> found;
    try {
        runner.run(
            [&](const RunEvent& event) {
                if (const auto* item = event.as<RunEvent::Found>()) found.push_back(item->item);
            },
            {});
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].link, "https://calendly.com/ann");
}

}  // namespace
}  // namespace velmoran
