// Checked writing: every text the model writes for a run passes through here,
// so that a faulty answer gets exactly one more try and a grave fault is
// never what the user gets to insert.
#include <algorithm>
#include <mutex>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

constexpr std::string_view wrongResult = "That didn't come out right, so there's nothing to insert. Try again.";

struct Candidate {
    std::string text;
    std::vector<Problem> problems;
    int weight = 0;
};

bool hasGrave(const std::vector<Problem>& problems) {
    for (const Problem& problem : problems)
        if (Problem::weight(problem.kind()) >= Problem::weight(Problem::Kind::empty)) return true;
    return false;
}

bool has(const std::vector<Problem>& problems, Problem::Kind kind) {
    for (const Problem& problem : problems)
        if (problem.kind() == kind) return true;
    return false;
}

// The stream's cleaner keeps state between snapshots; a model may hand its
// snapshots over from a thread of its own, so the handler serialises them.
struct PartialCleaner {
    explicit PartialCleaner(std::string draft) : cleaner(std::move(draft)) {}
    std::mutex lock;
    Prompts::Cleaner cleaner;
};

// One checked writing under way: the job, the run's model and translator,
// and how candidates are tidied, judged and compared.
class Writer {
public:
    Writer(const Runner::WriteJob& job, TextModel& model, TextTranslator* translator, const RunContext& run)
        : job_(job), model_(model), translator_(translator), emit_(run.emit), token_(run.token) {}

    // The first answer when it has no problem; otherwise it is kept to
    // compare against.
    std::optional<std::string> tryFirst() {
        if (!job_.first) return std::nullopt;
        std::optional<std::string> a = job_.first(token_);
        if (!a) return std::nullopt;
        platform::checkCancelled(token_);
        Candidate c = tidied(*a);
        emit_(RunEvent::partial(c.text));
        if (c.problems.empty()) return c.text;
        firstAnswer_ = std::move(c);
        return std::nullopt;
    }

    // The model's answer, streamed as it comes unless the first answer is on
    // show: the partial text would replace it with something that may end
    // up unused.
    Candidate fromModel() {
        TextModel::Partial shown = [](const std::string&) {};
        if (!firstAnswer_) {
            auto stream = std::make_shared<PartialCleaner>(job_.draft);
            shown = [stream, emit = emit_](const std::string& sofar) {
                std::string text;
                {
                    std::lock_guard<std::mutex> held(stream->lock);
                    text = stream->cleaner(sofar);
                }
                emit(RunEvent::partial(std::move(text)));
            };
        }
        Candidate current = judged(tidied(model_.write(job_.writing, shown, token_)));
        platform::checkCancelled(token_);
        if (!current.problems.empty() && job_.second) {
            if (std::optional<std::string> b = job_.second(token_)) {
                platform::checkCancelled(token_);
                keepLighter(current, tidied(*b));
            }
        }
        return current;
    }

    // One more try with the problems named, then the translator for an
    // answer in the wrong language.
    void improve(Candidate& current) {
        emit_(RunEvent::step("check", "Checking the details", RunStep::State::working));
        const Writing again = job_.writing.again(current.text, current.problems, job_.korean);
        try {
            Candidate c = judged(tidied(model_.write(again, [](const std::string&) {}, token_)));
            platform::checkCancelled(token_);
            keepLighter(current, std::move(c));
        } catch (const EngineError&) {
            // The earlier answer still stands unless it could never be inserted.
            if (hasGrave(current.problems) && !job_.instead) throw;
        }
        emit_(RunEvent::step("check", "Checked the details", RunStep::State::done));

        const auto language = std::find_if(current.problems.begin(), current.problems.end(),
                                           [](const Problem& p) { return p.kind() == Problem::Kind::language; });
        if (language == current.problems.end() || !translator_) return;
        const std::optional<std::string> to = Lang::code(platform::lowercased(language->text()));
        if (!to) return;
        const std::string from = Lang::detect(current.text, {"en", "ko"});
        if (std::optional<std::string> t = translator_->translate(current.text, from, *to, token_)) {
            platform::checkCancelled(token_);
            keepLighter(current, tidied(*t));
        }
    }

    // The first answer wins a tie with the model's.
    void preferFirst(Candidate& current) {
        if (firstAnswer_ && !(current.weight < firstAnswer_->weight)) current = std::move(*firstAnswer_);
    }

private:
    std::vector<Problem> checked(const std::string& text) const {
        return job_.checks ? job_.checks(text) : std::vector<Problem>{};
    }
    // The candidate tidied, with the problems of the tidied text: the check
    // that decides whether blanks come out is the candidate's own check
    // unless taking them out changed the text.
    Candidate tidied(const std::string& text) const {
        std::string u = Checks::humble(Prompts::clean(text, job_.draft), job_.draft);
        if (job_.tidy) u = job_.tidy(u);
        std::vector<Problem> problems = checked(u);
        if (has(problems, Problem::Kind::blank)) {
            std::string without = Checks::withoutBlanks(u);
            if (without != u) {
                u = std::move(without);
                problems = checked(u);
            }
        }
        Candidate c{std::move(u), std::move(problems), 0};
        c.weight = Runner::weight(c.problems);
        return c;
    }
    // Only the model's own texts can recite the prompt they were given.
    Candidate judged(Candidate c) const {
        if (Checks::recites(c.text, job_.writing)) {
            c.problems.push_back(Problem::leak());
            c.weight = Runner::weight(c.problems);
        }
        return c;
    }
    static void keepLighter(Candidate& current, Candidate other) {
        if (other.weight < current.weight) current = std::move(other);
    }

    const Runner::WriteJob& job_;
    TextModel& model_;
    TextTranslator* translator_;
    const Runner::Emit& emit_;
    std::stop_token token_;
    std::optional<Candidate> firstAnswer_;
};

}  // namespace

int Runner::weight(const std::vector<Problem>& problems) {
    int sum = 0;
    for (const Problem& problem : problems) sum += Problem::weight(problem.kind());
    return sum;
}

std::string Runner::write(const WriteJob& job, const RunContext& run) const {
    platform::checkCancelled(run.token);
    const EngineAvailability availability =
        model ? model->availability() : EngineAvailability::deviceNotEligible();
    if (!availability.isAvailable()) {
        if (job.instead && !job.onlyWhenWrong) return *job.instead;
        throw EngineError::unavailable(availability);
    }

    run.emit(RunEvent::step("write", "Writing", RunStep::State::working));
    Writer writer(job, *model, translator.get(), run);
    if (auto first = writer.tryFirst()) {
        run.emit(RunEvent::step("write", "Writing", RunStep::State::done));
        return *first;
    }
    Candidate current = writer.fromModel();
    if (!current.problems.empty()) writer.improve(current);
    writer.preferFirst(current);

    run.emit(RunEvent::step("write", "Writing", RunStep::State::done));
    if (hasGrave(current.problems)) {
        if (job.instead) return *job.instead;
        throw EngineError::failed(std::string(wrongResult));
    }
    return current.text;
}

}  // namespace velmoran
