// Long texts are written piece by piece: a text model keeps to short
// stretches far better, and code blocks never reach it at all.
#include <memory>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/AppleTranslator.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Engine/Pieces.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/TranslationFacts.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/PlainWords.hpp"

namespace velmoran {

namespace {

// One or more trailing full stops, ideographic stops or exclamation marks; question marks stay.
const Find::Pattern finalStops(R"([.。!]+$)");

// "  Hello world.. " becomes "hello world": trimmed, trailing stops removed, first character
// lowercased.
std::string normalised(std::string_view text) {
    std::string t = Find::replace(finalStops, platform::trimWhitespaceAndNewlines(text), "");
    const std::string_view head = platform::prefixCharacters(t, 1);
    return platform::lowercased(head) + t.substr(head.size());
}

}  // namespace

std::string Runner::inPieces(const std::string& text, const std::optional<std::string>& translatingTo,
                             const Mending& mending, const PieceJob& job, const RunContext& run) const {
    // A target language with no translator is handled as plain writing, with 500-character pieces
    // rather than 240.
    const bool translating = translatingTo && translator;
    const std::vector<Pieces::Piece> pieces = Pieces::split(text, translating ? 240 : 500);
    const std::size_t n = pieces.size();

    std::string written;
    for (std::size_t i = 0; i < n; ++i) {
        platform::checkCancelled(run.token);
        const Pieces::Piece& piece = pieces[i];
        written += piece.lead;
        // Pieces marked as-is are copied with their lead and gap and never reach the model.
        if (piece.asIs) {
            written += piece.text;
            written += piece.gap;
            continue;
        }
        auto [writing, checks] = job(piece.text);
        const std::string source = Lang::detect(piece.text, request.languages);

        Answer first;
        Answer second;
        if (translating) {
            const std::string& to = *translatingTo;
            std::string prepared = PlainWords::plain(AppleTranslator::spoken(piece.text, to), source);
            // Days are rewritten only when the target isn't Korean and the text holds that word.
            if (to != "ko" && prepared.find("글피") != std::string::npos)
                prepared = TranslationFacts::days(prepared, to, request.now, request.calendar);
            prepared = TranslationFacts::digits(prepared, to);
            // The lambda owns its copies of the text and languages, so it stays valid wherever
            // write calls it.
            Answer translated = [translator = translator, prepared = std::move(prepared), source,
                                 to](std::stop_token stop) { return translator->translate(prepared, source, to, stop); };
            // A short Korean line read into English is where the model does
            // better than the translator; elsewhere the translator goes first.
            if (to == "en" && platform::characterCount(piece.text) <= 40 && source == "ko")
                second = std::move(translated);
            else
                first = std::move(translated);
        }

        Tidy tidy;
        // tidy holds mending and the piece by reference, which is sound only while write runs
        // within this iteration.
        if (mending)
            tidy = [&mending, &piece](const std::string& candidate) { return mending(candidate, piece.text); };

        // A copy of the text before this piece, so each partial preview shows the earlier pieces
        // followed by this piece's partial text.
        const std::string sofar = written;
        // With several pieces, write steps are retitled "Writing part 2 of 5", and only the last
        // piece passes on its own state, so done is shown once; other events pass through.
        const Emit pieceEmit = [&run, sofar, i, n](const RunEvent& event) {
            if (const auto* step = event.as<RunEvent::Step>(); step && step->step.id == "write" && n > 1) {
                const std::string title =
                    Words::filled("Writing part %@ of %@", {std::to_string(i + 1), std::to_string(n)});
                run.emit(
                    RunEvent::step(RunStep("write", title, i + 1 == n ? step->step.state : RunStep::State::working)));
                return;
            }
            if (const auto* partial = event.as<RunEvent::Partial>()) {
                run.emit(RunEvent::partial(sofar + partial->text));
                return;
            }
            run.emit(event);
        };

        // When not translating, first and second stay empty and write has only the model to use.
        written += write({.writing = writing,
                          .korean = source == "ko",
                          .draft = piece.text,
                          .tidy = tidy,
                          .first = first,
                          .second = second,
                          .checks = checks},
                         run.through(pieceEmit));
        written += piece.gap;
    }
    return written;
}

std::string Runner::polish(const std::string& text, const RunContext& run) const {
    // Refuses before any splitting when the model can't write the text's language; the returned
    // language isn't used.
    written(text);
    const std::vector<std::string> languages = request.languages;
    // job and mending hold languages by reference, so they must not outlive this call; inPieces
    // uses them only while it runs.
    const PieceJob job = [&languages](const std::string& piece) {
        const std::string language = Lang::detect(piece, languages);
        Judge checks = [piece, languages](const std::string& candidate) {
            return Checks::polish(candidate, piece, languages);
        };
        return std::make_pair(Prompts::polish(piece, language), std::move(checks));
    };
    const Mending mending = [&languages](const std::string& result, const std::string& piece) {
        return Faithful::polish(result, piece, Lang::detect(piece, languages));
    };
    return inPieces(text, std::nullopt, mending, job, run);
}

// Text that is empty after normalising never counts as unchanged; "Done." and "done" do.
bool Runner::unchanged(std::string_view a, std::string_view b) {
    const std::string first = normalised(a);
    return !first.empty() && first == normalised(b);
}

}  // namespace velmoran
