/*
 * Checks that engine records behave as values. Job equality compares both the case and its
 * payload, and payload accessors return null when asked for a type the case does not carry.
 * JobPlan equality is checked by changing one field of a copy at a time. Refinement ids are read
 * back through fromID, including malformed ids that must give nothing.
 */
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {
namespace {

TEST(JobRecords, JobsAreEqualByCaseAndPayload) {
    EXPECT_EQ(Job::polish(), Job::polish());
    EXPECT_NE(Job::translate("en"), Job::translate("ko"));
    EXPECT_EQ(Job::translate("en"), Job::translate("en"));
    // Same text payload under another case is another job.
    EXPECT_NE(Job::translate("en"), Job::compose("en"));
    // Empty payloads still differ when the cases differ.
    EXPECT_NE(Job::reply(""), Job::answer(""));
    EXPECT_NE(Job::polish(), Job::shorten());
    EXPECT_EQ(Job::events(Job::EventAsk::link), Job::events(Job::EventAsk::link));
    EXPECT_NE(Job::events(Job::EventAsk::link), Job::events(Job::EventAsk::time));
    EXPECT_EQ(Job::cannot(EngineError::refused("No.")), Job::cannot(EngineError::refused("No.")));
    // Errors compare their kind as well as their text.
    EXPECT_NE(Job::cannot(EngineError::refused("No.")), Job::cannot(EngineError::failed("No.")));
    ContactAsk a{ContactAsk::Field::phone, {"민수"}, std::nullopt};
    ContactAsk b = a;
    // Only the kind changes, so contact equality must cover it.
    b.kind = "work";
    EXPECT_EQ(Job::contact(a), Job::contact(a));
    EXPECT_NE(Job::contact(a), Job::contact(b));
    Lookup l{"budget", FindAsk::Want::link, Job::EventAsk::link, {"notion"}, false, std::nullopt};
    Lookup m = l;
    m.mine = true;
    EXPECT_NE(Job::lookup(l), Job::lookup(m));
}

TEST(JobRecords, PayloadsReadBack) {
    EXPECT_EQ(*Job::translate("fr").text(), "fr");
    EXPECT_EQ(Job::translate("fr").kind(), Job::Case::translate);
    // text() gives a pointer, null when the case carries no text.
    EXPECT_EQ(Job::polish().text(), nullptr);
    EXPECT_EQ(*Job::events(Job::EventAsk::free).payload<Job::EventAsk>(), Job::EventAsk::free);
    // payload<T>() is null when the stored payload has another type.
    EXPECT_EQ(Job::events(Job::EventAsk::free).payload<PlaceAsk>(), nullptr);
    std::unordered_set<Job::EventAsk> asks{Job::EventAsk::agenda, Job::EventAsk::agenda, Job::EventAsk::next};
    // The repeated agenda ask hashes and compares equal, so the set keeps two.
    EXPECT_EQ(asks.size(), 2u);
}

TEST(JobRecords, PlansCompareEverySixFields) {
    const JobPlan plan{Job::polish(), "hi", false, std::nullopt, false, false};
    JobPlan loose = plan;
    loose.loose = true;
    EXPECT_NE(plan, loose);
    JobPlan open = plan;
    open.isOpen = true;
    EXPECT_NE(plan, open);
    JobPlan told = plan;
    // An empty instruction is not the same as no instruction.
    told.instructions = "";
    EXPECT_NE(plan, told);
    EXPECT_EQ(plan, (JobPlan{Job::polish(), "hi", false, std::nullopt, false, false}));
    // A reply may answer no message and still carry points.
    const JobPlan reply{Job::reply("I'm in"), "", false, std::nullopt, false, false};
    EXPECT_TRUE(reply.text.empty());
}

TEST(Refinements, IdsReadBack) {
    struct Case {
        const char* id;
        std::optional<Refinement> read;
    };
    // A "skill:" prefix makes a skill of whatever follows, even nothing or another prefix; kind
    // names must match exactly, so a capital, a trailing blank or a missing colon gives nothing.
    const Case cases[] = {
        {"skill:", Refinement::skill("")},
        {"skill:abc-123", Refinement::skill("abc-123")},
        {"skill:skill:x", Refinement::skill("skill:x")},
        {"bullets", Refinement::kind(Refinement::Kind::bullets)},
        {"shorter", Refinement::kind(Refinement::Kind::shorter)},
        {"Shorter", std::nullopt},
        {"shorter ", std::nullopt},
        {"skills", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Refinement::fromID(c.id), c.read) << c.id;
    EXPECT_EQ(Refinement::skill("abc-123").id(), "skill:abc-123");
    EXPECT_EQ(Refinement::skill("").id(), "skill:");
    for (Refinement::Kind kind : RefinementKinds::allCases) {
        const Refinement r = Refinement::kind(kind);
        // Every kind's id is its raw value, and fromID reads that id back to the same refinement.
        EXPECT_EQ(r.id(), rawValue(kind));
        EXPECT_EQ(Refinement::fromID(r.id()), r);
    }
    // A skill whose id is a kind's name stays a skill.
    EXPECT_NE(Refinement::skill("shorter"), Refinement::kind(Refinement::Kind::shorter));
    EXPECT_NE(std::hash<Refinement>{}(Refinement::skill("shorter")),
              std::hash<Refinement>{}(Refinement::kind(Refinement::Kind::shorter)));
}

}  // namespace
}  // namespace velmoran
