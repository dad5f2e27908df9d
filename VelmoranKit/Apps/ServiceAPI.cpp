/*
 * Builds request URLs and sends bearer-authorised requests to a REST service for an account.
 * `send` gets a token from the keeper and overwrites the Authorization and fixed headers. It sends
 * writes with `once` and reads with `read`, lets the optional `reads` hook inspect the answer, and
 * then maps the status to a result or an error. A 401, or a sign-in-again from the hook, gets one
 * more pass carrying the token just refused; a second refusal is reported to the keeper. Writes
 * turn outcomes where the server may have acted into MCPProblem unsure.
 */
#include "VelmoranKit/Apps/ServiceAPI.hpp"

#include <cctype>

#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/URLText.hpp"

namespace velmoran {

namespace {


// Bytes a URL text may not hold as written.
bool isURLText(const std::string& text) {
    // Rejects controls, space, DEL and non-ASCII bytes, and the listed delimiters.
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F) return false;
        switch (c) {
            case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
                return false;
            default:
                break;
        }
    }
    return true;
}

// Lowercases byte by byte in the C locale sense, for comparing header names without regard to
// case.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Rethrows only to inspect the error. Anything that is not a std::exception propagates out of this
// function.
bool isSignInAgain(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionError& failure) {
        return failure.value == ConnectionError::signInAgain;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Splits off the fragment, then the query. Non-empty items replace the whole existing query, while
// the fragment is kept.
std::optional<std::string> ServiceAPI::address(const std::string& base, const Items& items) {
    if (!isURLText(base)) return std::nullopt;
    auto parts = platform::parseUrl(base);
    if (!parts || parts->scheme.empty()) return std::nullopt;
    auto hash = base.find('#');
    std::string fragment = hash == std::string::npos ? "" : base.substr(hash);
    std::string head = base.substr(0, hash);
    auto mark = head.find('?');
    std::string query = mark == std::string::npos ? "" : head.substr(mark + 1);
    // A bare '?' with an empty query is kept in the result.
    bool hasQuery = mark != std::string::npos;
    head = head.substr(0, mark);
    if (!items.empty()) {
        query.clear();
        for (const auto& [name, value] : items) {
            if (!query.empty()) query += '&';
            query += URLText::encoded(name) + "=" + URLText::encoded(value);
        }
        hasQuery = true;
    }
    std::string plusless;
    // Each literal '+' becomes %2B so the server cannot read it as a space: "x=1+2" is sent as
    // "x=1%2B2".
    for (char c : query) plusless += c == '+' ? std::string("%2B") : std::string(1, c);
    return head + (hasQuery ? "?" + plusless : "") + fragment;
}

JSON ServiceAPI::get(const std::string& base, const Items& items, const Account& account,
                     const std::optional<std::string>& scope, const Patience& patience,
                     const std::map<std::string, std::string>& extra, std::stop_token stop) const {
    auto url = address(base, items);
    if (!url) throw ConnectionError(ConnectionError::broken);
    platform::Http::Request request;
    request.url = *url;
    request.timeout = std::chrono::seconds(60);
    for (const auto& [name, value] : extra) request.headers.emplace_back(name, value);
    // `writes` is false here, so the request goes through the network's `read` path and failures
    // count as reads.
    auto data = send(request, account, scope, patience, false, stop);
    auto json = JSON::read(data);
    if (!json) throw ConnectionError(ConnectionError::broken);
    return *json;
}

std::string ServiceAPI::send(const platform::Http::Request& request, const Account& account,
                             const std::optional<std::string>& scope, const Patience& patience, bool writes,
                             std::stop_token stop, std::size_t cap) const {
    // `first` allows exactly one retry per call, shared between a 401 and the hook's
    // sign-in-again.
    bool first = true;
    std::optional<Secret> refusedToken;
    for (;;) {
        // On the retry, the token refused on the first pass is handed back to the keeper.
        auto token = keeper->token(account, scope, patience, refusedToken, stop);
        auto signed_ = request;
        // Removes any header of the same name whatever its case. This lets the bearer token and
        // the fixed headers replace any that the caller set.
        auto set = [&signed_](const std::string& name, const std::string& value) {
            auto lower = lowered(name);
            std::erase_if(signed_.headers, [&lower](const auto& header) { return lowered(header.first) == lower; });
            signed_.headers.emplace_back(name, value);
        };
        set("Authorization", "Bearer " + token.value);
        for (const auto& [name, value] : headers) set(name, value);
        ConnectionNet::Answer answer;
        try {
            const auto& net = keeper->net();
            answer = writes ? net.once(signed_, keeper->provider().hosts, patience, cap, {}, stop)
                            : net.read(signed_, keeper->provider().hosts, patience, cap, {}, stop);
        } catch (const NetError& error) {
            // `failed` throws on every path, so an answer left unset is never read.
            ServiceAPI::failed(error, writes);
        }
        // The hook sees the answer before its status is looked at. An error it returns is
        // rethrown, except that the first sign-in-again is retried.
        if (reads) {
            if (auto error = reads(answer)) {
                bool again = isSignInAgain(error);
                if (again && first) {
                    first = false;
                    refusedToken = token;
                    continue;
                }
                if (again) keeper->refused(token, account);
                std::rethrow_exception(error);
            }
        }
        int status = answer.status;
        // Any 2xx tells the keeper the account is still connected and returns the body.
        if (status >= 200 && status <= 299) {
            keeper->stillConnected(account);
            return std::move(answer.body);
        }
        if (status == 401) {
            if (first) {
                first = false;
                refusedToken = token;
                continue;
            }
            keeper->refused(token, account);
            throw ConnectionError(ConnectionError::signInAgain);
        }
        // A 403 is busy when x-ratelimit-remaining is "0", or when the first rateLimitWindow bytes
        // of the body mention "rate limit" in any case. Any other 403 is refused.
        if (status == 403) {
            auto remaining = answer.header("x-ratelimit-remaining");
            auto head = lowered(std::string_view(answer.body).substr(0, rateLimitWindow));
            if ((remaining && *remaining == "0") || head.find("rate limit") != std::string::npos) {
                throw ConnectionError(ConnectionError::busy);
            }
            throw ConnectionError(ConnectionError::refused);
        }
        if (status == 404 || status == 410) throw MCPProblem(MCPProblem::gone);
        if (status == 429) throw ConnectionError(ConnectionError::busy);
        // A server error on a write may have taken effect, so it is unsure; on a read it is
        // unreachable.
        if (status >= 500) {
            if (writes) throw MCPProblem(MCPProblem::unsure);
            throw ConnectionError(ConnectionError::unreachable);
        }
        // Remaining 4xx codes are invalid; 1xx and 3xx codes fall through to broken.
        if (status >= 400) throw MCPProblem(MCPProblem::invalid);
        throw ConnectionError(ConnectionError::broken);
    }
}

JSON ServiceAPI::write(const std::string& method, const std::string& url, const std::optional<JSON>& body,
                       const Account& account, const std::optional<std::string>& scope, const Patience& patience,
                       std::stop_token stop) const {
    // With no items, `address` keeps the URL's own query and only encodes its '+' signs.
    auto target = address(url, {});
    if (!target) throw ConnectionError(ConnectionError::broken);
    platform::Http::Request request;
    request.url = *target;
    request.method = method;
    request.timeout = std::chrono::seconds(60);
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        // A value that cannot be written leaves the request without a body.
        if (auto text = body->write()) request.body = std::move(*text);
    }
    auto data = send(request, account, scope, patience, true, stop);
    // An empty or non-JSON body reads as JSON null.
    return JSON::read(data).value_or(JSON::null());
}

// For reads, offline and timeouts become unreachable. For writes, timeouts, lost connections,
// oversized answers, redirects and broken responses become unsure, while offline stays
// unreachable. notAllowed is broken in both cases, and the last throw covers any value outside the
// cases.
void ServiceAPI::failed(const NetError& error, bool writes) {
    switch (error.value) {
        case NetError::offline: throw ConnectionError(ConnectionError::unreachable);
        case NetError::timedOut:
        case NetError::lost:
            if (writes) throw MCPProblem(MCPProblem::unsure);
            throw ConnectionError(ConnectionError::unreachable);
        case NetError::notAllowed: throw ConnectionError(ConnectionError::broken);
        case NetError::tooBig:
        case NetError::redirected:
        case NetError::broken:
            if (writes) throw MCPProblem(MCPProblem::unsure);
            throw ConnectionError(ConnectionError::broken);
    }
    throw ConnectionError(ConnectionError::broken);
}

}  // namespace velmoran
