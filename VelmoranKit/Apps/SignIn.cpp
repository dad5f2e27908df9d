/*
 * Runs one authorization-code sign-in. The constructor builds the authorize URL once, from the
 * provider, the wanted scopes, a random state, a PKCE pair and an optional nonce. code checks a
 * return URL against that state and the expected return address. exchange trades the code for
 * tokens at most once, under a lock. account works out who signed in and what was granted, then
 * hands the tokens to the keeper. finish runs exchange and then account. If account fails while
 * the keeper's book holds no account, finish ends the fresh grant before mapping the failure to a
 * SignInError.
 */
#include "VelmoranKit/Apps/SignIn.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

#include "Platform/Runtime/Cancelled.hpp"

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/IDToken.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "VelmoranKit/Apps/URLText.hpp"

namespace velmoran {

namespace {

// These two Google identity scopes are erased from the wanted set, so they are never listed in the
// URL's scopes and never count as missing.
const std::set<std::string>& identityScopes() {
    static const std::set<std::string> scopes{ServiceHosts::url(HostKind::googleAPI, "/auth/userinfo.email"),
                                              ServiceHosts::url(HostKind::googleAPI, "/auth/userinfo.profile")};
    return scopes;
}

// Lowercases byte by byte. The unsigned cast keeps tolower's argument in range for bytes above
// 0x7F.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> loweredOr(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return lowered(*text);
}

// The exchange's and the look-up's failures as the sign-in's.
[[noreturn]] void rethrowMapped() {
    // Must be called from inside a catch block: the bare throw rethrows the exception being
    // handled. Only the two types below are mapped; any other type escapes unchanged.
    try {
        throw;
    } catch (const TokenAnswer::Problem& problem) {
        // An invalid client means the provider refuses this app's client id, so it maps to
        // blocked; any other token problem maps to failed.
        throw SignInError(problem.value == TokenAnswer::Problem::invalidClient ? SignInError::blocked
                                                                               : SignInError::failed);
    } catch (const NetError& error) {
        // Offline, timed-out and lost connections map to offline; every other network error maps
        // to failed.
        bool offline = error.value == NetError::offline || error.value == NetError::timedOut ||
                       error.value == NetError::lost;
        throw SignInError(offline ? SignInError::offline : SignInError::failed);
    }
}

// A subject must be 1 to 255 bytes, each printable ASCII with no space or control byte; "10923"
// passes, "a b" fails.
bool visibleSubject(const std::string& subject) {
    if (subject.empty() || subject.size() > 255) return false;
    return std::all_of(subject.begin(), subject.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7E;
    });
}

// Null when the provider learns identity by a look-up instead of an ID token.
const OAuthProvider::IdToken* idTokenIdentity(const OAuthProvider& provider) {
    return std::get_if<OAuthProvider::IdToken>(&provider.identity);
}

}  // namespace

SignIn::SignIn(OAuthProvider provider, const std::set<std::string>& scopes, std::set<std::string> needs,
               std::optional<Account> again, bool nonce, std::optional<OwnClient> own)
    : provider_(std::move(provider)),
      needs_(std::move(needs)),
      again_(std::move(again)),
      state_(Randomness::text()),
      pkce_(Randomness::text()),
      own_(std::move(own)) {
    // A re-sign-in adds the account's earlier scopes. The provider's always-scopes and the
    // identity scopes are then removed, because always-scopes are written first in the URL
    // separately and neither should count as wanted or missing.
    wanted_ = scopes;
    if (again_) wanted_.insert(again_->scopes.begin(), again_->scopes.end());
    for (const auto& scope : provider_.always) wanted_.erase(scope);
    for (const auto& scope : identityScopes()) wanted_.erase(scope);
    const auto* byToken = idTokenIdentity(provider_);
    // A nonce exists only for ID-token providers when the caller asks for one. account later
    // refuses an ID-token answer when no nonce was made.
    if (byToken && nonce) nonce_ = Randomness::text();

    std::vector<std::pair<std::string, std::string>> items{
        {"client_id", provider_.clientID}, {"redirect_uri", provider_.redirect}, {"response_type", "code"}};
    // The scope item is left out when there is nothing to ask for. Otherwise the always-scopes
    // come first, then the wanted ones in set order, joined by the provider's separator. For
    // example, always {"openid"} and wanted {"a","b"} with " " give "openid a b".
    if (!provider_.always.empty() || !wanted_.empty()) {
        std::string joined;
        for (const auto& scope : provider_.always) joined += (joined.empty() ? "" : provider_.scopeSeparator) + scope;
        for (const auto& scope : wanted_) joined += (joined.empty() ? "" : provider_.scopeSeparator) + scope;
        items.emplace_back(provider_.scopeName, joined);
    }
    items.emplace_back("state", state_);
    items.emplace_back("code_challenge", pkce_.challenge);
    items.emplace_back("code_challenge_method", "S256");
    if (nonce_) items.emplace_back("nonce", *nonce_);
    if (provider_.resource) items.emplace_back("resource", *provider_.resource);
    // Pre-fills the earlier account's email as a login hint, only for ID-token providers and only
    // when that email is non-empty.
    if (byToken && again_ && !again_->email.empty()) items.emplace_back("login_hint", again_->email);
    for (const auto& [name, value] : provider_.extras) items.emplace_back(name, value);

    // An authorize address that does not parse is used as given, with none of the items above.
    auto parts = URLParts::parse(provider_.authorize);
    if (parts) {
        parts->query = URLText::query(items);
        url_ = parts->text();
    } else {
        url_ = provider_.authorize;
    }
}

std::string SignIn::comesBack() const { return provider_.caughtURL.value_or(provider_.redirect); }

// Exactly one state item is required; none, or a repeated one, answers false. Because count is 1,
// state is set before it is dereferenced.
bool SignIn::expects(const std::string& query) const {
    auto items = URLText::items(query);
    if (!items) return false;  // a stray "%" or a character no query holds
    std::optional<std::string> state;
    int count = 0;
    for (const auto& [name, value] : *items) {
        if (name != "state") continue;
        ++count;
        state = value.value_or("");
    }
    return count == 1 && Randomness::same(*state, state_);
}

std::string SignIn::code(const std::string& url) const {
    auto back = URLParts::parse(url);
    auto expected = URLParts::parse(comesBack());
    // Refuses a return URL that differs from comesBack in scheme or host (compared without case)
    // or in exact path.
    if (!back || !expected) throw SignInError(SignInError::notOurs);
    if (lowered(back->scheme) != lowered(expected->scheme) || loweredOr(back->host) != loweredOr(expected->host) ||
        back->path != expected->path) {
        throw SignInError(SignInError::notOurs);
    }
    // Credentials, any explicit port, or a non-empty fragment make the URL notOurs outright.
    if (back->user || back->password || back->port || (back->fragment && !back->fragment->empty())) {
        throw SignInError(SignInError::notOurs);
    }
    auto items = URLText::items(back->query.value_or(""));
    if (!items) throw SignInError(SignInError::notOurs);
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : *items) {
        // A repeated name, such as two code items, makes the whole URL notOurs instead of picking
        // one of them.
        if (!values.emplace(name, value.value_or("")).second) throw SignInError(SignInError::notOurs);
    }
    auto state = values.find("state");
    // The state is checked before any error item, so a return that does not carry this sign-in's
    // state is notOurs, never declined or blocked.
    if (state == values.end() || !Randomness::same(state->second, state_)) throw SignInError(SignInError::notOurs);
    auto iss = values.find("iss");
    // When the provider names one issuer, iss must be present and equal to it.
    if (provider_.issuer && (iss == values.end() || iss->second != *provider_.issuer)) {
        throw SignInError(SignInError::notOurs);
    }
    // For ID-token providers, a present iss must be one of the listed issuers. If any listed
    // issuer contains "{", any iss passes here.
    if (const auto* byToken = idTokenIdentity(provider_); byToken && iss != values.end()) {
        bool template_ = std::any_of(byToken->issuers.begin(), byToken->issuers.end(),
                                     [](const std::string& issuer) { return issuer.find('{') != std::string::npos; });
        bool known = std::find(byToken->issuers.begin(), byToken->issuers.end(), iss->second) != byToken->issuers.end();
        if (!template_ && !known) throw SignInError(SignInError::notOurs);
    }
    // access_denied maps to declined, the two policy errors map to blocked, and any other error
    // maps to failed.
    if (auto error = values.find("error"); error != values.end()) {
        if (error->second == "access_denied") throw SignInError(SignInError::declined);
        if (error->second == "admin_policy_enforced" || error->second == "org_internal") {
            throw SignInError(SignInError::blocked);
        }
        throw SignInError(SignInError::failed);
    }
    auto code = values.find("code");
    // The code must be 1 to longestCode (4096) bytes.
    if (code == values.end() || code->second.empty() || code->second.size() > longestCode) {
        throw SignInError(SignInError::notOurs);
    }
    return code->second;
}

std::pair<TokenAnswer, std::optional<platform::Date>> SignIn::exchange(const std::string& url,
                                                                       const ConnectionNet& net,
                                                                       std::stop_token stop) {
    // The URL is checked before used_ is set, so a wrong URL leaves the sign-in usable. The flag
    // is set before the network call, so even a failed exchange cannot be repeated with this
    // object.
    auto code = this->code(url);
    {
        std::lock_guard guard(lock_);
        if (used_) throw SignInError(SignInError::used);
        used_ = true;
    }
    Form::Fields fields{{"grant_type", "authorization_code"},
                        {"code", code},
                        {"client_id", provider_.clientID},
                        {"redirect_uri", provider_.redirect},
                        {"code_verifier", pkce_.verifier.value}};
    if (provider_.resource) fields.emplace_back("resource", *provider_.resource);
    try {
        // One try of at most 20 seconds, read up to answerCap bytes, to the provider's hosts only.
        // The answer's date is passed on so the ID token can be checked against the service's
        // clock.
        auto answer = net.once(Form::request(provider_.token, fields), provider_.hosts,
                               Patience(std::chrono::seconds(20)), answerCap, {}, stop);
        return {TokenAnswer::read(answer, provider_), answer.date()};
    } catch (const TokenAnswer::Problem&) {
        rethrowMapped();
    } catch (const NetError&) {
        rethrowMapped();
    }
}

SignedIn SignIn::account(const TokenAnswer& answer, platform::Date at, TokenKeeper& keeper, const Patience& patience,
                         std::stop_token stop) {
    // Without a refresh token there is nothing to keep, so the sign-in fails.
    if (!answer.refresh) throw SignInError(SignInError::failed);
    OAuthProvider::Who who;
    // Look-up providers ask the service with the new access token. ID-token providers instead
    // check the returned ID token against the client id, the issuers, this sign-in's nonce and the
    // time at.
    if (const auto* look = std::get_if<OAuthProvider::LookUp>(&provider_.identity)) {
        try {
            who = look->look(answer.access, keeper.net(), patience, stop);
        } catch (const TokenAnswer::Problem&) {
            rethrowMapped();
        } catch (const NetError&) {
            rethrowMapped();
        }
    } else {
        const auto& issuers = std::get<OAuthProvider::IdToken>(provider_.identity).issuers;
        // Without a nonce the ID token cannot be tied to this sign-in, so it is refused.
        if (!nonce_ || !answer.idToken) throw SignInError(SignInError::notOurs);
        auto token = IDToken::read(*answer.idToken);
        if (!token || !token->isFor(provider_.clientID, issuers, *nonce_, at)) throw SignInError(SignInError::notOurs);
        who = {token->subject, token->email, ""};
    }
    if (!visibleSubject(who.subject)) throw SignInError(SignInError::failed);
    // Email and place are cut to one line of at most 254 and 80 characters; an ID-token sign-in's
    // place is always empty.
    std::string email = MailText::oneLine(who.email, 254);
    std::string place = MailText::oneLine(who.place, 80);
    // A re-sign-in must come back as the same subject; otherwise other reports the email that did
    // sign in.
    if (again_ && again_->subject != who.subject) throw SignInError::other(email);

    // The answer's scopes are used only when the provider reports them and the answer carries
    // them. Otherwise everything wanted is taken as granted, and missing comes out empty.
    std::set<std::string> granted = provider_.tellsScopes && answer.scopes ? *answer.scopes : wanted_;
    std::set<std::string> missing;
    std::set_difference(wanted_.begin(), wanted_.end(), granted.begin(), granted.end(),
                        std::inserter(missing, missing.end()));
    bool needsMet = std::all_of(needs_.begin(), needs_.end(), [&](const std::string& s) { return granted.contains(s); });
    // Example: wanted {a,b}, needs {}, granted {} gives missing {a,b}, equal to wanted, so
    // nothingAllowed. The only escape is a non-empty needs set that is fully granted.
    if (!wanted_.empty() && missing == wanted_ && !(!needs_.empty() && needsMet)) {
        throw SignInError(SignInError::nothingAllowed);
    }
    // An empty needs set is always met. Wanted {a,b}, needs {a}, granted {b} gives missing {a} and
    // ends here as notTicked.
    if (!needsMet) throw SignInError(SignInError::notTicked);
    // The keeper receives the refresh token, the checked subject, the trimmed email and place, and
    // the granted scopes, not the wanted ones.
    auto stored = keeper.keep(answer, *answer.refresh, who.subject, email, granted, place, own_);
    return SignedIn{std::move(stored), std::move(missing)};
}

SignedIn SignIn::finish(const std::string& url, TokenKeeper& keeper, std::stop_token stop) {
    // One 20-second patience covers the identity look-up; the exchange sets its own.
    Patience patience(std::chrono::seconds(20));
    auto [grant, at] = exchange(url, keeper.net(), stop);
    // The token answer's date is preferred as the moment the ID token is checked at; the keeper's
    // clock is the fallback.
    platform::Date date = at ? *at : keeper.now();
    try {
        return account(grant, date, keeper, patience, stop);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        // The fresh grant is ended only when the book can be read and holds no account at all.
        bool noAccount = false;
        try {
            auto accounts = keeper.book().accounts();
            noAccount = accounts.empty();
        } catch (const VaultError&) {
            noAccount = false;  // an unreadable book: the grant may belong to a kept account
        }
        // Ends the refresh token when there is one, else the access token; the result is
        // discarded.
        if (noAccount) (void)keeper.end(grant.refresh ? *grant.refresh : grant.access, own_, stop);
        // A SignInError keeps its case and a locked vault becomes locked; anything else, other
        // vault errors included, becomes failed.
        if (const auto* signIn = dynamic_cast<const SignInError*>(&error)) throw *signIn;
        if (const auto* vault = dynamic_cast<const VaultError*>(&error); vault && vault->value == VaultError::locked) {
            throw SignInError(SignInError::locked);
        }
        throw SignInError(SignInError::failed);
    }
}

std::string SignIn::idToken(const std::string& url, const ConnectionNet& net, std::stop_token stop) {
    // Runs only the exchange: the ID token is neither checked nor kept, and the date is unused.
    auto [grant, at] = exchange(url, net, stop);
    (void)at;
    // A missing or empty ID token is a failure.
    if (!grant.idToken || grant.idToken->value.empty()) throw SignInError(SignInError::failed);
    return grant.idToken->value;
}

// A provider that fails isSetUp gives null. The provider's extras are replaced by the
// account-picker prompt, and no scopes, needs, earlier account, nonce or own client are passed.
std::unique_ptr<SignIn> SignIn::google(const std::string& clientID) {
    auto provider = OAuthProvider::google(clientID, false);
    if (!provider.isSetUp()) return nullptr;
    provider.extras = {{"prompt", "select_account"}};
    return std::make_unique<SignIn>(std::move(provider), std::set<std::string>{}, std::set<std::string>{},
                                    std::nullopt, false, std::nullopt);
}

}  // namespace velmoran
