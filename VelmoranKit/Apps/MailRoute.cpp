#include "VelmoranKit/Apps/MailRoute.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MailRoute {

const std::vector<App>& names() {
    static const std::vector<App> apps{
        {"gmail", {"gmail", "g메일", "지메일", "구글 메일", "google mail", "ジーメール"}},
        {"outlook-mail", {"outlook mail", "outlook", "hotmail", "아웃룩 메일", "아웃룩", "핫메일", "アウトルック"}},
    };
    return apps;
}

namespace {

// Every app word as one alternation, longest first so that "outlook mail"
// wins over "outlook"; words of one length keep their table order. The words
// hold no combining marks, so scalars count their characters.
std::string called() {
    std::vector<std::string_view> words;
    for (const App& app : names()) words.insert(words.end(), app.words.begin(), app.words.end());
    const auto length = [](std::string_view word) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < word.size(); ++n) platform::Utf8::next(word, i);
        return n;
    };
    std::stable_sort(words.begin(), words.end(),
                     [&](std::string_view a, std::string_view b) { return length(a) > length(b); });
    std::string out;
    for (std::string_view word : words) {
        if (!out.empty()) out += '|';
        out += Find::escapedPattern(word);
    }
    return out;
}

const Find::Pattern anyApp{called()};
const Find::Pattern outlookCalendar{"(?:outlook|아웃룩) ?(?:calendar|캘린더|일정|달력)"};
// A colon after the app's name stays: in "draft a reply to Jane in Gmail: …"
// it is what parts the order from the mail's text.
const Find::Pattern prepositionAndApp{R"((?i)(?:^|\s)(?:in|on|from|through|via|search) (?:my )?(?:)" + called() +
                                      R"()(?=\s|[:：]|[?!.]*$))"};
const Find::Pattern appAndParticle{R"((?i)(?:^|(?<=\s))(?:)" + called() +
                                   R"()(?:에서|에|의|으로|로|で|の|から)?(?:\s*[:：])?(?=\s|$))"};
const Find::Pattern whiteRuns{R"(\s{2,})"};

}  // namespace

std::optional<std::string> named(std::string_view text) {
    const std::string lower = platform::lowercased(text);
    if (Find::has(outlookCalendar, lower)) return std::nullopt;
    for (const App& app : names()) {
        for (std::string_view word : app.words) {
            if (lower.find(word) != std::string::npos) return std::string(app.id);
        }
    }
    return std::nullopt;
}

bool asks(std::string_view text, const std::string& app, const Connections& hub, bool sure) {
    if (const auto name = named(text)) return *name == app;
    if (Find::has(anyApp, platform::lowercased(text))) return false;
    if (sure) return true;
    for (const std::string& mail : hub.mailApps()) {
        if (hub.isConnected(mail)) return mail == app;
    }
    return false;
}

std::string unnamed(std::string_view text) {
    std::string out(platform::trimWhitespaceAndNewlines(text));
    out = Find::replace(prepositionAndApp, out, " ");
    out = Find::replace(appAndParticle, out, " ");
    out = Find::replace(whiteRuns, out, " ");
    return std::string(platform::trimWhitespace(out));
}

}  // namespace velmoran::MailRoute
