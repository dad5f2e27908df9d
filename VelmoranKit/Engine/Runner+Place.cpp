// What the user is listening to and where the user is, each read between two
// progress steps; the my-location answer; and the language check of texts the
// model must write in.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Places.hpp"
#include "VelmoranKit/Engine/Runner+Data.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

// The music finder's app id, also named as the needed access when no finder has it.
const char* const musicApp = "music";
const char* const locationId = "location";

}  // namespace

std::string Runner::songData(const RunContext& run) const {
    std::shared_ptr<FindSource> finder;
    // The first music finder is used whether or not it is ready.
    for (const auto& source : tools.finders) {
        if (source && source->app() == musicApp) {
            finder = source;
            break;
        }
    }
    if (!finder) throw AccessNeeded(musicApp);

    const std::string id = finder->app();
    const std::string name = finder->name();
    run.emit(RunEvent::step(id, Words::filled("Looking in %@", {name}), RunStep::State::working));
    FindAsk ask;
    ask.app = musicApp;
    ask.want = FindAsk::Want::item;
    ask.language = "en";
    const std::vector<FoundItem> items = finder->find(ask, request.now, run.token);
    platform::checkCancelled(run.token);
    run.emit(RunEvent::step(id, Words::filled("Looked in %@", {name}), RunStep::State::done));

    // Only the first item counts; when plainWords gives nothing for its title, nothing is taken as
    // playing.
    const auto title = items.empty() ? std::nullopt : Events::plainWords(items.front().title);
    if (!title) throw EngineError::refused("Nothing is playing in Music.");
    std::string line = "Playing in Music: " + *title;
    // The item's link, when it has one, follows the title after a comma.
    if (items.front().link) line += ", " + *items.front().link;
    return line;
}

std::string Runner::currentPlace(const RunContext& run) const {
    // The working step is emitted before the access check, so a missing tool still shows it.
    run.emit(RunnerData::working(locationId, "Finding where you are"));
    if (!tools.place) throw AccessNeeded(locationId);
    std::string place = tools.place->currentPlace(run.token);
    platform::checkCancelled(run.token);
    run.emit(RunnerData::done(locationId, "Found where you are"));
    return place;
}

std::string Runner::place(std::string_view text, bool korean, const RunContext& run) const {
    // A skipped location refuses before the place tool is asked or any step is shown.
    if (request.skippedApps.contains(locationId))
        throw EngineError::refused("Velmoran can't know that without your location.");
    return Places::put(currentPlace(run), text, korean);
}

// Returns the detected language so callers can use it, and refuses when there is no model or the
// model can't write that language.
std::string Runner::written(std::string_view text) const {
    std::string language = Lang::detect(text, request.languages);
    if (!model || !model->writes(language))
        throw EngineError::refused("Apple's on-device model doesn't write this language.");
    return language;
}

}  // namespace velmoran
