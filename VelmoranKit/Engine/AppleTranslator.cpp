/*
 * Puts the system translator behind TextTranslator and readies Korean chat text for it. translate
 * checks the caller's token, takes the given translator or the current one, and runs a session
 * inside OnDeviceModel::within under the time limit. Every failure except the caller's own
 * cancellation becomes none, and runs of blank lines are collapsed when the source had none.
 * spoken rewrites shorthand, jamo laughter and crying, and an opening title address, using
 * laughter for the target's word. The class keeps no state besides its translator and clock.
 */
#include "VelmoranKit/Engine/AppleTranslator.hpp"

#include <array>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/OnDeviceModel.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran {

namespace {

// The pair cannot be translated on the device as it stands; never leaves
// translate().
struct Unavailable {};

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> laughterWords = {{
    {"en", "haha"},
    {"es", "jaja"},
    {"pt", "kkk"},
    {"fr", "haha"},
    {"de", "haha"},
    {"ja", "笑"},
    {"zh", "哈哈"},
    {"vi", "haha"},
    {"it", "ahah"},
}};

// A message opening with the title of a superior ("부장님, ...").
const Find::Pattern titlePattern{"^(?:" + Names::jobTitleAlternation(&Names::JobTitle::greeting) +
                                 ")님[,!]? +(?!께|은|는|이|가|의|과|와|도|한테|에게)"};

const Find::Pattern blankLines{R"(\n{2,})"};
const Find::Pattern hangulSyllable{"[가-힣]"};
const Find::Pattern noNeedTo{"([가-힣]{1,12})(?:은|는)? ?ㄴㄴ"};
const Find::Pattern laughing{" ?ㅋ{2,}"};
const Find::Pattern cryingOrGiggling{"[ㅠㅜ]+|ㅎ{2,}"};

// Also true for "\r\n\r\n", since it contains "\n\r\n".
bool hasBlankLine(std::string_view text) {
    return text.find("\n\n") != std::string_view::npos || text.find("\n\r\n") != std::string_view::npos;
}

}  // namespace

// A null clock is replaced by the system clock.
AppleTranslator::AppleTranslator(std::shared_ptr<platform::Translator> system, std::shared_ptr<platform::Clock> clock)
    : system_(std::move(system)), clock_(clock ? std::move(clock) : platform::Clock::system()) {}

std::optional<std::string> AppleTranslator::translate(std::string_view text, std::string_view from,
                                                      std::string_view to, std::stop_token token) {
    if (token.stop_requested()) throw platform::Cancelled{};
    // This is read on each call, so with no system_ a change of the current translator takes
    // effect at once.
    const std::shared_ptr<platform::Translator> system = system_ ? system_ : platform::Translator::current();
    if (!system || !system->offered()) return std::nullopt;

    // The body outlives this call when the limit passes first, so it owns
    // copies of everything it reads.
    OnDeviceModel::Body body = [system, source = std::string(text), from = std::string(from),
                                to = std::string(to)](std::stop_token stop) -> std::string {
        // Unavailable is caught by the catch-all below and turns into none.
        if (system->status(from, to) != platform::TranslationStatus::installed) throw Unavailable{};
        const std::shared_ptr<platform::TranslationSession> session = system->session(from, to);
        // A session that could request downloads is refused before translating, so a translation
        // never starts a download.
        if (!session || session->canRequestDownloads()) throw Unavailable{};
        // Forwards a stop from within() to the session for as long as this body runs.
        std::stop_callback cancel(stop, [session] { session->cancel(); });
        return session->translate(source, stop);
    };

    std::string translation;
    try {
        translation = OnDeviceModel::within(limit, std::move(body), token, clock_);
    } catch (...) {
        // Whatever ended the run, the caller's own cancellation wins; every
        // other failure (the limit, the pair, the session) answers nothing.
        if (token.stop_requested()) throw platform::Cancelled{};
        return std::nullopt;
    }
    // With no blank line in the source, runs of newlines in the translation shrink to one:
    // "a\n\nb" becomes "a\nb".
    if (hasBlankLine(text)) return translation;
    return Find::replace(blankLines, translation, "\n");
}

std::string_view AppleTranslator::laughter(std::string_view to) {
    for (const auto& [code, word] : laughterWords) {
        if (code == to) return word;
    }
    // Codes match exactly, so "pt-BR" or any unlisted code gets "haha".
    return "haha";
}

std::string AppleTranslator::spoken(std::string_view text, std::string_view to) {
    if (to == "ko" || !Find::has(hangulSyllable, text)) return std::string(text);
    // "숙제는 ㄴㄴ" becomes "숙제 안 해도 돼".
    std::string out = Find::replace(noNeedTo, text, "$1 안 해도 돼");
    out = Prompts::open(out);
    // "좋아ㅋㅋㅋ" into "es" becomes "좋아 jaja"; the word is escaped so it goes in as literal text.
    out = Find::replace(laughing, out, " " + Find::escapedTemplate(laughter(to)));
    // Drops runs of ㅠ or ㅜ and runs of two or more ㅎ.
    out = Find::replace(cryingOrGiggling, out, "");
    // Outside ja, zh and vi, a leading "부장님, " is dropped when the line already greets with 안녕하,
    // else it becomes "안녕하세요, ". A title followed by a separate particle such as 께 is left alone.
    if (to != "ja" && to != "zh" && to != "vi") {
        const bool greeted = out.find("안녕하") != std::string::npos;
        out = Find::replace(titlePattern, out, greeted ? "" : "안녕하세요, ");
    }
    // Removes whitespace left by the removals, as in "좋아 ㅠㅠ", which ends as "좋아".
    return std::string(platform::trimWhitespace(out));
}

}  // namespace velmoran
