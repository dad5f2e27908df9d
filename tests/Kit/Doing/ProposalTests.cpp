// The proposal form: field access by id, what is still missing, the option
// titles and the stored form.
#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include <string>
#include <vector>

#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using platform::Date;
using Field = Proposal::Field;

constexpr const char* uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

Field field(std::string id, Proposal::Value value, bool required = false, bool fixed = false, bool guessed = false) {
    return Field{std::move(id), std::move(value), required, fixed, guessed, std::nullopt};
}

Proposal form(std::vector<Field> fields) {
    Proposal proposal;
    proposal.id = uuid;
    proposal.kind = "calendar.event";
    proposal.app = "calendar";
    proposal.fields = std::move(fields);
    proposal.draft = "lunch with Mina tomorrow";
    proposal.language = "en";
    proposal.madeAt = Date{800000000.25};
    return proposal;
}

// Made in the tests, not before main: option titles go through the pattern
// registry, which is filled during static initialisation.
Proposal::Choice::Option google() {
    return Proposal::Choice::Option("g-1", "Work", "Google", std::string("google-calendar"), std::string("#FF0000"));
}
Proposal::Choice::Option plain() { return Proposal::Choice::Option("p-1", "Home", ""); }

TEST(ProposalForm, accessorsOfAnEmptyFormReportNothing) {
    Proposal empty = form({});
    const Proposal before = empty;
    EXPECT_EQ(empty.value("title"), std::nullopt);
    EXPECT_EQ(empty.text("title"), "");
    EXPECT_EQ(empty.choice("container"), std::nullopt);
    EXPECT_EQ(empty.span(), std::nullopt);
    EXPECT_EQ(empty.due(), std::nullopt);
    EXPECT_EQ(empty.place(), std::nullopt);
    EXPECT_TRUE(empty.missing().empty());
    empty.setValue("title", Proposal::Text{"x"});
    EXPECT_EQ(empty, before);
    EXPECT_EQ(Field::title, "title");
    EXPECT_EQ(Field::container, "container");
    EXPECT_EQ(Field::when, "when");
    EXPECT_EQ(Field::due, "due");
    EXPECT_EQ(Field::notes, "notes");
    EXPECT_EQ(Field::place, "place");
    EXPECT_EQ(Field::link, "link");
}

TEST(ProposalForm, setterFollowsItsRules) {
    const Proposal::Span span{Date{10}, Date{20}, false, "Asia/Seoul"};
    struct Case {
        const char* name;
        std::string id;
        std::optional<Proposal::Value> value;
        bool changes;
        std::string app;  // afterwards
    };
    const Case cases[] = {
        {"unknown id adds nothing", "place", Proposal::Text{"x"}, false, "calendar"},
        {"absent value keeps the field", "title", std::nullopt, false, "calendar"},
        {"fixed field", "locked", Proposal::Choice{"g-1", {google()}}, false, "calendar"},
        {"text over a span", "when", Proposal::Text{"sometime"}, true, "calendar"},
        {"choice moves the app", "container", Proposal::Choice{"g-1", {google()}}, true, "google-calendar"},
        {"option without an app", "container", Proposal::Choice{"p-1", {plain()}}, true, "calendar"},
        {"selection of no option", "container", Proposal::Choice{"zz", {google()}}, true, "calendar"},
    };
    for (const auto& c : cases) {
        Proposal proposal = form({field("title", Proposal::Text{"Lunch"}, true, false, true),
                                  field("when", span, true, false, true),
                                  field("container", Proposal::Choice{"p-1", {plain()}}, true, false, true),
                                  field("locked", Proposal::Text{"keep"}, false, true, true)});
        const Proposal before = proposal;
        proposal.setValue(c.id, c.value);
        EXPECT_EQ(proposal.app, c.app) << c.name;
        EXPECT_EQ(proposal.fields.size(), before.fields.size()) << c.name;
        if (!c.changes) {
            EXPECT_EQ(proposal, before) << c.name;
            continue;
        }
        const Field& changed = *std::find_if(proposal.fields.begin(), proposal.fields.end(),
                                             [&](const Field& f) { return f.id == c.id; });
        EXPECT_EQ(changed.value, *c.value) << c.name;
        EXPECT_FALSE(changed.guessed) << c.name;
        EXPECT_TRUE(changed.required) << c.name;
    }
    Proposal proposal = form({field("when", span, true)});
    proposal.setValue("when", Proposal::Text{"sometime"});
    EXPECT_EQ(proposal.span(), std::nullopt);
    EXPECT_EQ(proposal.text("when"), "sometime");
}

TEST(ProposalForm, missingListsRequiredUnfilledFields) {
    const std::vector<std::pair<Proposal::Value, bool>> cases = {
        {Proposal::Text{" \n "}, true},
        {Proposal::Text{"Lunch"}, false},
        {Proposal::Long{"\t"}, true},
        {Proposal::Span{Date{10}, Date{10}, false, "UTC"}, false},
        {Proposal::Span{Date{10}, Date{9}, false, "UTC"}, true},
        {Proposal::DueValue{}, true},
        {Proposal::DueValue{Proposal::Due{Date{1}, true, "UTC"}}, false},
        {Proposal::PlaceValue{}, true},
        {Proposal::PlaceValue{Place("Cafe", "1 Main St")}, false},
        {Proposal::Choice{"a", {}}, true},
        {Proposal::Choice{"zz", {plain()}}, true},
        {Proposal::Choice{"p-1", {plain()}}, false},
        {Proposal::Flag{false}, false},
        {Proposal::Link{}, true},
        {Proposal::Link{"https://x.example/"}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [value, missing] = cases[i];
        EXPECT_EQ(form({field("f", value, true)}).missing(), missing ? std::vector<std::string>{"f"}
                                                                     : std::vector<std::string>{})
            << i;
        EXPECT_TRUE(form({field("f", value, false)}).missing().empty()) << i;
    }
    const Proposal twice = form({field("title", Proposal::Text{""}, true), field("x", Proposal::Text{"ok"}, true),
                                 field("title", Proposal::Text{" "}, true)});
    EXPECT_EQ(twice.missing(), (std::vector<std::string>{"title", "title"}));

    Proposal doubled = form({field("title", Proposal::Text{"first"}), field("title", Proposal::Text{"second"})});
    EXPECT_EQ(doubled.text("title"), "first");
    doubled.setValue("title", Proposal::Text{"new"});
    EXPECT_EQ(doubled.text("title"), "new");
    EXPECT_EQ(std::get<Proposal::Text>(doubled.fields[1].value).text, "second");

    const Proposal::Choice shared{"p-1", {plain(), Proposal::Choice::Option("p-1", "Other", "")}};
    EXPECT_EQ(shared.option()->title, "Home");
    EXPECT_EQ(form({field("notes", Proposal::Long{"a"}), field("c", shared)}).text("c"), "");
}

TEST(ProposalForm, optionTitlesAreOneLine) {
    const std::string spaced = "  Team\u2028Calendar\u200B  ";
    EXPECT_EQ(Proposal::Choice::Option("a", spaced, "").title, "Team Calendar");
    std::string seventyFive = std::string(59, 'a') + " " + std::string(15, 'b');
    EXPECT_EQ(Proposal::Choice::Option("a", seventyFive, "").title, std::string(59, 'a') + " ");
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    std::string many;
    for (int i = 0; i < 61; ++i) many += family;
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += family;
    EXPECT_EQ(Proposal::Choice::Option("a", many, "").title, sixty);
    EXPECT_EQ(Proposal::Choice::Option("a", "x", " \n\u2029 ").subtitle, "");
    std::string bidi = "\u202Eevil\u202C";
    std::string huge;
    for (int i = 0; i < 10000 / 6; ++i) huge += bidi;
    const auto cut = Proposal::Choice::Option("a", huge, "").title;
    std::string evil;
    for (int i = 0; i < 15; ++i) evil += "evil";
    EXPECT_EQ(cut, evil);
}

TEST(ProposalForm, storedFormRoundTrips) {
    Place cafe("Cafe", "1 Main St", 37.5, 127.0);
    cafe.origin = Place::Origin::maps;
    Field labelled = field("notes", Proposal::Long{"a\nb/c"}, false, true, true);
    labelled.label = "Notes";
    const Proposal full = form({
        field("title", Proposal::Text{"Lunch"}, true),
        labelled,
        field("when", Proposal::Span{Date{700000000.5}, Date{700003600.5}, true, "Asia/Seoul"}, true),
        field("due", Proposal::DueValue{Proposal::Due{Date{-5.25}, false, "America/New_York"}}),
        field("due2", Proposal::DueValue{}),
        field("place", Proposal::PlaceValue{cafe}),
        field("place2", Proposal::PlaceValue{}),
        field("container", Proposal::Choice{"g-1", {google(), plain()}}),
        field("flag", Proposal::Flag{true}),
        field("link", Proposal::Link{"https://x.example/a?b=c"}),
        field("link2", Proposal::Link{}),
    });
    const json encoded = full;
    EXPECT_EQ(encoded.get<Proposal>(), full);
    EXPECT_EQ(encoded["madeAt"], 800000000.25);
    EXPECT_EQ(encoded["fields"][0]["value"], json::parse(R"({"text":{"_0":"Lunch"}})"));
    EXPECT_EQ(encoded["fields"][4]["value"], json::parse(R"({"due":{}})"));
    EXPECT_FALSE(encoded["fields"][0].contains("label"));
    EXPECT_FALSE(encoded["fields"][7]["value"]["choice"]["_0"]["options"][1].contains("app"));

    // A lower-case id reads as its upper-case form.
    json lower = encoded;
    lower["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(lower.get<Proposal>().id, uuid);
    // Reading cleans nothing.
    json dirty = encoded;
    dirty["fields"][7]["value"]["choice"]["_0"]["options"][0]["title"] = "  a\nb ";
    EXPECT_EQ(std::get<Proposal::Choice>(dirty.get<Proposal>().fields[7].value).options[0].title, "  a\nb ");
    // Null optionals, and unknown keys beside a kind key, are fine.
    json nulls = encoded;
    nulls["fields"][1]["label"] = nullptr;
    nulls["fields"][4]["value"]["due"]["_0"] = nullptr;
    nulls["fields"][0]["value"]["extra"] = 1;
    nulls["extra"] = true;
    const Proposal read = nulls.get<Proposal>();
    EXPECT_EQ(read.fields[1].label, std::nullopt);
    EXPECT_EQ(read.fields[4].value, Proposal::Value(Proposal::DueValue{}));
}

TEST(ProposalForm, malformedStoredFormsFailWhole) {
    const json good = form({field("title", Proposal::Text{"Lunch"}), field("container", Proposal::Choice{"p-1", {plain()}}),
                            field("when", Proposal::Span{Date{1}, Date{2}, false, "UTC"})});
    struct Case {
        const char* name;
        json::json_pointer at;
        json value;
        bool erase;
    };
    const Case cases[] = {
        {"id not a UUID", json::json_pointer("/id"), "P-1", false},
        {"id not text", json::json_pointer("/id"), 5, false},
        {"no kind", json::json_pointer("/kind"), nullptr, true},
        {"madeAt as text", json::json_pointer("/madeAt"), "2026-01-01", false},
        {"fromCopied as number", json::json_pointer("/fromCopied"), 1, false},
        {"fields not an array", json::json_pointer("/fields"), json::object(), false},
        {"field without guessed", json::json_pointer("/fields/0/guessed"), nullptr, true},
        {"two kinds", json::json_pointer("/fields/0/value"), json::parse(R"({"text":{"_0":"a"},"long":{"_0":"b"}})"),
         false},
        {"unknown kind only", json::json_pointer("/fields/0/value"), json::parse(R"({"colour":{"_0":"a"}})"), false},
        {"text without _0", json::json_pointer("/fields/0/value"), json::parse(R"({"text":{}})"), false},
        {"flag as text", json::json_pointer("/fields/0/value"), json::parse(R"({"flag":{"_0":"yes"}})"), false},
        {"option without subtitle", json::json_pointer("/fields/1/value/choice/_0/options/0/subtitle"), nullptr,
         true},
        {"span end as text", json::json_pointer("/fields/2/value/span/_0/end"), "later", false},
        {"span without zone", json::json_pointer("/fields/2/value/span/_0/zone"), nullptr, true},
    };
    for (const auto& c : cases) {
        json bad = good;
        if (c.erase) bad[c.at.parent_pointer()].erase(c.at.back());
        else bad[c.at] = c.value;
        EXPECT_THROW(bad.get<Proposal>(), json::exception) << c.name;
    }
    try {
        valueFromJson(json::parse(R"({"text":{"_0":"a"},"long":{"_0":"b"}})"));
        ADD_FAILURE();
    } catch (const json::exception& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("Invalid number of keys found, expected one.")) << e.what();
    }
}

}  // namespace
}  // namespace velmoran
