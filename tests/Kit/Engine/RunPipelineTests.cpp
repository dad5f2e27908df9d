// A whole run in process: planning, the first events in their fixed order,
// every job handed to its flow, and the rules the run keeps around them (the
// loose place question, the polish that changed nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/ConvertFinder.hpp"
#include "VelmoranKit/Find/GoogleSearch.hpp"
#include "VelmoranKit/Find/MusicFinder.hpp"
#include "VelmoranKit/Find/PhoneMusic.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/ScriptedTextModel.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran {
namespace {

using testing::ScriptedTextModel;
using Lines = std::vector<std::string>;

// Every event as one short line: "thinking", "step <id> <state>",
// "partial", "propose", "other"; step titles are kept apart.
class Sink {
public:
    Runner::Emit emit() {
        return [this](const RunEvent& event) {
            std::lock_guard held(lock_);
            if (event.as<RunEvent::Thinking>()) {
                lines_.push_back("thinking");
                thinking_ = event.as<RunEvent::Thinking>()->text;
            } else if (const auto* step = event.as<RunEvent::Step>()) {
                lines_.push_back("step " + step->step.id + " " + std::string(rawValue(step->step.state)));
                titles_[step->step.id] = step->step.title;
            } else if (event.as<RunEvent::Partial>()) {
                if (lines_.empty() || lines_.back() != "partial") lines_.push_back("partial");
            } else if (event.as<RunEvent::Propose>()) {
                lines_.push_back("propose");
            } else {
                lines_.push_back("other");
            }
        };
    }
    Lines lines() const {
        std::lock_guard held(lock_);
        return lines_;
    }
    // The first `n` lines (all of them when fewer).
    Lines first(std::size_t n) const {
        Lines all = lines();
        if (all.size() > n) all.resize(n);
        return all;
    }
    std::string title(const std::string& id) const {
        std::lock_guard held(lock_);
        const auto found = titles_.find(id);
        return found == titles_.end() ? std::string() : found->second;
    }
    std::string thinking() const {
        std::lock_guard held(lock_);
        return thinking_;
    }

private:
    mutable std::mutex lock_;
    Lines lines_;
    std::map<std::string, std::string> titles_;
    std::string thinking_;
};

// A map search that knows no place.
class NoPlaces : public MapSearch {
public:
    std::vector<Place> search(const MapQuery&, std::stop_token) override { return {}; }
};

class RunPipeline : public ::testing::Test {
protected:
    RunPipeline() {
        runner.model = model;
        use(planner::request(planner::builtIn("polish"), "helo wrld", std::nullopt, {"en", "ko"}));
    }

    void use(RunRequest request) { runner.request = std::move(request); }

    std::optional<std::string> run() { return runner.run(sink.emit(), {}); }

    // The run's failure as "refused: <sentence>", "failed: <sentence>",
    // "nothing", "cancelled", "choosing", "access <app>" or "other: <what>";
    // "none" when it did not fail.
    std::string failure() {
        try {
            run();
            return "none";
        } catch (const EngineError& error) {
            switch (error.kind()) {
                case EngineError::Case::refused: return "refused: " + error.text();
                case EngineError::Case::failed: return "failed: " + error.text();
                case EngineError::Case::nothingToWorkOn: return "nothing";
                case EngineError::Case::unavailable: return "unavailable";
            }
        } catch (const AccessNeeded& needed) {
            return "access " + needed.app;
        } catch (const Choosing&) {
            return "choosing";
        } catch (const platform::Cancelled&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return std::string("other: ") + error.what();
        }
        return "other";
    }

    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    Runner runner;
    Sink sink;
};

// --- the first events ---------------------------------------------------------

TEST_F(RunPipeline, PlanSentenceThenReadThenTheFlowsOwnEvents) {
    model->queue(ScriptedTextModel::growing("Hello world."));
    EXPECT_EQ(run(), "Hello world.");
    const Lines lines = sink.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(sink.first(2), (Lines{"thinking", "step read done"}));
    EXPECT_EQ(sink.thinking(), runner.planned(Known{}).said(runner.request));
    EXPECT_EQ(sink.title("read"), "Read your text");
    // Everything after the announcements is the proofreading's own.
    EXPECT_NE(std::find(lines.begin() + 2, lines.end(), "partial"), lines.end());
    EXPECT_EQ(model->calls(), 1u);
}

TEST_F(RunPipeline, APlanningFailureSendsNothing) {
    use(planner::request(planner::builtIn("polish"), "   \n  "));
    EXPECT_EQ(failure(), "nothing");
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_EQ(model->calls(), 0u);
}

TEST_F(RunPipeline, TheCopiedStepNamesTheMessageAndWhatIsDoneWithIt) {
    const std::string message = "안녕하세요,   내일 회의는 3시에 시작합니다.";
    // A blank field: no "read" step, the copied message is the text.
    use(planner::request(planner::builtIn("translate"), "  \n ", message, {"en", "ko"}));
    model->setLanguages({"ko"});  // cannot write English: the run stops after the announcements
    EXPECT_EQ(failure(), "refused: Apple's on-device model doesn't write this language.");
    EXPECT_EQ(sink.lines(), (Lines{"thinking", "step copied done"}));
    EXPECT_EQ(sink.title("copied"), "Copied: " + runner.request.copied->line());
    EXPECT_EQ(model->calls(), 0u);
}

TEST_F(RunPipeline, AReplyToTheCopiedMessageIsAnnouncedAsAnswering) {
    use(planner::request(planner::builtIn("reply"), "", "Can you send me the report by Friday?", {"en"}));
    model->queue(ScriptedTextModel::says("Sure, I'll send it by Friday."));
    model->queue(ScriptedTextModel::says("Sure, I'll send it by Friday."));
    failure();  // whatever the reply flow makes of it, the announcements come first
    EXPECT_EQ(sink.first(2), (Lines{"thinking", "step copied done"}));
    EXPECT_EQ(sink.title("copied"), "Answering " + runner.request.copied->line());
}

TEST_F(RunPipeline, APlanFromTheCopiedMessageWithoutOneInTheRequestHasNoCopiedStep) {
    // A refinement plan is never from the copied message; the translate skill
    // with text of its own does not read the copy either.
    use(planner::request(planner::builtIn("translate"), "안녕하세요 반갑습니다", "Some copied words here.", {"en", "ko"}));
    model->setLanguages({"ko"});
    failure();
    EXPECT_EQ(sink.lines(), (Lines{"thinking", "step read done"}));
}

// --- the no-change rule ---------------------------------------------------------

// Plain prose the automatic skill leaves open, exactly `length` characters.
std::string prose(std::size_t length) {
    std::string text = "The team met on the terrace and talked about the garden";
    while (text.size() + 1 < length) text += " and the garden";
    text.resize(length - 1);
    while (text.back() == ' ') text.back() = 'x';
    return text + ".";
}

struct NoChangeCase {
    std::string name;
    std::string skill;
    std::size_t length;
    bool refused;
};

class NoChangeRule : public RunPipeline, public ::testing::WithParamInterface<NoChangeCase> {};

TEST_P(NoChangeRule, AnUnchangedShortPolishOfTheAutomaticSkillIsRefused) {
    const auto& c = GetParam();
    const std::string text = prose(c.length);
    ASSERT_EQ(text.size(), c.length);
    use(planner::request(planner::builtIn(c.skill), text, std::nullopt, {"en"}));
    const JobPlan plan = runner.planned(Known{});
    ASSERT_EQ(plan.job.kind(), Job::Case::polish);
    ASSERT_EQ(plan.isOpen, c.skill == "auto");
    model->queue(ScriptedTextModel::says(text));
    if (c.refused) {
        EXPECT_EQ(failure(), "refused: Nothing to change. It reads fine as it is.");
    } else {
        EXPECT_EQ(run(), text);
    }
}

INSTANTIATE_TEST_SUITE_P(RunPipeline, NoChangeRule,
                         ::testing::Values(NoChangeCase{"auto160", "auto", 160, true},
                                           NoChangeCase{"auto161", "auto", 161, false},
                                           NoChangeCase{"polish160", "polish", 160, false}),
                         testing::CaseNames<>{});

TEST_F(RunPipeline, AChangedShortPolishOfTheAutomaticSkillIsTheAnswer) {
    use(planner::request(planner::builtIn("auto"), "The team met on the terace.", std::nullopt, {"en"}));
    model->queue(ScriptedTextModel::says("The team met on the terrace."));
    EXPECT_EQ(run(), "The team met on the terrace.");
}

// --- jobs without a model --------------------------------------------------------

TEST_F(RunPipeline, ACalendarQuestionWithoutACalendarAsksForItAfterTheAnnouncements) {
    use(planner::request(planner::builtIn("auto"), "what's on my calendar today?", std::nullopt, {"en"}));
    ASSERT_EQ(runner.planned(Known{}).job.kind(), Job::Case::events);
    EXPECT_EQ(failure(), "access calendar");
    EXPECT_EQ(sink.lines(), (Lines{"thinking", "step read done", "step calendar working"}));
    EXPECT_EQ(model->calls(), 0u);
}

TEST_F(RunPipeline, AWorkedOutAnswerEndsWithTheWorkStep) {
    use(planner::request(planner::builtIn("auto"), "12*7", std::nullopt, {"en"}));
    const JobPlan plan = runner.planned(Known{});
    ASSERT_EQ(plan.job.kind(), Job::Case::answer);
    EXPECT_EQ(run(), *plan.job.text());
    EXPECT_EQ(sink.lines().back(), "step work done");
    EXPECT_EQ(sink.title("work"), "Worked it out");
}

TEST_F(RunPipeline, ThePlannersRefusalLeavesTheRunWithNoSentence) {
    use(planner::request(planner::builtIn("auto"), "convert 20 usd to krw", std::nullopt, {"en"}));
    const JobPlan plan = runner.planned(Known{});
    ASSERT_EQ(plan.job.kind(), Job::Case::cannot);
    EXPECT_EQ(failure(), "refused: " + plan.job.payload<EngineError>()->text());
    EXPECT_EQ(sink.lines(), (Lines{"step read done"}));
}

TEST_F(RunPipeline, RemindersAndContactsAskForTheirAccess) {
    struct Row {
        std::string text;
        Job::Case job;
        std::string app;
    };
    for (const Row& row : {Row{"what are my reminders?", Job::Case::reminders, "reminders"},
                           Row{"what's Ana Kim's phone number?", Job::Case::contact, "contacts"}}) {
        SCOPED_TRACE(row.text);
        Sink fresh;
        use(planner::request(planner::builtIn("auto"), row.text, std::nullopt, {"en"}));
        ASSERT_EQ(runner.planned(Known{}).job.kind(), row.job);
        EXPECT_THROW(
            {
                try {
                    runner.run(fresh.emit(), {});
                } catch (const AccessNeeded& needed) {
                    EXPECT_EQ(needed.app, row.app);
                    throw;
                }
            },
            AccessNeeded);
        EXPECT_EQ(fresh.first(2), (Lines{"thinking", "step read done"}));
    }
}

// --- every job reaches its flow ---------------------------------------------------

// The tool box the planner fixture's flags stand for, with the same
// performers, finders and saved places, plus device sources with nothing in them.
ToolBox toolsFor(unsigned flags) {
    const Known known = planner::known(flags);
    auto calendar = std::make_shared<testing::MemoryCalendar>();
    ToolBox tools;
    tools.calendar = calendar;
    tools.events = calendar;
    tools.contacts = std::make_shared<testing::MemoryContacts>();
    tools.reminders = std::make_shared<testing::MemoryReminders>();
    tools.actions = known.actions;
    tools.finders = known.finders;
    if (!known.saved.empty()) tools.saved = std::make_shared<testing::MemorySavedPlaces>(known.saved);
    if (known.maps) tools.maps = std::make_shared<NoPlaces>();
    return tools;
}

// How a call ended: "result <text>", "none" or "threw <what>".
std::string endingOf(const std::function<std::optional<std::string>()>& call) {
    try {
        const auto text = call();
        return text ? "result " + *text : "none";
    } catch (const EngineError& error) {
        return "threw " + error.text() + (error.kind() == EngineError::Case::nothingToWorkOn ? "nothing" : "");
    } catch (const AccessNeeded& needed) {
        return "threw access " + needed.app;
    } catch (const std::exception& error) {
        return std::string("threw ") + error.what();
    }
}

struct JobCase {
    std::string name;
    Job::Case job;
    std::function<RunRequest()> request;
    unsigned tools = planner::none;
    // The flow called as the run should call it, given the plan.
    std::function<std::optional<std::string>(const Runner&, const JobPlan&, bool korean, const Runner::Emit&)> flow;
    // What the model answers every time.
    std::string answer = "Plain words that answer it.";
};

RunRequest asked(const std::string& skill, const std::string& text,
                 std::optional<std::string> copied = std::nullopt) {
    return planner::request(planner::builtIn(skill), text, std::move(copied), {"en", "ko"});
}

std::vector<JobCase> jobCases() {
    using R = const Runner&;
    using P = const JobPlan&;
    using E = const Runner::Emit&;
    return {
        {"translate", Job::Case::translate, [] { return asked("translate", "내일 아침에 역에서 봐요."); }, planner::none,
         [](R r, P p, bool, E e) -> std::optional<std::string> {
             const std::string& target = *p.job.text();
             return r.inPieces(p.text, target, Runner::translationMending(target, r.request.languages, true),
                               r.translationWriter(target, p.instructions), {e, {}});
         },
         // Korean into English gets a capital first letter.
         "see you at the station tomorrow morning."},
        {"reply", Job::Case::reply, [] { return asked("reply", "sure, friday works", "Can we meet on Friday?"); },
         planner::none,
         [](R r, P p, bool, E e) -> std::optional<std::string> {
             return r.reply(*p.job.text(), p.fromCopied ? std::optional<std::string>(p.text) : std::nullopt,
                            p.instructions, {e, {}});
         }},
        {"compose", Job::Case::compose,
         [] {
             RunRequest r = asked("auto", "write a message to Ana saying I'll be ten minutes late");
             r.mode = RunRequest::Mode::write;
             return r;
         },
         planner::none,
         [](R r, P p, bool, E e) -> std::optional<std::string> {
             return r.compose(p.text, *p.job.text(), p.fromCopied, {e, {}});
         }},
        {"events", Job::Case::events, [] { return asked("auto", "what's on my calendar today?"); }, planner::none,
         [](R r, P p, bool korean, E e) -> std::optional<std::string> {
             return r.events(*p.job.payload<JobEventAsk>(), p.text, korean, {e, {}});
         }},
        {"find", Job::Case::find, [] { return asked("auto", "find the roadmap in notion"); }, planner::finds,
         [](R r, P p, bool, E e) { return r.find(*p.job.payload<FindAsk>(), {e, {}}); }},
        {"lookup", Job::Case::lookup, [] { return asked("auto", "pr 42 link"); }, planner::none,
         [](R r, P p, bool, E e) { return r.lookup(*p.job.payload<Lookup>(), {e, {}}); }},
        {"contact", Job::Case::contact, [] { return asked("auto", "what's Ana Kim's phone number?"); }, planner::none,
         [](R r, P p, bool korean, E e) -> std::optional<std::string> {
             if (auto place = r.placeOf(*p.job.payload<ContactAsk>(), p.text, {e, {}})) return place;
             return r.contact(*p.job.payload<ContactAsk>(), korean, {e, {}});
         }},
        {"refine", Job::Case::refine,
         [] {
             RunRequest r = asked("polish", "Thank you so much for the lovely dinner on Friday, we all enjoyed it.");
             r.refine = RefineAsk{Refinement::Kind::formal, "thanks for dinner friday", std::nullopt, {}};
             return r;
         },
         planner::none,
         [](R r, P p, bool, E e) -> std::optional<std::string> {
             return r.refine(*p.job.payload<RefineAsk>(), p.text, {e, {}});
         },
         "Thank you very much for the lovely dinner on Friday. We all enjoyed it."},
        {"shorten", Job::Case::shorten,
         [] { return asked("shorter", "I wanted to let you know that I will not be able to come to the meeting."); },
         planner::none,
         [](R r, P p, bool, E e) -> std::optional<std::string> { return r.shorten(p.text, p.fromCopied, {e, {}}); }},
        {"freeTime", Job::Case::freeTime, [] { return asked("find-a-time", "lunch next week?"); }, planner::none,
         [](R r, P p, bool korean, E e) -> std::optional<std::string> {
             return r.freeTime(p.text, korean, p.instructions, {e, {}});
         }},
        {"place", Job::Case::place, [] { return asked("my-location", "I'm here"); }, planner::none,
         [](R r, P p, bool korean, E e) { return r.placeSkill(p.text, korean, {e, {}}); }},
        {"reminders", Job::Case::reminders, [] { return asked("auto", "what are my reminders?"); }, planner::none,
         [](R r, P p, bool korean, E e) -> std::optional<std::string> { return r.reminders(p.text, korean, {e, {}}); }},
        {"custom", Job::Case::custom,
         [] {
             return planner::request(planner::userSkill("Turn my words into a short haiku."), "the sea at night",
                                     std::nullopt, {"en"});
         },
         planner::none, [](R r, P p, bool, E e) -> std::optional<std::string> { return r.custom(p.text, p, {e, {}}); }},
    };
}

class EveryJob : public ::testing::TestWithParam<JobCase> {};

// The run's own events stripped off, a run and its flow called directly do
// the same, event for event, and end the same.
TEST_P(EveryJob, ReachesItsFlowWithThePlansArguments) {
    const JobCase& c = GetParam();
    auto model = std::make_shared<ScriptedTextModel>();
    Runner runner;
    runner.model = model;
    runner.tools = toolsFor(c.tools);
    runner.request = c.request();
    const Known known = planner::known(c.tools);
    const JobPlan plan = runner.planned(known);
    ASSERT_EQ(plan.job.kind(), c.job) << plan.text;
    const bool korean = Lang::detect(plan.text, runner.request.languages) == "ko";

    const std::string& answer = c.answer;
    for (int i = 0; i < 4; ++i) model->queue(ScriptedTextModel::says(answer));
    Sink ran;
    const std::string ranEnding = endingOf([&] { return runner.run(ran.emit(), {}); });
    const std::size_t ranCalls = model->calls();

    while (model->left() > 0) model->write(Writing{}, {}, {});
    for (int i = 0; i < 4; ++i) model->queue(ScriptedTextModel::says(answer));
    const std::size_t before = model->calls();
    Sink direct;
    const std::string directEnding = endingOf([&] { return c.flow(runner, plan, korean, direct.emit()); });

    Lines own = ran.lines();
    std::erase_if(own, [](const std::string& line) {
        return line == "thinking" || line == "step read done" || line == "step copied done";
    });
    EXPECT_EQ(ranEnding, directEnding);
    EXPECT_EQ(own, direct.lines());
    EXPECT_EQ(ranCalls, model->calls() - before);
}

INSTANTIATE_TEST_SUITE_P(RunPipeline, EveryJob, ::testing::ValuesIn(jobCases()), testing::CaseNames<>{});

TEST_F(RunPipeline, AnActionPlanEndsWithItsProposalAndNoText) {
    runner.tools = toolsFor(planner::acts);
    use(planner::request(planner::builtIn("auto"), "lunch with Ana tomorrow at noon", std::nullopt, {"en"}));
    ASSERT_EQ(runner.planned(planner::known(planner::acts)).job.kind(), Job::Case::act);
    const std::string ending = endingOf([&] { return run(); });
    const Lines lines = sink.lines();
    if (ending == "none") {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "propose");
    } else {
        // The proposal's own failure leaves the run, with no proposal sent.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "propose"), 0) << ending;
    }
}

// --- the loose place question --------------------------------------------------------

// A bare name routed as a place guess (loose) over a map search that knows
// nothing: the text is polished instead.
TEST_F(RunPipeline, ALoosePlaceGuessThatFindsNothingIsPolishedInstead) {
    runner.tools = toolsFor(planner::maps);
    use(planner::request(planner::builtIn("auto"), "Blue Bottle Cafe", std::nullopt, {"en"}));
    const JobPlan plan = runner.planned(planner::known(planner::maps));
    if (plan.job.kind() != Job::Case::whereIs || !plan.loose) GTEST_SKIP() << "no loose place plan for this text";
    model->queue(ScriptedTextModel::says("Blue Bottle Cafe."));
    EXPECT_EQ(endingOf([&] { return run(); }), "result Blue Bottle Cafe.");
}

// --- the Korean flag -----------------------------------------------------------------

// With no text to tell by, the user's first language decides the answer's language.
TEST_F(RunPipeline, AnEmptyTextAnswersInTheUsersFirstLanguage) {
    struct Row {
        std::vector<std::string> languages;
        std::string says;
    };
    for (const Row& row : {Row{{"ko", "en"}, "어떠세요?"}, Row{{"en", "ko"}, "How about "}, Row{{}, "How about "}}) {
        runner.tools = toolsFor(planner::none);
        use(planner::request(planner::builtIn("find-a-time"), "", std::nullopt, row.languages));
        const auto answer = run();
        ASSERT_TRUE(answer);
        EXPECT_NE(answer->find(row.says), std::string::npos) << *answer;
    }
}

// --- the web-search and music finders ---------------------------------------------

TEST_F(RunPipeline, TheWebSearchAndMusicFindersAnswerFromTheToolBox) {
    testing::TempHome home;
    runner.tools.finders = {std::make_shared<GoogleSearch>(),
                            std::make_shared<MusicFinder>(std::make_shared<PhoneMusic>())};
    use(planner::request(planner::builtIn("auto"), "search google for best ramen", std::nullopt, {"en"}));
    EXPECT_EQ(run(), "https://www.google.com/search?q=best%20ramen");
    const Lines lines = sink.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "step search done");
    EXPECT_EQ(sink.title("search"), "Search Google");
    EXPECT_EQ(lines.back(), "other");  // the found item

    use(planner::request(planner::builtIn("auto"), "what's playing", std::nullopt, {"en"}));
    EXPECT_EQ(failure(), "access music");
    EXPECT_EQ(model->calls(), 0u);
}

// --- conversions ---------------------------------------------------------------------

// The day's rates, from memory.
class DayRates : public RateSource {
public:
    Answer rates(platform::Date now, std::stop_token) override {
        EuroRates rates{"2026-12-11", {{"USD", 1.25}}, now};
        return {rates, false};
    }
};

TEST_F(RunPipeline, AConversionIsWorkedOutByTheConversionFinder) {
    runner.tools.finders = {std::make_shared<ConvertFinder>(std::make_shared<DayRates>(), platform::Locale{"en_US"},
                                                            runner.request.calendar)};
    use(planner::request(planner::builtIn("auto"), "100 dollars in euros", std::nullopt, {"en"}));
    const std::string answer = run().value_or("(nothing)");
    EXPECT_NE(answer.find("€80"), std::string::npos) << answer;
    EXPECT_EQ(model->calls(), 0u);
}

// --- a bare name taken for a place ----------------------------------------------------

TEST_F(RunPipeline, ABareNameIsPolishedUnlessTheMapIsSure) {
    auto maps = std::make_shared<testing::ScriptedMaps>();
    runner.tools.maps = maps;
    const std::string name = "Blue Bottle Coffee";
    ASSERT_TRUE(PlaceAsk::bare(name));

    // Nothing found: the text is polished instead.
    model->queue(ScriptedTextModel::says("Blue Bottle Coffee."));
    use(planner::request(planner::builtIn("auto"), name, std::nullopt, {"en"}));
    EXPECT_EQ(run(), "Blue Bottle Coffee.");
    EXPECT_FALSE(maps->asked().empty());

    // Two places far apart whose names are not the words: polished too.
    Place one("Onion Samcheong", "76 Bukchon-ro, Seoul", 37.58, 126.98);
    Place two("Mint Plaza Roasters", "66 Mint St, San Francisco", 37.78, -122.41);
    one.origin = two.origin = Place::Origin::maps;
    maps->answer(name, {one, two});
    model->queue(ScriptedTextModel::says("Blue Bottle Coffee!"));
    use(planner::request(planner::builtIn("auto"), name, std::nullopt, {"en"}));
    EXPECT_EQ(run(), "Blue Bottle Coffee!");

    // Places named as the words are sure: their choice is passed on.
    one.name = two.name = name;
    maps->answer(name, {one, two});
    use(planner::request(planner::builtIn("auto"), name, std::nullopt, {"en"}));
    EXPECT_EQ(failure(), "choosing");
}

// --- a name that is a place or a person -------------------------------------------

// The planner cannot see the contacts, so "address of X" may reach the run
// as a contact question; a name the contacts lack that the map search finds
// is the place, and a name among the contacts keeps its card's answer.
TEST_F(RunPipeline, AnAddressOfANameNotInTheContactsIsThePlacesAddress) {
    auto maps = std::make_shared<testing::ScriptedMaps>();
    Place bottle("Blue Bottle", "7 Achasan-ro, Seongdong-gu, Seoul", 37.5478, 127.0457);
    bottle.origin = Place::Origin::maps;
    maps->answer("Blue Bottle", {bottle});
    runner.tools.maps = maps;
    ContactCard jane;
    jane.name = "Jane Park";
    jane.addresses = {{"home", "12 Hannam-daero, Seoul"}};
    runner.tools.contacts = std::make_shared<testing::MemoryContacts>(
        std::vector<testing::MemoryContact>{{"Jane", "Park", "", jane}});

    use(planner::request(planner::builtIn("auto"), "address of Blue Bottle", std::nullopt, {"en"}));
    EXPECT_EQ(run(), "7 Achasan-ro, Seongdong-gu, Seoul");
    use(planner::request(planner::builtIn("auto"), "address of Jane", std::nullopt, {"en"}));
    EXPECT_EQ(run(), "Jane Park 12 Hannam-daero, Seoul");
    // Neither a contact nor a place the map knows: the contacts' answer.
    use(planner::request(planner::builtIn("auto"), "address of Mina Cho", std::nullopt, {"en"}));
    EXPECT_EQ(failure(), "refused: That name isn't in your contacts.");
    EXPECT_EQ(model->calls(), 0u);
}

// --- cancellation --------------------------------------------------------------------

TEST_F(RunPipeline, ACancelledRunSendsNothingAfterItStops) {
    model->queue(ScriptedTextModel::holds({"Hello"}, "Hello world."));
    std::stop_source stop;
    std::atomic<bool> ended{false};
    std::string outcome;
    std::thread running([&] {
        try {
            runner.run(sink.emit(), stop.get_token());
            outcome = "finished";
        } catch (const platform::Cancelled&) {
            outcome = "cancelled";
        }
        ended = true;
    });
    ASSERT_TRUE(model->waitUntilHolding());
    stop.request_stop();
    running.join();
    EXPECT_EQ(outcome, "cancelled");
    const Lines before = sink.lines();
    model->release();
    EXPECT_EQ(sink.lines(), before);
    EXPECT_EQ(std::count(before.begin(), before.end(), "step write done"), 0);
}

}  // namespace
}  // namespace velmoran
