/*
 * Holds one process-wide connection for public-data services, built on first use and replaceable
 * under a mutex, and fetches a JSON object over it. json asks net() on each call, so a connection
 * set by setNet applies from the next fetch on. PublicTrouble::refused turns any failure into the
 * error a finder rethrows, handing back the original exception_ptr wherever it lets the error
 * through.
 */
#include "VelmoranKit/Find/PublicNet.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace PublicNet {

namespace {

std::mutex netMutex;
std::shared_ptr<const ConnectionNet>& current() {
    static std::shared_ptr<const ConnectionNet> shared;
    return shared;
}

}  // namespace

std::shared_ptr<const ConnectionNet> make(const ConnectionNet::Configure& configure) {
    // configure runs after the two headers are set, so whatever it sets wins.
    return std::make_shared<const ConnectionNet>([configure](platform::Http::Configuration& settings) {
        // Exactly these two: no language and nothing of a signed-in caller.
        settings.headers = {{"User-Agent", std::string(userAgent)}, {"Accept", "application/json"}};
        if (configure) configure(settings);
    });
}

std::shared_ptr<const ConnectionNet> net() {
    std::lock_guard lock(netMutex);
    auto& shared = current();
    // After setNet(nullptr) the slot is empty, so the next call builds a fresh default connection.
    if (!shared) shared = make();
    return shared;
}

void setNet(std::shared_ptr<const ConnectionNet> replacement) {
    std::lock_guard lock(netMutex);
    current() = std::move(replacement);
}

platform::TaskGroup& tasks() {
    static platform::TaskGroup group;
    return group;
}

nlohmann::json json(const std::string& url, const std::set<std::string>& hosts, const Patience& patience,
                    std::string_view accept, const std::optional<std::string>& language, std::stop_token stop) {
    platform::Http::Request request;
    request.url = url;
    request.headers.emplace_back("Accept", std::string(accept));
    if (language) request.headers.emplace_back("Accept-Language", *language);
    const auto answer = net()->once(request, hosts, patience, largestBody, {}, stop);
    // Any status outside 200 to 299, a 304 included, reads as broken.
    if (answer.status < 200 || answer.status > 299) throw NetError(NetError::broken);
    try {
        nlohmann::json body = nlohmann::json::parse(answer.body);
        // A body that parses to an array, string or number ends in the same broken error as one
        // that does not parse.
        if (body.is_object()) return body;
    } catch (const nlohmann::json::exception&) {
    }
    throw NetError(NetError::broken);
}

}  // namespace PublicNet

namespace {

std::exception_ptr unanswered(std::string_view service) {
    return std::make_exception_ptr(
        EngineError::refused(Words::filled("%@ couldn't answer just now. Try again in a moment.", {std::string(service)})));
}

}  // namespace

std::exception_ptr PublicTrouble::refused(std::exception_ptr error, std::string_view service) {
    try {
        // Catches are tried in order, so an error matching several types gets the first one
        // listed.
        std::rethrow_exception(error);
    } catch (const AccessNeeded&) {
        return error;
    } catch (const PlaceNeeded&) {
        return error;
    } catch (const Choosing&) {
        return error;
    } catch (const platform::Cancelled&) {
        return error;
    } catch (const EngineError&) {
        return error;
    } catch (const NetError& net) {
        // Only offline, timedOut and lost count as unreachable; broken and any other case read as
        // a service that did not answer.
        if (net == NetError::offline || net == NetError::timedOut || net == NetError::lost) {
            return std::make_exception_ptr(EngineError::refused(
                Words::filled("%@ couldn't be reached. Check the connection and try again.", {std::string(service)})));
        }
        return unanswered(service);
    } catch (...) {
        // Any other failure is a service that did not answer.
        return unanswered(service);
    }
}

}  // namespace velmoran
