// The run's place, find, proposal and refine jobs over scripted sources and
// a scripted model.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/ScriptedMapService.hpp"
#include "VelmoranKit/Find/AppleMaps.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "tests/Kit/Engine/FlowsFixture.hpp"
#include "tests/support/ToolDoubles.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using testing::FlowTest;
using testing::ScriptedFindSource;
using testing::ScriptedPerformer;
using testing::ScriptedTextModel;

// Builds a GitHub issue whose link ends in its id. The state is left empty unless one is given.
FoundItem issue(std::string id, std::string title, std::optional<std::string> state = std::nullopt) {
    FoundItem item;
    item.id = std::move(id);
    item.app = "github";
    item.title = std::move(title);
    item.link = "https://github.com/acme/app/issues/" + item.id;
    item.state = std::move(state);
    return item;
}

// --- places ----------------------------------------------------------------------

class PlaceJobs : public FlowTest {};

TEST_F(PlaceJobs, aPlaceNobodyKnowsEndsWithTheMapSearchChoice) {
    const std::string words = "the little bakery behind the old central station on the hill";
    try {
        // The argument before the sink is false, so an unknown place has to be offered as a choice
        // instead of passing quietly.
        runner.whereIs(PlaceAsk{words, PlaceAsk::Want::whole, true}, words, false, {sink.emit(), {}});
        FAIL() << "no choice";
    } catch (const Choosing& choosing) {
        EXPECT_EQ(choosing.question, "place");
        EXPECT_TRUE(choosing.items.empty());
        // The title quotes at most the first 40 bytes of the words.
        EXPECT_EQ(choosing.title, "Apple Maps has no “" + words.substr(0, 40) + "”.");
        ASSERT_TRUE(choosing.elsewhere.has_value());
    }
    // Quietly, nothing.
    EXPECT_EQ(runner.whereIs(PlaceAsk{words, PlaceAsk::Want::whole, true}, words, true, {sink.emit(), {}}),
              std::nullopt);
}

// A saved office, a contact's home and a cafe on the map (found through the
// kit's map search over the scripted device service).
std::shared_ptr<platform::ScriptedMapService> placesEverywhere(Runner& runner) {
    // Sets the saved office, a contact called Mina with a home address, and a map service that
    // answers only the exact query "blue bottle coffee". The service stays current until a test
    // clears it, so every caller resets it at the end.
    SavedPlace office;
    office.id = "A";
    office.kind = SavedPlace::Kind::work;
    office.name = "Studio Hanbit";
    office.place = Place("Studio Hanbit", "서울 중구 한빛로 12", 37.56, 126.98);
    runner.tools.saved = std::make_shared<testing::MemorySavedPlaces>(std::vector<SavedPlace>{office});
    testing::MemoryContact mina;
    mina.given = "Mina";
    mina.card.name = "Mina";
    mina.card.addresses = {{"home", "1 Home Rd, Springfield"}};
    runner.tools.contacts = std::make_shared<testing::MemoryContacts>(std::vector<testing::MemoryContact>{mina});
    auto service = std::make_shared<platform::ScriptedMapService>();
    platform::MapKit::MapItem cafe;
    cafe.name = "Blue Bottle Coffee Samcheong";
    cafe.latitude = 37.58;
    cafe.longitude = 126.98;
    cafe.fullAddress = "76 Bukchon-ro 5-gil, Jongno-gu, Seoul";
    cafe.regionCode = "KR";
    service->answer("blue bottle coffee", {cafe});
    platform::MapService::setCurrent(service);
    runner.tools.maps = std::make_shared<AppleMaps>();
    return service;
}

// Runs the call on another thread while this one serves the main queue.
template <class F>
auto served(F call) {
    auto answer = std::async(std::launch::async, std::move(call));
    // If servedUntil gives up before the call finishes, the check fails. The get() below still
    // waits for the call to end.
    EXPECT_TRUE(testing::servedUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

TEST_F(PlaceJobs, whereIsFindsSavedContactAndMapPlaces) {
    const auto service = placesEverywhere(runner);
    // A lookup that finds nothing becomes "", so the address checks below fail instead of
    // throwing.
    const auto where = [&](const std::string& words) {
        return served([&] {
                   return runner.whereIs(PlaceAsk{words, PlaceAsk::Want::whole, true}, words, false, {sink.emit(), {}});
               })
            .value_or("");
    };
    EXPECT_NE(where("the office").find("서울 중구 한빛로 12"), std::string::npos);
    EXPECT_NE(where("Mina's house").find("1 Home Rd"), std::string::npos);
    EXPECT_NE(where("blue bottle coffee").find("76 Bukchon-ro"), std::string::npos);
    // The cafe came from the scripted map service, not from saved places or contacts.
    EXPECT_FALSE(service->searches().empty());
    // Cleared so that later tests don't find this service current.
    platform::MapService::setCurrent(nullptr);
}

// A performer that looks its place words up through the run while proposing.
class PlaceProposer : public ScriptedPerformer {
public:
    PlaceProposer() : ScriptedPerformer(ActionKind{"calendar.event", "calendar", {}, std::nullopt}) {}
    // Asks the run for three places while proposing and keeps each answer, found or not. It then
    // proposes as the scripted performer would.
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override {
        for (const auto& words : {"the office", "Mina's house", "blue bottle coffee"})
            found.push_back(context.place(words, token));
        return ScriptedPerformer::propose(ask, context, token);
    }
    std::vector<std::optional<Place>> found;
};


TEST_F(PlaceJobs, theSkillWithNoPlaceNamedAndNoMapsRefuses) {
    // Words with no place named in them are refused.
    EXPECT_EQ(refusal([&] { runner.placeSkill("see you soon", false, {sink.emit(), {}}); }),
              "No place is named here. Type one, or clear the field to put in where you are.");
    // An empty field asks for where the user is, refused when location is off.
    runner.request.skippedApps = {"location"};
    EXPECT_EQ(refusal([&] { runner.placeSkill("  \n", false, {sink.emit(), {}}); }),
              "Velmoran can't know that without your location.");
}

TEST_F(PlaceJobs, aBusinessAskedAsAContactNeedsAMapSearch) {
    ContactAsk ask;
    ask.field = ContactAsk::Field::phone;
    ask.names = {"Blue Bottle"};
    // A business named as a contact gets no answer here, and no event is emitted.
    EXPECT_EQ(runner.placeOf(ask, "blue bottle phone", {sink.emit(), {}}), std::nullopt);
    EXPECT_TRUE(sink.events().empty());
}

struct WhereCase {
    std::string name;
    std::string text;
    std::optional<std::string> words;
};

class WhereNamed : public ::testing::TestWithParam<WhereCase> {};

TEST_P(WhereNamed, readsTheQuestion) {
    // Whenever a place is read from the question, it is asked for whole and marked plain.
    const std::optional<PlaceAsk> ask = Runner::whereNamed(GetParam().text);
    ASSERT_EQ(ask.has_value(), GetParam().words.has_value());
    if (ask) {
        EXPECT_EQ(ask->words, *GetParam().words);
        EXPECT_EQ(ask->want, PlaceAsk::Want::whole);
        EXPECT_TRUE(ask->isPlain);
    }
}

// A name of 60 letters is rejected. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Questions, WhereNamed,
                         ::testing::Values(WhereCase{"english", "where is Blue Bottle Cafe?", "Blue Bottle Cafe"},
                                           WhereCase{"korean", "강남역 어디야?", "강남역"},
                                           WhereCase{"notAQuestion", "see you at Blue Bottle", std::nullopt},
                                           WhereCase{"tooLong", "where is " + std::string(60, 'a'), std::nullopt}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PlaceJobs, placeWordsComeFromTheFieldOnlyWhenTheSkillSaysSo) {
    const std::string says = "Give the address of the place I type.";
    EXPECT_EQ(runner.placeWordsIn("Blue Bottle Seongsu", says), "Blue Bottle Seongsu");
    EXPECT_EQ(runner.placeWordsIn("Blue Bottle Seongsu", "Summarise it."), std::nullopt);
    // Seven words, or words on two lines, are not taken as a place even when the skill asks for
    // one.
    EXPECT_EQ(runner.placeWordsIn("one two three four five six seven", says), std::nullopt);
    EXPECT_EQ(runner.placeWordsIn("Blue Bottle\nSeongsu", says), std::nullopt);
}

// --- find ------------------------------------------------------------------------

class FindJobs : public FlowTest {
protected:
    // The GitHub source is the only finder, so any other app has none.
    FindJobs() { runner.tools.finders = {source}; }
    FindAsk ask(std::string words, std::string draft, FindAsk::Want want = FindAsk::Want::item) {
        FindAsk a;
        a.app = "github";
        a.words = std::move(words);
        a.draft = std::move(draft);
        a.want = want;
        return a;
    }
    std::shared_ptr<ScriptedFindSource> source = std::make_shared<ScriptedFindSource>("github");
};

TEST_F(FindJobs, refusalsComeBeforeAnyStep) {
    FindAsk other = ask("login bug", "find the login bug");
    other.app = "jira";
    // An app with no finder is refused, and so is a skipped app. Neither emits an event or asks
    // the source.
    EXPECT_EQ(refusal([&] { runner.find(other, {sink.emit(), {}}); }),
              "Velmoran can't look inside other apps, so it can't find this.");
    runner.request.skippedApps = {"github"};
    EXPECT_EQ(refusal([&] { runner.find(ask("login bug", "find the login bug"), {sink.emit(), {}}); }),
              "Velmoran can't find this without that app.");
    EXPECT_TRUE(sink.events().empty());
    EXPECT_TRUE(source->asked().empty());
}

TEST_F(FindJobs, aPickedItemIsInsertedAtOnceAndNoneRefuses) {
    // An item the user already picked is answered straight away, as its link since the default
    // want is the item itself. No steps run and the source is never asked.
    runner.request.picked["github"] = issue("7", "Login fails on Safari");
    EXPECT_EQ(runner.find(ask("login bug", "find the login bug"), {sink.emit(), {}}),
              "https://github.com/acme/app/issues/7");
    EXPECT_TRUE(sink.steps().empty());
    EXPECT_TRUE(source->asked().empty());

    // Picking "none" ends the find with a refusal.
    runner.request.picked["github"] = PlaceFinder::none();
    EXPECT_EQ(refusal([&] { runner.find(ask("login bug", "find the login bug"), {sink.emit(), {}}); }),
              "Nothing like that was found.");
}

TEST_F(FindJobs, oneCertainItemIsInsertedWithItsSteps) {
    FoundItem sure = issue("7", "Login fails on Safari");
    sure.isCertain = true;
    // Only the second item is certain, so it wins over the first one returned.
    source->answer("login bug", {issue("8", "Login page copy"), sure});
    EXPECT_EQ(runner.find(ask("login bug", "find the login bug", FindAsk::Want::title), {sink.emit(), {}}),
              "Login fails on Safari");
    EXPECT_EQ(sink.steps(), (std::vector<std::string>{"working github Looking in GitHub", "done github Looked in GitHub"}));
    ASSERT_EQ(sink.found().size(), 1u);
    // The found item's first form is its title, because a title was asked for.
    EXPECT_EQ(sink.found().front().forms.front().kind, FoundItem::Form::Kind::title);
}

TEST_F(FindJobs, severalCertainItemsAreListedOrChosen) {
    FoundItem a = issue("7", "Login fails on Safari", "open");
    FoundItem b = issue("9", "Login times out");
    a.isCertain = b.isCertain = true;
    source->answer("login", {a, b});
    // The two drafts get the same two certain items. This one comes back as a list with the state
    // in brackets, and its last step is not a GitHub step.
    EXPECT_EQ(runner.find(ask("login", "list my login issues"), {sink.emit(), {}}),
              "- Login fails on Safari (open)\n- Login times out");
    EXPECT_EQ(sink.steps().back(), "done work Worked it out");

    try {
        // Here the same two items end in a choice between them.
        runner.find(ask("login", "the login one"), {sink.emit(), {}});
        FAIL() << "no choice";
    } catch (const Choosing& choosing) {
        EXPECT_EQ(choosing.title, "Which one?");
        EXPECT_EQ(choosing.items.size(), 2u);
    }
}

TEST_F(FindJobs, noCertainItemAndNoFitOffersAtMostEight) {
    std::vector<FoundItem> items;
    for (int i = 0; i < 12; ++i) items.push_back(issue(std::to_string(i), "Crash report " + std::to_string(i)));
    source->answer("login", items);
    try {
        runner.find(ask("login", "the login one"), {sink.emit(), {}});
        FAIL() << "no choice";
    } catch (const Choosing& choosing) {
        EXPECT_EQ(choosing.question, "github");
        EXPECT_EQ(choosing.title, "Is it one of these?");
        // Twelve uncertain items are offered only up to Choosing::limit.
        EXPECT_EQ(choosing.items.size(), Choosing::limit);
    }
}

TEST_F(FindJobs, nothingFoundNamesTheApp) {
    // The source has no answer, so the refusal names the app by its display name.
    EXPECT_EQ(refusal([&] { runner.find(ask("login", "the login one"), {sink.emit(), {}}); }),
              "Nothing like that is in GitHub.");
}

TEST(FindForms, theWantedKindFirstOrNothing) {
    FoundItem item = issue("7", "Login fails");
    const std::vector<FoundItem::Form> title = Runner::forms(item, FindAsk::Want::title);
    // Asking for the title gives the title first and the link after it. Asking for a state the
    // item lacks gives no forms. Asking for the item puts the link first.
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title[0], (FoundItem::Form{FoundItem::Form::Kind::title, "Login fails"}));
    EXPECT_EQ(title[1].kind, FoundItem::Form::Kind::link);
    EXPECT_TRUE(Runner::forms(item, FindAsk::Want::state).empty());
    EXPECT_EQ(Runner::forms(item, FindAsk::Want::item).front().kind, FoundItem::Form::Kind::link);
}

// --- proposals and short titles --------------------------------------------------------

class Proposals : public FlowTest {};

TEST_F(Proposals, theProposalFindsItsPlacesThroughTheRun) {
    placesEverywhere(runner);
    auto performer = std::make_shared<PlaceProposer>();
    runner.tools.actions = {performer};
    ActionAsk ask;
    ask.kind = "calendar.event";
    served([&] { return runner.proposal(ask, {sink.emit(), {}}); });
    ASSERT_EQ(performer->found.size(), 3u);
    // The proposal's place lookups go through the run's saved places, contacts and maps, one
    // origin each.
    ASSERT_TRUE(performer->found[0] && performer->found[1] && performer->found[2]);
    EXPECT_EQ(performer->found[0]->origin, Place::Origin::saved);
    EXPECT_EQ(performer->found[1]->origin, Place::Origin::contact);
    EXPECT_EQ(performer->found[2]->origin, Place::Origin::maps);
    EXPECT_EQ(performer->found[2]->name, "Blue Bottle Coffee Samcheong");
    platform::MapService::setCurrent(nullptr);
}

TEST_F(Proposals, aKindWithoutAPerformerIsRefused) {
    auto performer = std::make_shared<ScriptedPerformer>(ActionKind{"calendar.event", "calendar", {}, std::nullopt});
    runner.tools.actions = {performer};
    ActionAsk ask;
    ask.kind = "reminders.add";
    // Only kinds with a performer are proposed. No other kind gets through.
    EXPECT_EQ(refusal([&] { runner.proposal(ask, {sink.emit(), {}}); }), "Velmoran can't do that here.");
    ask.kind = "calendar.event";
    EXPECT_NO_THROW(runner.proposal(ask, {sink.emit(), {}}));
}

struct TitleCase {
    std::string name;
    std::optional<std::string> answer;  // nothing: the model fails
    std::string expected;
};

class ShortTitles : public FlowTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ShortTitles, onlyFewerOfTheTitlesOwnWords) {
    // One model answer (or one failure) is queued for the single call to shorter.
    if (GetParam().answer)
        model->queue(ScriptedTextModel::says(*GetParam().answer));
    else
        model->queue(ScriptedTextModel::fails(EngineError::failed("no")));
    EXPECT_EQ(runner.shorter("Quarterly planning meeting with the design team", "en", {}), GetParam().expected);
}

// The answer is kept without its quotes and final stop. A new word, an answer as long as the
// title, an empty answer or a failure all leave the title unchanged.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShortTitles,
    ::testing::Values(TitleCase{"shorter", "\"Quarterly planning meeting.\"", "Quarterly planning meeting"},
                      TitleCase{"newWord", "Q3 planning", "Quarterly planning meeting with the design team"},
                      TitleCase{"asLong", "Quarterly planning meeting with the design team",
                                "Quarterly planning meeting with the design team"},
                      TitleCase{"empty", "", "Quarterly planning meeting with the design team"},
                      TitleCase{"fails", std::nullopt, "Quarterly planning meeting with the design team"}),
    [](const auto& info) { return info.param.name; });

// --- refining ------------------------------------------------------------------------------

class Refining : public FlowTest {
protected:
    RefineAsk ask(Refinement::Kind kind) {
        RefineAsk a;
        a.kind = kind;
        a.draft = "meeting moved";
        return a;
    }
};

TEST_F(Refining, bulletsOfOneThingAreRefused) {
    // One thing can't make a list, so no model call is made.
    EXPECT_EQ(refusal([&] { runner.refine(ask(Refinement::Kind::bullets), "The meeting moved to Friday", {sink.emit(), {}}); }),
              "There's only one thing in it to list.");
    EXPECT_EQ(model->calls(), 0u);
}

TEST_F(Refining, bulletsOfACommaListAreWrittenByTheModel) {
    model->queue(ScriptedTextModel::says("- eggs\n- milk\n- bread"));
    EXPECT_EQ(runner.refine(ask(Refinement::Kind::bullets), "Buy eggs, milk, bread", {sink.emit(), {}}),
              "- eggs\n- milk\n- bread");
}

TEST_F(Refining, aLongTextIsWrittenPieceByPieceAroundItsCode) {
    const std::string prose = "The build broke after the upgrade and we rolled it back before lunch. ";
    std::string first, second;
    while (first.size() < 600) first += prose;
    while (second.size() < 600) second += prose;
    // Each run of prose is over 600 characters and the fenced command sits between them. Two
    // queued answers are enough for the rewrite, and the fence comes back unchanged.
    const std::string text = first + "\n\n```\nmake all\n```\n\n" + second;
    for (int i = 0; i < 2; ++i) model->queue(ScriptedTextModel::says("The build broke; we rolled it back."));
    const std::string refined = runner.refine(ask(Refinement::Kind::shorter), text, {sink.emit(), {}});
    EXPECT_NE(refined.find("```\nmake all\n```"), std::string::npos) << refined;
    bool parted = false;
    for (const std::string& step : sink.steps()) parted = parted || step.find("Writing part") != std::string::npos;
    EXPECT_TRUE(parted);
}

TEST_F(Refining, aStoppedFullerPassStopsInsteadOfKeepingItsText) {
    const std::string text = "新しいアプリの発売を来月の半ばまで延期することに決めました。先週のレビューで決済画面に重大なバグがいくつか見つかりました。品質保証チームは修正の確認に少なくとも丸一日必要だと言っています。マーケティングの資料とお知らせの準備はすでにできています。";
    // The longer version comes back too short, so the fuller pass rewrites
    // the sentences in groups; the run is stopped while the first group is written.
    const std::string tooShort = "新しいアプリの発売を来月の半ばまで延期することに正式に決めました。先週のレビューで決済画面に重大なバグがいくつか見つかりました。品質保証チームは修正の確認に少なくとも丸一日必要だと言っています。マーケティングの資料とお知らせの準備はすでにできています。";
    // The first two answers are too long for the fuller pass to accept. The third holds until the
    // canceller stops the run.
    model->queue(ScriptedTextModel::says(tooShort));
    model->queue(ScriptedTextModel::says(tooShort));
    model->queue(ScriptedTextModel::holds({"発売"}, "発売を一週間延期しました。"));
    std::stop_source stop;
    std::thread canceller([&] {
        model->waitUntilHolding();
        stop.request_stop();
    });
    EXPECT_THROW(runner.refine(ask(Refinement::Kind::longer), text, {sink.emit(), stop.get_token()}), platform::Cancelled);
    canceller.join();
    // Every queued answer was used up, including the one that was held.
    EXPECT_EQ(model->left(), 0u);
}

TEST_F(Refining, aGroupWhoseWritingFailsKeepsItsText) {
    const std::string text = "新しいアプリの発売を来月の半ばまで延期することに決めました。先週のレビューで決済画面に重大なバグがいくつか見つかりました。品質保証チームは修正の確認に少なくとも丸一日必要だと言っています。マーケティングの資料とお知らせの準備はすでにできています。";
    const std::string tooShort = "新しいアプリの発売を来月の半ばまで延期することに正式に決めました。先週のレビューで決済画面に重大なバグがいくつか見つかりました。品質保証チームは修正の確認に少なくとも丸一日必要だと言っています。マーケティングの資料とお知らせの準備はすでにできています。";
    model->queue(ScriptedTextModel::says(tooShort));
    model->queue(ScriptedTextModel::says(tooShort));
    // Two answers are too short, then up to four group rewrites fail.
    for (int i = 0; i < 4; ++i) model->queue(ScriptedTextModel::fails(EngineError::failed("no")));
    const std::string refined = runner.refine(ask(Refinement::Kind::longer), text, {sink.emit(), {}});
    EXPECT_LT(model->left(), 4u);  // the fuller pass asked for its groups

    // Sentences whose group failed to be rewritten appear in the result unchanged.
    for (const char* sentence : {"先週のレビューで決済画面に重大なバグがいくつか見つかりました。", "マーケティングの資料とお知らせの準備はすでにできています。"})
        EXPECT_NE(refined.find(sentence), std::string::npos) << refined;
}

}  // namespace
}  // namespace velmoran
