/*
 * Runs the gatherers that the notes, message and instructions ask for, each adding its facts and
 * lines to one shared Found, and decides which read errors may be dropped. gather limits the asks
 * to apps that have a finder and are not skipped, then sends each ask variant to its gatherer in
 * order. droppable tells the failures a read may swallow from those that must go to the failure
 * observer.
 */
#include <set>
#include <string>
#include <type_traits>
#include <variant>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Device/LocationManager.hpp"
#include "Platform/Device/WeatherService.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/ServiceFailure.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/MapRecords.hpp"
#include "VelmoranKit/Engine/Runner.hpp"

namespace velmoran {

Gathering::Found Runner::gather(const std::string& notes, const std::optional<std::string>& message,
                                const std::optional<std::string>& instructions, const std::string& language,
                                const RunContext& run) const {
    // App ids of every finder, minus this run's skipped apps; Gathering only asks about these.
    std::set<std::string, std::less<>> apps;
    for (const auto& finder : tools.finders)
        if (finder) apps.insert(finder->app());
    for (const auto& skipped : request.skippedApps) apps.erase(skipped);

    const auto asks = Gathering::asks(notes, message, instructions, apps);
    // With no asks the result is empty and no cancellation check is made.
    if (asks.empty()) return {};

    const bool korean = language == "ko";
    Gathering::Found found;
    for (const auto& ask : asks) {
        // A stopped run gathers nothing more, even from gatherers that read
        // no source.
        platform::checkCancelled(run.token);
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                // The three issue overloads take a key, free words, or a bare number that still
                // has to be matched to a key prefix.
                if constexpr (std::is_same_v<A, Gathering::Ask::Issue>) {
                    issue(a.key, std::nullopt, a.wants, language, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::IssueWords>) {
                    issue(std::nullopt, a.words, a.wants, language, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::IssueNumber>) {
                    issue(a.number, a.wants, language, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Page>) {
                    page(a.app, a.words, a.link, language, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Event>) {
                    event(a.wants, notes, message, korean, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Free>) {
                    free(a.count, notes, message, korean, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Contact>) {
                    contactField(a.ask, korean, found, run);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Place>) {
                    placeField(a.words, a.phone, notes, language, found, run);
                } else {
                    // Any new Ask alternative fails to compile until it gets a branch here.
                    static_assert(std::is_same_v<A, Gathering::Ask::Todo>);
                    todo(a.named, notes, message, korean, found, run);
                }
            },
            ask.value);
    }
    return found;
}

}  // namespace velmoran

namespace velmoran::reads {

// Service failures are tested first; anything else is rethrown so it can be matched by type, and
// any type not listed, including standard exceptions, may not be dropped.
bool droppable(const std::exception_ptr& error) {
    if (isServiceFailure(error)) return true;
    try {
        std::rethrow_exception(error);
    } catch (const AccessNeeded&) {
        return true;
    } catch (const PlaceNeeded&) {
        return true;
    } catch (const EngineError&) {
        return true;
    } catch (const Choosing&) {
        return true;
    } catch (const MapTrouble&) {
        return true;
    } catch (const platform::CoreLocation::LocationError&) {
        return true;
    } catch (const platform::Contacts::StoreError&) {
        return true;
    } catch (const platform::WeatherError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace velmoran::reads
