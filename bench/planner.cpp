// Planning one run request, over 1,000 mixed Korean and English requests:
// built-in skills, the automatic skill and user skills. "bare" gives the
// planner no tools; "tooled" gives it a calendar performer, a Notion source
// and a map search, so the short requests reach the tool box's readers.
// Each iteration plans one request; the time shown is per request.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace {

using namespace velmoran;

class LunchPerformer : public ActionPerformer {
public:
    LunchPerformer() {
        kind_.id = "calendar.event";
        kind_.app = "calendar";
    }
    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override {
        if (draft.text.find("lunch") == std::string::npos && draft.text.find("점심") == std::string::npos) {
            return std::nullopt;
        }
        ActionAsk ask;
        ask.kind = kind_.id;
        ask.draft = draft.text;
        return ask;
    }
    Proposal propose(const ActionAsk&, const ActionContext&, std::stop_token) override { return {}; }
    ActionReceipt perform(const Proposal&, std::stop_token) override { return {}; }
    std::optional<ActionReceipt> alreadyDone(const Proposal&, platform::Date, std::stop_token) override {
        return std::nullopt;
    }
    void undo(const ActionReceipt&, std::stop_token) override {}

private:
    ActionKind kind_;
};

class NotionSource : public FindSource {
public:
    std::string app() const override { return "notion"; }
    FindGrammar grammar() const override { return FindGrammar{{"notion", "노션"}, {"page", "doc"}, false, std::nullopt}; }
    std::vector<FoundItem> find(const FindAsk&, platform::Date, std::stop_token) override { return {}; }
};

struct Fixture {
    std::vector<RunRequest> requests;
    Known bare;
    Known tooled;
};

Skill userSkill(std::string instructions, std::vector<std::string> apps = {}) {
    Skill skill;
    skill.id = "mine";
    skill.name = "Mine";
    skill.instructions = std::move(instructions);
    skill.apps = std::move(apps);
    return skill;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        const std::vector<std::string> texts{
            "helo evryone, the meting is moved to friday",
            "내일 회의는 세 시에 시작합니다 늦지 마세요",
            "translate to French: good morning",
            "이거 영어로 번역해줘",
            "reply: sounds good, see you then",
            "lunch with Ana on Friday at noon",
            "내일 점심 약속 잡아줘",
            "find the roadmap in notion",
            "노션에서 회의록 찾아줘",
            "what's 15% of 80",
            "are you free tomorrow?",
            "오늘 날씨 어때",
            "where is Seoul Station",
            "김민수 과장님 전화번호",
            "내일 일정 뭐야?",
            "tmrw sched",
            "roadmap deck",
            "팀장님께 내일 회의 미뤄졌다고 전해줘",
            "dkssudgktpdy qksrkqtmqslek",
            "tl;dr: we went over the budget and agreed to cut travel costs by a third next quarter",
        };
        const std::vector<Skill> skills{
            *BuiltInSkills::seed("auto"),
            *BuiltInSkills::seed("auto"),
            *BuiltInSkills::seed("auto"),
            *BuiltInSkills::seed("polish"),
            *BuiltInSkills::seed("translate"),
            *BuiltInSkills::seed("shorter"),
            *BuiltInSkills::seed("my-location"),
            userSkill("Find the doc", {"notion"}),
            userSkill("Add this to my calendar", {"calendar"}),
            userSkill("translate into Japanese"),
        };
        const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
        for (std::size_t i = 0; i < 1000; ++i) {
            RunRequest r;
            r.skill = skills[i % skills.size()];
            r.text = texts[(i / skills.size() + i) % texts.size()];
            if (i % 7 == 0) r.text += " " + std::to_string(i);
            r.languages = {"ko", "en"};
            r.now = platform::Date::fromUnix(1797382800.0);
            r.calendar = seoul;
            if (i % 5 == 0) r.copied = CopiedMessage{"Are you free for lunch on Friday? Let me know.", r.now};
            f.requests.push_back(std::move(r));
        }
        f.tooled.actions.push_back(std::make_shared<LunchPerformer>());
        f.tooled.finders.push_back(std::make_shared<NotionSource>());
        f.tooled.maps = true;
        return f;
    }();
    return made;
}

void plan(benchmark::State& state, const Known& known) {
    const auto& requests = fixture().requests;
    std::size_t i = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(JobPlan::make(requests[i], known));
        } catch (const EngineError& error) {
            benchmark::DoNotOptimize(error.kind());
        }
        i = (i + 1) % requests.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_PlanBare(benchmark::State& state) { plan(state, fixture().bare); }
void BM_PlanTooled(benchmark::State& state) { plan(state, fixture().tooled); }

BENCHMARK(BM_PlanBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanTooled)->Unit(benchmark::kMicrosecond);

}  // namespace
