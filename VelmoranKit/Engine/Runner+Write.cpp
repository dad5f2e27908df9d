// Checked writing: every text the model writes for a run passes through here,
// so that a faulty answer gets exactly one more try and a grave fault is
// never what the user gets to insert.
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

}  // namespace

std::string Runner::write(const Writing& writing, bool korean, const std::string& draft,
                          const std::optional<std::string>& instead, bool onlyWhenWrong, const Tidy& tidy,
                          const Answer& first, const Answer& second, const Emit& emit, const Judge& checks,
                          std::stop_token token) const {
    platform::checkCancelled(token);
    const EngineAvailability availability =
        model ? model->availability() : EngineAvailability::deviceNotEligible();
    if (!availability.isAvailable()) {
        if (instead && !onlyWhenWrong) return *instead;
        throw EngineError::unavailable(availability);
    }

    const auto checked = [&checks](const std::string& text) {
        return checks ? checks(text) : std::vector<Problem>{};
    };
    const auto tidied = [&](const std::string& text) {
        std::string u = Checks::humble(Prompts::clean(text, draft), draft);
        if (tidy) u = tidy(u);
        if (has(checked(u), Problem::Kind::blank)) u = Checks::withoutBlanks(u);
        return u;
    };
    // Only the model's own texts can recite the prompt they were given.
    const auto judged = [&](std::string text) {
        Candidate c{std::move(text), {}, 0};
        c.problems = checked(c.text);
        if (Checks::recites(c.text, writing)) c.problems.push_back(Problem::leak());
        c.weight = Problem::weight(c.problems);
        return c;
    };
    const auto plain = [&](std::string text) {
        Candidate c{std::move(text), {}, 0};
        c.problems = checked(c.text);
        c.weight = Problem::weight(c.problems);
        return c;
    };

    emit(RunEvent::step("write", "Writing", RunStep::State::working));

    std::optional<Candidate> firstAnswer;
    if (first) {
        if (std::optional<std::string> a = first(token)) {
            platform::checkCancelled(token);
            Candidate c = plain(tidied(*a));
            emit(RunEvent::partial(c.text));
            if (c.problems.empty()) {
                emit(RunEvent::step("write", "Writing", RunStep::State::done));
                return c.text;
            }
            firstAnswer = std::move(c);
        }
    }

    // Once the first answer is on show, the model's partial text would
    // replace it with something that may end up unused.
    TextModel::Partial shown;
    if (!firstAnswer) {
        auto stream = std::make_shared<PartialCleaner>(draft);
        shown = [stream, emit](const std::string& sofar) {
            std::string text;
            {
                std::lock_guard<std::mutex> held(stream->lock);
                text = stream->cleaner(sofar);
            }
            emit(RunEvent::partial(std::move(text)));
        };
    } else {
        shown = [](const std::string&) {};
    }
    Candidate current = judged(tidied(model->write(writing, shown, token)));
    platform::checkCancelled(token);

    if (!current.problems.empty() && second) {
        if (std::optional<std::string> b = second(token)) {
            platform::checkCancelled(token);
            Candidate c = plain(tidied(*b));
            if (c.weight < current.weight) current = std::move(c);
        }
    }

    if (!current.problems.empty()) {
        emit(RunEvent::step("check", "Checking the details", RunStep::State::working));
        const Writing again = writing.again(current.text, current.problems, korean);
        try {
            Candidate c = judged(tidied(model->write(again, [](const std::string&) {}, token)));
            platform::checkCancelled(token);
            if (c.weight < current.weight) current = std::move(c);
        } catch (const EngineError&) {
            // The earlier answer still stands unless it could never be inserted.
            if (hasGrave(current.problems) && !instead) throw;
        }
        emit(RunEvent::step("check", "Checked the details", RunStep::State::done));

        const Problem* language = nullptr;
        for (const Problem& problem : current.problems)
            if (problem.kind() == Problem::Kind::language) {
                language = &problem;
                break;
            }
        if (language && translator) {
            if (const std::optional<std::string> to = Lang::code(platform::lowercased(language->text()))) {
                const std::string from = Lang::detect(current.text, {"en", "ko"});
                if (std::optional<std::string> t = translator->translate(current.text, from, *to, token)) {
                    platform::checkCancelled(token);
                    Candidate c = plain(tidied(*t));
                    if (c.weight < current.weight) current = std::move(c);
                }
            }
        }
    }

    if (firstAnswer && !(current.weight < firstAnswer->weight)) current = std::move(*firstAnswer);

    emit(RunEvent::step("write", "Writing", RunStep::State::done));
    if (hasGrave(current.problems)) {
        if (instead) return *instead;
        throw EngineError::failed(std::string(wrongResult));
    }
    return current.text;
}

}  // namespace velmoran
