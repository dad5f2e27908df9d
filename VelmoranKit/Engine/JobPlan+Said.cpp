#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

std::string appName(std::string_view id) { return AppCatalog::info(id).name; }

std::string appNames(const std::vector<std::string>& ids) {
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const auto& id : ids) names.push_back(appName(id));
    return Words::list(names);
}

std::string lookIn(const std::string& names) { return Words::filled("Look it up in %@.", {names}); }

// The target's name in the interface language; the code itself when that
// language has no name for it.
std::string languageName(const std::string& code) {
    const platform::Locale interface{Words::locale()};
    if (auto name = interface.languageName(Lang::base(code))) return *name;
    return code;
}

}  // namespace

std::optional<std::string> JobPlan::said(const RunRequest& request) const {
    std::vector<std::string> sentences;
    switch (job.kind()) {
        case Job::Case::refine:
        case Job::Case::cannot:
            return std::nullopt;
        case Job::Case::translate:
            sentences.push_back(Words::filled("Translate it into %@.", {languageName(job.text() ? *job.text() : "")}));
            break;
        case Job::Case::reply:
            sentences.push_back(fromCopied ? Words::shown("Answer the message you copied.")
                                           : Words::shown("Write your notes as a reply."));
            break;
        case Job::Case::compose:
            sentences.push_back(Words::shown("Write the message you asked for."));
            break;
        case Job::Case::events:
            sentences.push_back(lookIn(appName("calendar")));
            break;
        case Job::Case::whereIs:
            sentences.push_back(Words::shown("Find the place you named."));
            break;
        case Job::Case::find: {
            const auto* ask = job.payload<FindAsk>();
            sentences.push_back(lookIn(appName(ask ? ask->app : std::string())));
            break;
        }
        case Job::Case::lookup: {
            const auto* ask = job.payload<Lookup>();
            if (!ask || ask->apps.empty())
                sentences.push_back(Words::shown("Work it out."));
            else
                sentences.push_back(lookIn(appNames(ask->apps)));
            break;
        }
        case Job::Case::act:
            sentences.push_back(Words::shown("Make a card for you to check. Nothing is added until you say yes."));
            break;
        case Job::Case::contact:
            sentences.push_back(lookIn(appName("contacts")));
            break;
        case Job::Case::answer:
            sentences.push_back(Words::shown("Work it out."));
            break;
        case Job::Case::polish:
            sentences.push_back(Words::shown("Fix the spelling and grammar, keeping your words."));
            break;
        case Job::Case::shorten:
            sentences.push_back(Words::shown("Make it shorter, keeping every fact."));
            break;
        case Job::Case::freeTime:
            sentences.push_back(Words::shown("Find times you're free in your calendar."));
            break;
        case Job::Case::place:
            sentences.push_back(Words::shown("Say where you are."));
            break;
        case Job::Case::reminders:
            sentences.push_back(lookIn(appName("reminders")));
            break;
        case Job::Case::custom: {
            sentences.push_back(Words::filled("Follow your skill \u201C%@\u201D.", {request.skill.shownName()}));
            std::vector<std::string> readable;
            for (const auto& app : request.skill.apps)
                if (!request.skippedApps.contains(app)) readable.push_back(app);
            if (!readable.empty()) sentences.push_back(Words::filled("It can read %@.", {appNames(readable)}));
            break;
        }
    }
    if (fromCopied && job.kind() != Job::Case::reply)
        sentences.push_back(Words::shown("It reads the message you copied."));

    std::string joined;
    for (const auto& sentence : sentences) {
        if (!joined.empty()) joined += ' ';
        joined += sentence;
    }
    return joined;
}

}  // namespace velmoran
