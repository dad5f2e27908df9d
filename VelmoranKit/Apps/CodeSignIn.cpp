/*
 * Runs one OAuth device-code sign-in. The constructor posts the client id and scopes to the
 * provider's device endpoint, checks the device code, user code and verification link it gets
 * back, and sets the expiry and polling interval. code() and page() are then shown to the user.
 * finish() may run only once: it sleeps for the interval, polls the token endpoint, and handles
 * the pending, slow-down, denied and expired answers. Once a token arrives it looks up the
 * identity and stores the account through the TokenKeeper. The interval is guarded by a mutex
 * because finish() raises it while wait() may be read elsewhere.
 */
#include "VelmoranKit/Apps/CodeSignIn.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// The user code must consist entirely of 4 to 20 ASCII letters, digits or hyphens.
const Find::Pattern userCodeForm(R"(\A[A-Za-z0-9-]{4,20}\z)", true);

// Connectivity failures (offline, timed out, lost) become SignInError::offline. Any other network
// error becomes failed.
[[noreturn]] void startFailed(const NetError& error) {
    bool offline = error.value == NetError::offline || error.value == NetError::timedOut ||
                   error.value == NetError::lost;
    throw SignInError(offline ? SignInError::offline : SignInError::failed);
}

// A number given as a JSON number or a numeric text; not-a-number counts as
// absent, since it cannot become a duration.
std::optional<double> seconds(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    std::optional<double> number;
    if (const double* n = value->asNumber()) {
        number = *n;
    } else if (const std::string* text = value->asString()) {
        // The text must parse in full: "30" gives 30, while "30s" leaves characters unused and
        // counts as absent.
        try {
            std::size_t used = 0;
            double parsed = std::stod(*text, &used);
            if (used == text->size()) number = parsed;
        } catch (const std::exception&) {
            // not a number: absent
        }
    }
    if (number && std::isnan(*number)) return std::nullopt;
    return number;
}

}  // namespace

CodeSignIn::CodeSignIn(std::shared_ptr<TokenKeeper> keeper, std::set<std::string> scopes,
                       std::shared_ptr<platform::Clock> clock, std::stop_token stop)
    : keeper_(std::move(keeper)), clock_(std::move(clock)), scopes_(std::move(scopes)) {
    const auto& provider = keeper_->provider();
    // A provider without a device endpoint cannot run this grant.
    if (!provider.device) throw SignInError(SignInError::failed);
    Form::Fields fields{{"client_id", provider.clientID}};
    if (!scopes_.empty()) {
        std::string joined;
        // Scopes come from a std::set, so they are sent in sorted order. {"b","a"} with a space
        // separator gives "a b".
        for (const auto& scope : scopes_) joined += (joined.empty() ? "" : provider.scopeSeparator) + scope;
        fields.emplace_back("scope", joined);
    }
    ConnectionNet::Answer answer;
    try {
        answer = keeper_->net().once(Form::request(*provider.device, fields), provider.hosts,
                                     Patience(std::chrono::seconds(20), clock_), answerCap, {}, stop);
    } catch (const NetError& error) {
        startFailed(error);
    }
    if (answer.status != 200) throw SignInError(SignInError::failed);
    auto json = JSON::read(answer.body);
    if (!json || !json->asObject()) throw SignInError(SignInError::failed);
    auto deviceCode = (*json)["device_code"];
    auto userCode = (*json)["user_code"];
    auto page = (*json)["verification_uri"];
    // The device code must pass AppText::id, and the page must be a link on one of the provider's
    // page hosts.
    auto device = deviceCode && deviceCode->asString() ? AppText::id(*deviceCode->asString()) : std::nullopt;
    auto link = page && page->asString() ? AppText::link(*page->asString(), provider.pageHosts) : std::nullopt;
    if (!device || !userCode || !userCode->asString() || !Find::has(userCodeForm, *userCode->asString()) || !link) {
        throw SignInError(SignInError::failed);
    }
    device_ = Secret(*device);
    code_ = *userCode->asString();
    page_ = *link;
    // expires_in defaults to 900 and is clamped to 60..1800, so 3600 becomes 1800. interval
    // defaults to 5 and is clamped to 1..30, so "0" becomes 1.
    double lasts = std::clamp(seconds((*json)["expires_in"]).value_or(900), 60.0, 1800.0);
    wait_ = std::clamp(seconds((*json)["interval"]).value_or(5), 1.0, 30.0);
    until_ = clock_->now() + std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(lasts));
}

double CodeSignIn::wait() const {
    std::lock_guard guard(waitLock_);
    return wait_;
}

SignedIn CodeSignIn::finish(std::stop_token stop) {
    {
        // used_ is set before any network work, so even a failed finish() cannot be retried, and a
        // second call throws used.
        std::lock_guard guard(usedLock_);
        if (used_) throw SignInError(SignInError::used);
        used_ = true;
    }
    const auto& provider = keeper_->provider();
    Form::Fields fields{{"client_id", provider.clientID}, {"device_code", device_.value}, {"grant_type", std::string(grantType)}};
    while (true) {
        // Expiry is checked on each round, which also bounds the retries that follow network
        // failures.
        if (clock_->now() >= until_) throw SignInError(SignInError::failed);
        auto pause = std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(wait()));
        // The wait comes before each poll, including the first. checkCancelled then turns a stop
        // during the sleep into platform::Cancelled.
        clock_->sleep(pause, stop);
        platform::checkCancelled(stop);
        ConnectionNet::Answer answer;
        try {
            answer = keeper_->net().once(Form::request(provider.token, fields), provider.hosts,
                                         Patience(std::chrono::seconds(20), clock_), answerCap, {}, stop);
        } catch (const NetError& error) {
            if (error.value == NetError::offline || error.value == NetError::timedOut || error.value == NetError::lost) {
                continue;
            }
            throw SignInError(SignInError::failed);
        }
        auto json = JSON::read(answer.body);
        auto error = json ? (*json)["error"] : std::nullopt;
        if (error && error->asString()) {
            const std::string& word = *error->asString();
            // The grant's own error words steer the loop. Pending polls again, and each slow_down
            // adds 5 seconds for the rest of the polling, so 5 becomes 10 and then 15.
            if (word == "authorization_pending") continue;
            if (word == "slow_down") {
                std::lock_guard guard(waitLock_);
                wait_ += 5;
                continue;
            }
            if (word == "access_denied") throw SignInError(SignInError::declined);
            if (word == "expired_token") throw SignInError(SignInError::failed);
        }
        // Answers with no error word, or with an unlisted one, are handed to TokenAnswer::read. A
        // Problem from it ends as failed.
        TokenAnswer token;
        try {
            token = TokenAnswer::read(answer, provider);
        } catch (const TokenAnswer::Problem&) {
            throw SignInError(SignInError::failed);
        }
        return account(token, stop);
    }
}

// Needs a refresh token and an identity lookup from the provider. Without either, nothing is
// stored.
SignedIn CodeSignIn::account(const TokenAnswer& answer, std::stop_token stop) {
    const auto& provider = keeper_->provider();
    if (!answer.refresh) throw SignInError(SignInError::failed);
    const auto* look = std::get_if<OAuthProvider::LookUp>(&provider.identity);
    if (!look) throw SignInError(SignInError::failed);
    OAuthProvider::Who who;
    try {
        who = look->look(answer.access, keeper_->net(), Patience(std::chrono::seconds(20), clock_), stop);
    } catch (const NetError& error) {
        startFailed(error);
    }
    if (!AppText::id(who.subject)) throw SignInError(SignInError::failed);
    // Takes the scopes the token answer reports when the provider tells them, and the requested
    // ones otherwise. Requested {a,b} with granted {a} leaves {b} missing; the sets' sorted order
    // is what set_difference needs.
    std::set<std::string> granted = provider.tellsScopes && answer.scopes ? *answer.scopes : scopes_;
    std::set<std::string> missing;
    std::set_difference(scopes_.begin(), scopes_.end(), granted.begin(), granted.end(),
                        std::inserter(missing, missing.end()));
    try {
        // The email is reduced by MailText::oneLine with a limit of 254, and the place with a
        // limit of 80.
        auto account = keeper_->keep(answer, *answer.refresh, who.subject, MailText::oneLine(who.email, 254), granted,
                                     MailText::oneLine(who.place, 80), std::nullopt);
        return SignedIn{std::move(account), std::move(missing)};
    } catch (const VaultError& error) {
        // Only a locked vault is turned into a SignInError. Other vault errors pass through
        // unchanged.
        if (error.value == VaultError::locked) throw SignInError(SignInError::locked);
        throw;
    }
}

}  // namespace velmoran
