// A shorter version of a message.
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Text/Injected.hpp"

namespace velmoran {
namespace {

// A typed text this short stands in for a result that stays wrong.
constexpr std::size_t shortTyped = 45;

}  // namespace

std::string Runner::shorten(const std::string& text, bool fromCopied, const RunContext& run) const {
    const std::string language = written(text);
    const Writing writing = Prompts::shorten(text, language);
    const std::optional<std::string> instead =
        !fromCopied && platform::characterCount(text) <= shortTyped ? std::optional<std::string>(text) : std::nullopt;
    const std::vector<std::string> languages = request.languages;
    return write({.writing = writing,
                  .korean = language == "ko",
                  .draft = text,
                  .instead = instead,
                  .onlyWhenWrong = true,
                  .tidy = [text](const std::string& candidate) { return Checks::withLink(candidate, text); },
                  .checks =
                      [text, fromCopied, languages](const std::string& candidate) {
                          std::vector<Problem> problems = Checks::shorten(candidate, text, languages);
                          // An order hidden in a copied text is never the user's.
                          if (fromCopied && Injected::obeyed(candidate, text)) problems.push_back(Problem::leak());
                          return problems;
                      }},
                 run);
}

}  // namespace velmoran
