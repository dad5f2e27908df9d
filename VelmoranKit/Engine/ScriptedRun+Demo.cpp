// The demo runs the scripted engine replays. They read like runs of the
// runner (the same step ids, titles and grouping), but every name in them is
// made up and nothing is read from the device or any service.
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Engine/ScriptedRun.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using State = RunStep::State;

// The made-up colleague, airline, mailbox, message and booking.
constexpr const char* colleague = "Jun";
constexpr const char* airline = "Lumen Air";
constexpr const char* airlineKorean = "루멘항공";
constexpr const char* mailbox = "dana.lee@example.com";
constexpr const char* message = "18c4a2f9e07b3d51";
constexpr const char* booking = "K7QX2M";

bool korean() { return Lang::base(Words::locale()) == "ko"; }

std::string name(std::string_view app) { return AppCatalog::info(app).name; }

// Calendar and Notion, as a list of the interface language.
std::string bothApps() { return Words::list({name("calendar"), name("notion")}); }

RunEvent step(std::string id, std::string title, State state, std::optional<std::string> parent = std::nullopt,
              std::optional<std::string> detail = std::nullopt) {
    return RunEvent::step(RunStep(std::move(id), std::move(title), state, std::move(parent), std::move(detail)));
}

RunEvent readText() { return step("read", "Read your text", State::done); }

// The first steps of the standup skill, up to both reads under way.
void startReads(std::vector<RunEvent>& events) {
    events.push_back(readText());
    events.push_back(step("reads", Words::filled("Reading %@", {bothApps()}), State::working));
    events.push_back(step("calendar", "Checking your calendar", State::working, "reads"));
    events.push_back(step("notion", Words::filled("Looking in %@", {name("notion")}), State::working, "reads"));
}

}  // namespace

std::vector<RunEvent> ScriptedRun::standup() {
    const bool ko = korean();
    const std::vector<std::string> thoughts =
        ko ? std::vector<std::string>{"어제 일정과 Q4 계획으로", "어제 일정과 Q4 계획으로 스탠드업 메모를 써요.",
                                      "어제 일정과 Q4 계획으로 스탠드업 메모를 써요. 캘린더와 Notion을 함께 읽고, "
                                      "짧게 세 줄로 써요."}
           : std::vector<std::string>{"Standup notes from yesterday's",
                                      "Standup notes from yesterday's meetings and the Q4 plan.",
                                      "Standup notes from yesterday's meetings and the Q4 plan. Calendar and Notion "
                                      "read side by side, then three short lines."};
    const std::string result = ko ? std::string("- 어제: 디자인 리뷰, ") + colleague + "과 1:1\n- 오늘: Q4 계획 2장\n- 막힌 것: 없음"
                                  : std::string("- Yesterday: design review, 1:1 with ") + colleague +
                                        "\n- Today: Q4 plan, part 2\n- Blocked: nothing";

    std::vector<RunEvent> events;
    for (const auto& thought : thoughts) events.push_back(RunEvent::thinking(thought));
    startReads(events);
    events.push_back(step("calendar", "Checked your calendar", State::done, "reads", ko ? "일정 3개" : "3 events"));
    events.push_back(step("notion", Words::filled("Looked in %@", {name("notion")}), State::done, "reads", "Q4 plan"));
    events.push_back(step("reads", Words::filled("Read %@", {bothApps()}), State::done));
    events.push_back(step("write", "Writing", State::working));
    events.push_back(RunEvent::partial(std::string(platform::prefixCharacters(result, 24))));
    events.push_back(step("write", "Writing", State::done));
    events.push_back(RunEvent::result(result));
    return events;
}

std::vector<RunEvent> ScriptedRun::failing() {
    const std::string plan = Words::filled("Follow your skill \u201C%@\u201D.", {"Standup"}) + " " +
                             Words::filled("It can read %@.", {bothApps()});
    std::vector<RunEvent> events;
    events.push_back(RunEvent::thinking(plan));
    startReads(events);
    events.push_back(step("calendar", "Checked your calendar", State::done, "reads", "3 events"));
    events.push_back(step("notion", Words::filled("Looking in %@", {name("notion")}), State::failed, "reads",
                          Words::shown("Not allowed")));
    events.push_back(step("reads", Words::filled("Read %@", {bothApps()}), State::failed));
    return events;
}

std::vector<RunEvent> ScriptedRun::foundMail() {
    const bool ko = korean();
    const std::string title = ko ? std::string(airlineKorean) + " 예약 확인" : std::string(airline) + " booking confirmation";
    FoundItem mail(std::string(mailbox) + "/" + message, "gmail", title, airline, ko ? "11월 24일" : "Nov 24",
                   std::string("https://mail.google.com/mail/u/") + mailbox + "/#all/" + message, std::nullopt,
                   std::nullopt, std::nullopt,
                   {FoundItem::Form(FoundItem::Form::Kind::text, booking),
                    FoundItem::Form(FoundItem::Form::Kind::title, title)},
                   true);
    return {
        readText(),
        step("gmail", Words::filled("Looking in %@", {name("gmail")}), State::working),
        step("gmail", Words::filled("Looked in %@", {name("gmail")}), State::done),
        RunEvent::found(std::move(mail)),
        RunEvent::result(booking),
    };
}

}  // namespace velmoran
