// Translation of a text piece by piece: the repair of every candidate, and
// for each piece the writing that asks for it and the check it must pass.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppleTranslator.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/TranslationFacts.hpp"
#include "VelmoranKit/Engine/Wording.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran {
namespace {

const Find::Pattern babies{R"((?i)\bbab(?:y|ies)\b)"};

}  // namespace

Runner::Mending Runner::translationMending(std::string target, std::vector<std::string> languages, bool capital) {
    return [target = std::move(target), languages = std::move(languages), capital](const std::string& candidate,
                                                                                  const std::string& piece) {
        const std::string from = Lang::detect(piece, languages);
        std::string text = TranslationFacts::days(candidate, piece, from, target);
        if (target != "ko" && target != "ja" && target != "zh") text = TranslationFacts::places(text, piece);
        // Models write the English loan word for babies in Korean.
        if (target == "ko" && Find::has(babies, piece)) text = platform::replacedAll(text, "베이비", "아기");
        if (capital && !text.empty()) {
            const std::string_view head = platform::prefixCharacters(text, 1);
            text = platform::uppercased(head) + text.substr(head.size());
        }
        return text;
    };
}

Runner::PieceJob Runner::translationWriter(std::string target, std::optional<std::string> style) const {
    return [target = std::move(target), style = std::move(style), languages = request.languages, now = request.now,
            calendar = request.calendar](const std::string& piece) -> std::pair<Writing, Judge> {
        const std::string spoken = AppleTranslator::spoken(piece, target);
        const Wording plain = Wording::ready(spoken, target, languages);
        const Wording dated = Wording::ready(spoken, target, languages, Wording::Dating{now, calendar, false});
        Writing writing = Prompts::translate(piece, plain.text, target, style);
        const auto base = [target, languages, put = plain.put](const std::string& candidate,
                                                               const std::string& source) {
            return Checks::translate(candidate, source, target, languages, put);
        };
        if (dated.text == plain.text)
            return {std::move(writing), [base, piece](const std::string& c) { return base(c, piece); }};

        writing.another = Prompts::translate(piece, dated.text, target, style).ask;
        const std::string plainlyDated =
            Wording::ready(piece, target, languages, Wording::Dating{now, calendar, true}).text;
        return {std::move(writing), [base, piece, plainlyDated](const std::string& c) {
                    std::vector<Problem> againstPiece = base(c, piece);
                    std::vector<Problem> againstDated = base(c, plainlyDated);
                    return Runner::weight(againstDated) < Runner::weight(againstPiece) ? againstDated : againstPiece;
                }};
    };
}

std::string Runner::translate(const std::string& text, const std::string& target,
                              const std::optional<std::string>& instructions, const RunContext& run) const {
    if (!model->writes(target)) throw EngineError::refused("Apple's on-device model doesn't write this language.");
    const std::string source = Lang::detect(text, request.languages);
    const bool eastern = source == "ko" || source == "ja" || source == "zh";
    const std::string base = Lang::base(target);
    const bool latin =
        std::find(Romanize::latinLanguages.begin(), Romanize::latinLanguages.end(), base) != Romanize::latinLanguages.end();
    return inPieces(text, instructions ? std::nullopt : std::optional<std::string>(target),
                    translationMending(target, request.languages, eastern && latin),
                    translationWriter(target, instructions), run);
}

}  // namespace velmoran
