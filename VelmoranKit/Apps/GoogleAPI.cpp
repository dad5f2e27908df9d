/*
 * Wraps the common ServiceAPI for Google and decides what a failed Google answer means. The
 * constructor hands `reads` to the ServiceAPI, so every failed answer passes through it before the
 * common status mapping. `get` builds the URL, sends it as a retryable read through `send` and
 * parses the body as JSON. A 403 is classified by the lower-cased words of its body, checked in a
 * fixed order: quota, then scope, then a disabled service, then a "forbidden" reason.
 */
#include "VelmoranKit/Apps/GoogleAPI.hpp"

#include <array>
#include <chrono>
#include <string_view>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/JSON.hpp"

namespace velmoran {

namespace {

// The words of a 403, from Google's documented error reasons (the classic
// "errors[].reason", the newer "status" and "details[].reason") and the
// messages that come with them; matched without case.
constexpr std::array<std::string_view, 5> quotaWords{"ratelimitexceeded", "quotaexceeded", "dailylimitexceeded",
                                                     "rate_limit_exceeded", "resource_exhausted"};
constexpr std::array<std::string_view, 3> scopeWords{"insufficientpermissions", "access_token_scope_insufficient",
                                                     "insufficient authentication scopes"};
constexpr std::array<std::string_view, 4> disabledWords{"accessnotconfigured", "service_disabled",
                                                        "has not been used in project", "it is disabled"};

// A plain substring search, so the text must already be lower-cased; every word in the three lists
// is lower-case.
template <std::size_t N>
bool holdsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (const std::string_view word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}


// What `said` pulls out of a 403 body for `reads`; `forbidden` is set by an entry whose reason is
// exactly "forbidden", compared before lower-casing.
struct Said {
    std::string words;  // lower-cased
    bool forbidden = false;
};

// What a 403 body says: the error's reasons, status and messages when it is
// Google's error object, else the head of the body as it stands.
Said said(std::string_view body) {
    Said out;
    const auto json = JSON::read(body);
    const auto error = json ? (*json)["error"] : std::nullopt;
    // When the body is not JSON or has no "error" object, only its first rateLimitWindow
    // characters are lower-cased and searched; substr clamps a shorter body.
    if (!error || !error->asObject()) {
        out.words = platform::lowercased(body.substr(0, ServiceAPI::rateLimitWindow));
        return out;
    }
    // Each value is lower-cased and followed by a newline, and no listed word holds a newline, so
    // a match can never straddle two values.
    const auto add = [&out](const std::optional<JSON>& value) {
        if (!value) return;
        if (const auto text = value->text()) out.words += platform::lowercased(*text) + "\n";
    };
    add((*error)["status"]);
    add((*error)["message"]);
    // Both the classic "errors" list and the newer "details" list are read; a member that is
    // absent or not a list is skipped.
    for (const char* list : {"errors", "details"}) {
        const auto entries = (*error)[list];
        if (!entries || !entries->asList()) continue;
        for (const auto& entry : *entries->asList()) {
            add(entry["reason"]);
            add(entry["message"]);
            if (entry["reason"] && entry["reason"]->text() == "forbidden") out.forbidden = true;
        }
    }
    return out;
}

}  // namespace

const char* GoogleAPI::Missing::what() const noexcept {
    return value == gone ? "the item is gone" : "the item is forbidden";
}

// The ServiceAPI gets the keeper, a default-built second member, and `reads` as its Google reader
// of failed answers.
GoogleAPI::GoogleAPI(std::shared_ptr<TokenKeeper> keeper) : api_{std::move(keeper), {}, &GoogleAPI::reads} {}

std::optional<std::string> GoogleAPI::address(const std::string& base, const ServiceAPI::Items& items) {
    return ServiceAPI::address(base, items);
}

// Percent-encoding leaves "." as it is, so it is replaced with "%2E" afterwards: ".." becomes
// "%2E%2E" and cannot climb the path.
std::string GoogleAPI::path(std::string_view segment) {
    if (!platform::isValidUtf8(segment)) return {};
    return platform::replacedAll(platform::percentEncoded(segment), ".", "%2E");
}

// The common layer takes the opposite flag, "sent once", and every answer is limited to answerCap.
std::string GoogleAPI::send(const platform::Http::Request& request, const Account& account,
                            const std::optional<std::string>& scope, const Patience& patience, bool twice,
                            std::stop_token stop) const {
    // Sent once, a request maps its failures as a write does: whatever may
    // have reached Google is `unsure`, never "nothing was changed".
    return api_.send(request, account, scope, patience, !twice, stop, answerCap);
}

// A base that is not a URL and an answer that is not JSON both fail as `broken`; each read waits
// up to 60 seconds.
JSON GoogleAPI::get(const std::string& base, const ServiceAPI::Items& items, const Account& account,
                    const std::optional<std::string>& scope, const Patience& patience, std::stop_token stop) const {
    const auto url = address(base, items);
    if (!url) throw ConnectionError(ConnectionError::broken);
    platform::Http::Request request;
    request.url = *url;
    request.timeout = std::chrono::seconds(60);
    const auto json = JSON::read(send(request, account, scope, patience, true, stop));
    if (!json) throw ConnectionError(ConnectionError::broken);
    return *json;
}

std::exception_ptr GoogleAPI::reads(const ConnectionNet::Answer& answer) {
    const int status = answer.status;
    // 404 and 410 are about the item, not the connection, so the caller can treat the item as
    // gone.
    if (status == 404 || status == 410) return std::make_exception_ptr(Missing(Missing::gone));
    // Order matters here: a quota word wins over a "forbidden" reason, so a rate-limited 403 is
    // `busy`, not Missing; a 403 matching nothing is `refused`.
    if (status == 403) {
        const Said words = said(answer.body);
        if (holdsAny(words.words, quotaWords)) return std::make_exception_ptr(ConnectionError(ConnectionError::busy));
        if (holdsAny(words.words, scopeWords))
            return std::make_exception_ptr(ConnectionError(ConnectionError::permissionMissing));
        if (holdsAny(words.words, disabledWords))
            return std::make_exception_ptr(ConnectionError(ConnectionError::broken));
        if (words.forbidden) return std::make_exception_ptr(Missing(Missing::forbidden));
        return std::make_exception_ptr(ConnectionError(ConnectionError::refused));
    }
    // 401 (a fresh token first) and 429 are the common layer's.
    if (status >= 400 && status <= 499 && status != 401 && status != 429)
        return std::make_exception_ptr(ConnectionError(ConnectionError::declined));
    // Nothing here means the answer is left to the common mapping (401, 429, 5xx).
    return nullptr;
}

}  // namespace velmoran
