// Refining an earlier result: shorter, longer, more formal, friendlier,
// translated, again, simpler, grammar, or bullets. A deterministic repair is
// offered where one exists; long texts go piece by piece; a "longer" that
// came out too short is made fuller a few sentences at a time.
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/MessageAim.hpp"
#include "VelmoranKit/Engine/Pieces.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/RefineChecks.hpp"
#include "VelmoranKit/Engine/RefinePrompts.hpp"
#include "VelmoranKit/Engine/RefineRepair.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Engine/Sentences.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/KoreanEndings.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {
namespace {

using Kind = Refinement::Kind;

const char* const oneThing = "There's only one thing in it to list.";
constexpr std::size_t pieceSize = 500;
constexpr std::size_t bulletsPrompt = 1800;
constexpr double tooShort = 1.3;
constexpr double tooLong = 2.5;

bool severe(const std::vector<Problem>& problems) {
    for (const Problem& problem : problems)
        if (Problem::weight(problem.kind()) >= 10) return true;
    return false;
}

bool shorterThan(std::string_view text, double factor, std::string_view than) {
    return static_cast<double>(platform::characterCount(text)) <
           factor * static_cast<double>(platform::characterCount(than));
}

// What every prompt of one refinement shares.
struct Prompting {
    Kind kind;
    std::string language;
    KoreanTone tone;
    std::optional<std::string> fullerSource;
};

// The fuller pass: a "longer" result that came out too short, rewritten a
// group of sentences at a time and kept only when it is fuller and sound.
std::string fuller(const Runner& runner, const std::string& text, const std::string& result, const RefineGiven& given,
                   const Prompting& prompting, const RunContext& run) {
    const std::vector<Sentences::Sentence> sentences = Sentences::split(text);
    if (sentences.size() < 2 || sentences.size() > 8) return result;
    const std::size_t size = sentences.size() == 2 ? 1 : 2;
    const bool korean = prompting.language == "ko";

    std::vector<Sentences::Sentence> kept;
    std::string writtenSoFar;  // the groups written, joined with spaces
    for (std::size_t at = 0; at < sentences.size(); at += size) {
        const std::size_t end = std::min(sentences.size(), at + size);
        std::string group;
        for (std::size_t i = at; i < end; ++i) {
            group += sentences[i].text;
            if (i + 1 < end) group += sentences[i].gap.empty() ? " " : sentences[i].gap;
        }
        const std::string& lastGap = sentences[end - 1].gap;
        const std::string gap = lastGap.empty() ? " " : lastGap;

        RefineGiven groupGiven = given;
        groupGiven.text = group;
        const Writing writing =
            RefinePrompts::make(prompting.kind, group, prompting.language, prompting.tone, prompting.fullerSource, true);
        const std::size_t groupSentences = end - at;
        const Runner::Emit groupEmit =
            [&run, prefix = writtenSoFar.empty() ? std::string() : writtenSoFar + " "](const RunEvent& event) {
                if (const auto* partial = event.as<RunEvent::Partial>())
                    run.emit(RunEvent::partial(prefix + partial->text));
            };
        const Runner::Judge checks = [groupGiven, group, groupSentences, korean](const std::string& output) {
            std::vector<Problem> problems;
            for (Problem& problem : RefineChecks::problems(output, groupGiven))
                if (problem.kind() != Problem::Kind::wrong) problems.push_back(std::move(problem));
            if (platform::characterCount(output) > platform::characterCount(group) * 5 / 2 ||
                Sentences::split(output).size() > groupSentences)
                problems.push_back(Problem::wrong(korean ? "문장을 늘리지 말고 더 짧게 쓰세요."
                                                         : "Add no sentence; write less."));
            return problems;
        };
        // A group that cannot be written stays as it was; a stopped
        // refinement stops here, not after asking for every group.
        std::string written =
            platform::catching(
                [&] {
                    return runner.write(
                        {.writing = writing,
                         .korean = korean,
                         .draft = group,
                         .instead = group,
                         .onlyWhenWrong = true,
                         .tidy = [groupGiven](const std::string& t) { return RefineRepair::fuller(t, groupGiven); },
                         .checks = checks},
                        run.through(groupEmit));
                },
                [](const std::exception&) {})
                .value_or(group);
        writtenSoFar += (writtenSoFar.empty() ? "" : " ") + written;
        kept.push_back(Sentences::Sentence{std::move(written), gap});
    }

    std::string full = Sentences::join(kept);
    if (shorterThan(full, tooShort, text)) full = RefineRepair::extended(full, given, tooShort);
    const bool fits = platform::characterCount(result) < platform::characterCount(full) &&
                      static_cast<double>(platform::characterCount(full)) <=
                          tooLong * static_cast<double>(platform::characterCount(text));
    if (fits && !severe(RefineChecks::problems(full, given))) return full;
    return result;
}

// What a refinement of `text` is given, and what its prompts share.
std::pair<RefineGiven, Prompting> refining(const RefineAsk& ask, const std::string& text, const std::string& language,
                                           const std::vector<std::string>& languages) {
    std::optional<std::string> message;
    if (ask.message) message = Injected::without(Prompts::withoutOrders(*ask.message));
    const std::string draft = RunText::prepare(ask.draft);
    KoreanTone tone = KoreanTone::yo;
    if (const auto own = KoreanTones::of(text))
        tone = *own;
    else if (const auto drafts = KoreanTones::of(draft))
        tone = *drafts;

    std::optional<std::string> fullerSource;
    if (ask.kind == Kind::longer && Lang::detect(draft, languages) == language &&
        platform::characterCount(text) * 14 < platform::characterCount(draft) * 10)
        fullerSource = draft;

    RefineGiven given;
    given.kind = ask.kind;
    given.text = text;
    given.whole = text;
    given.draft = draft;
    given.message = message;
    given.language = language;
    given.languages = languages;
    given.tone = tone;
    given.earlier = ask.earlier;
    return {std::move(given), Prompting{ask.kind, language, tone, std::move(fullerSource)}};
}

Runner::Tidy mend(const RefineGiven& given) {
    return [given](const std::string& t) { return RefineRepair::mend(t, given); };
}

Runner::Judge judge(const RefineGiven& given) {
    return [given](const std::string& t) { return RefineChecks::problems(t, given); };
}

// A list of the text's sentences or comma-separated parts.
std::string bullets(const Runner& runner, const std::string& text, const RefineGiven& given, const Prompting& prompting,
                    const RunContext& run) {
    const std::optional<std::string> list = RefineRepair::sentenceList(text);
    if (!list && text.find(',') == std::string::npos && text.find("，") == std::string::npos &&
        text.find("、") == std::string::npos)
        throw EngineError::refused(oneThing);
    const Writing writing = RefinePrompts::make(Kind::bullets, platform::prefixCharacters(text, bulletsPrompt),
                                                prompting.language, prompting.tone, std::nullopt, false);
    std::string result = runner.write({.writing = writing,
                                       .korean = prompting.language == "ko",
                                       .draft = text,
                                       .instead = list,
                                       .onlyWhenWrong = true,
                                       .tidy = mend(given),
                                       .checks = judge(given)},
                                      run);
    if (result.find('\n') != std::string::npos) return result;
    if (list) return *list;
    throw EngineError::refused(oneThing);
}

// The deterministic repair that stands in for a faulty answer about a text
// of one piece, if the refinement has one and it is sound.
std::optional<std::string> repaired(const std::string& text, const RefineGiven& given, const Prompting& prompting) {
    const bool korean = prompting.language == "ko";
    std::optional<std::string> candidate;
    switch (prompting.kind) {
        case Kind::friendlier:
            candidate = korean && prompting.tone == KoreanTone::formal ? KoreanEndings::soft(text)
                                                                       : RefineRepair::friendlier(text, given);
            break;
        case Kind::formal:
            if ((korean && prompting.tone == KoreanTone::yo) || prompting.language == "en")
                candidate = RefineRepair::formal(text, given);
            break;
        case Kind::longer: candidate = RefineRepair::extended(text, given, tooShort); break;
        default: break;
    }
    if (candidate && (*candidate == text || severe(RefineChecks::problems(*candidate, given)))) candidate.reset();
    return candidate;
}

// A text of one piece refined in one writing, made fuller when a "longer"
// came out too short.
std::string whole(const Runner& runner, const std::string& text, const RefineGiven& given, const Prompting& prompting,
                  const RunContext& run) {
    const Writing writing =
        RefinePrompts::make(prompting.kind, text, prompting.language, prompting.tone, prompting.fullerSource, false);
    std::string result = runner.write({.writing = writing,
                                       .korean = prompting.language == "ko",
                                       .draft = text,
                                       .instead = repaired(text, given, prompting),
                                       .onlyWhenWrong = true,
                                       .tidy = mend(given),
                                       .checks = judge(given)},
                                      run);
    if (prompting.kind == Kind::longer && shorterThan(result, tooShort, text))
        return fuller(runner, text, result, given, prompting, run);
    return result;
}

}  // namespace

std::string Runner::refine(const RefineAsk& ask, const std::string& text, const RunContext& run) const {
    const std::string language = written(text);
    const auto refined = refining(ask, text, language, request.languages);
    const RefineGiven& given = refined.first;
    const Prompting& prompting = refined.second;

    if (ask.kind == Kind::bullets) return bullets(*this, text, given, prompting, run);

    if (ask.kind == Kind::longer) {
        const std::vector<MessageAim> aims = MessageAims::of(text, language);
        if (aims.size() == 1 && aims.front() == MessageAim::ok) {
            std::string extended = RefineRepair::extended(text, given, tooShort);
            if (extended != text) {
                run.emit(RunEvent::partial(extended));
                return extended;
            }
        }
    }

    if (Pieces::split(text, pieceSize).size() <= 1) return whole(*this, text, given, prompting, run);

    const PieceJob job = [&given, &prompting](const std::string& piece) {
        RefineGiven pieceGiven = given;
        pieceGiven.text = piece;
        return std::make_pair(RefinePrompts::make(prompting.kind, piece, prompting.language, prompting.tone,
                                                  prompting.fullerSource, false),
                              judge(pieceGiven));
    };
    const Mending mending = [&given](const std::string& result, const std::string& piece) {
        RefineGiven pieceGiven = given;
        pieceGiven.text = piece;
        return RefineRepair::mend(result, pieceGiven);
    };
    return inPieces(text, std::nullopt, mending, job, run);
}

}  // namespace velmoran
