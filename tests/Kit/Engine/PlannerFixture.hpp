#pragma once
// Requests and tool boxes for the planner's tables: a fixed time, zone and
// languages per row, and scripted finders and performers chosen by flags.
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "tests/support/ToolDoubles.hpp"

namespace velmoran::planner {

// Wednesday 2026-12-16, 10:00 in Seoul.
inline const platform::Date now = platform::Date::fromUnix(1797382800.0);
inline const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

enum Tools : unsigned {
    none = 0,
    acts = 1,       // a calendar performer that reads lunches ("lunch", "점심")
    maps = 2,       // a map search is present
    saved = 4,      // one saved place, "Office"
    finds = 8,      // a Notion source that reads asks naming Notion
    breaking = 16,  // a performer and a source, asked first, whose reading throws
    seeks = 32,     // a Drive source that reads only asks starting "find "
};

// A find source whose reading is scripted (the grammar reader is not under test).
class ReadingFinder : public testing::ScriptedFindSource {
public:
    using ScriptedFindSource::ScriptedFindSource;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override {
        if (fails) throw std::runtime_error("source is down");
        const std::string& t = draft.text;
        if (t.find("notion") == std::string::npos && t.find("Notion") == std::string::npos &&
            t.find("노션") == std::string::npos)
            return std::nullopt;
        return FindAsk{app(), "roadmap", std::nullopt, FindAsk::Want::item, t, draft.language};
    }
    bool fails = false;
};

// Reads only what the open-words reader turns a request into.
class SeekingFinder : public testing::ScriptedFindSource {
public:
    using ScriptedFindSource::ScriptedFindSource;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override {
        if (draft.text.rfind("find ", 0) != 0) return std::nullopt;
        return FindAsk{app(), draft.text.substr(5), std::nullopt, FindAsk::Want::item, draft.text, draft.language};
    }
};

inline std::shared_ptr<testing::ScriptedPerformer> lunchPerformer() {
    auto performer = std::make_shared<testing::ScriptedPerformer>(ActionKind{"calendar.event", "calendar", {}, {}});
    performer->reader = [](const AskedDraft& draft) -> std::optional<ActionAsk> {
        const std::string& t = draft.text;
        if (t.find("lunch") == std::string::npos && t.find("점심") == std::string::npos) return std::nullopt;
        ActionAsk ask;
        ask.kind = "calendar.event";
        ask.draft = t;
        ask.language = draft.language;
        // "this lunch" draws on the copied message.
        if (t.find("this") != std::string::npos && draft.copied) ask.facts = draft.copied;
        return ask;
    };
    return performer;
}

inline Known known(unsigned tools) {
    Known k;
    if (tools & breaking) {
        auto broken = std::make_shared<testing::ScriptedPerformer>(ActionKind{"notes.note", "notes", {}, {}});
        broken->reader = [](const AskedDraft&) -> std::optional<ActionAsk> {
            throw std::runtime_error("performer is down");
        };
        k.actions.push_back(broken);
        auto finder = std::make_shared<ReadingFinder>("linear");
        finder->fails = true;
        k.finders.push_back(finder);
    }
    if (tools & acts) k.actions.push_back(lunchPerformer());
    if (tools & finds) k.finders.push_back(std::make_shared<ReadingFinder>("notion"));
    if (tools & seeks) k.finders.push_back(std::make_shared<SeekingFinder>("google-drive"));
    if (tools & saved) {
        SavedPlace office;
        office.id = "8C1D6C49-0F0B-4C8E-9E2A-6F1C9F7B0D11";
        office.kind = SavedPlace::Kind::work;
        office.name = "Office";
        k.saved.push_back(office);
    }
    k.maps = (tools & maps) != 0;
    return k;
}

// A built-in skill by id (edited when `edited` is given), or a user skill.
inline Skill builtIn(const std::string& id, std::optional<std::string> edited = std::nullopt) {
    Skill skill = *BuiltInSkills::seed(id);
    if (edited) skill.instructions = *edited;
    return skill;
}

inline Skill userSkill(std::string instructions, std::vector<std::string> apps = {}, std::string id = "my-skill") {
    Skill skill;
    skill.id = std::move(id);
    skill.name = "Mine";
    skill.instructions = std::move(instructions);
    skill.apps = std::move(apps);
    return skill;
}

inline RunRequest request(Skill skill, std::string text, std::optional<std::string> copied = std::nullopt,
                          std::vector<std::string> languages = {"ko", "en"}) {
    RunRequest r;
    r.skill = std::move(skill);
    r.text = std::move(text);
    r.languages = std::move(languages);
    r.now = now;
    r.calendar = seoul;
    if (copied) r.copied = CopiedMessage{*copied, now.adding(-60)};
    return r;
}

// What a row expects: a plan's shape, or an error.
struct Planned {
    Planned(Job::Case job, std::string text, bool fromCopied = false, std::optional<std::string> instructions = {},
            std::optional<std::string> payload = {}, bool isOpen = false)
        : job(job), text(std::move(text)), fromCopied(fromCopied), instructions(std::move(instructions)),
          payload(std::move(payload)), isOpen(isOpen) {}

    Job::Case job;
    std::string text;
    bool fromCopied = false;
    std::optional<std::string> instructions;
    std::optional<std::string> payload;  // the code, points, language or answer, when the job has one
    bool isOpen = false;
};
struct Fails {
    EngineError::Case kind;
    std::string sentence;  // empty for nothingToWorkOn
};
using Outcome = std::variant<Planned, Fails>;

inline Fails nothing() { return Fails{EngineError::Case::nothingToWorkOn, ""}; }
inline Fails failed(std::string sentence) { return Fails{EngineError::Case::failed, std::move(sentence)}; }
inline Fails refused(std::string sentence) { return Fails{EngineError::Case::refused, std::move(sentence)}; }

// Plans with `plan` and checks the outcome; `what` names the row in failures.
template <class Plan>
void expectOutcome(Plan plan, const Outcome& expected, const std::string& what) {
    SCOPED_TRACE(what);
    if (const auto* fails = std::get_if<Fails>(&expected)) {
        try {
            JobPlan made = plan();
            ADD_FAILURE() << "planned job " << static_cast<int>(made.job.kind()) << " over «" << made.text << "»";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), fails->kind);
            EXPECT_EQ(error.text(), fails->sentence);
        }
        return;
    }
    const Planned& want = std::get<Planned>(expected);
    JobPlan made;
    try {
        made = plan();
    } catch (const EngineError& error) {
        ADD_FAILURE() << "threw " << error.what();
        return;
    }
    EXPECT_EQ(made.job.kind(), want.job);
    EXPECT_EQ(made.text, want.text);
    EXPECT_EQ(made.fromCopied, want.fromCopied);
    EXPECT_EQ(made.instructions, want.instructions);
    EXPECT_EQ(made.isOpen, want.isOpen);
    EXPECT_FALSE(made.loose);
    if (want.payload) {
        const std::string* text = made.job.text();
        if (const auto* error = made.job.payload<EngineError>()) text = &error->text();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, *want.payload);
    }
}

}  // namespace velmoran::planner
