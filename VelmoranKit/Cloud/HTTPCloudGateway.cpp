/*
 * Talks to the product cloud over HTTPS through an HTTP session. Each request goes through
 * `prepare`, which checks the origin, fetches a bearer token and builds the URL and headers.
 * Whole-document calls (`credits`, `tools`, `call` and `models`) go through `document`, which caps
 * the body size, maps non-2xx statuses with `failure`, and leaves decoding to `decoded`.
 * `complete` instead streams newline-delimited JSON through `LineSplitter` into `NDJSONAnswer`,
 * passing partial text to the caller as it arrives. Transport errors become "offline" or "cut off"
 * failures unless the stop token was cancelled.
 */
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"

#include <map>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Cloud/NDJSONAnswer.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace Http = platform::Http;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// A tool name goes into the request's path: lower-case letters, digits and
// "_" only, to the very end (no line break slips past the end anchor).
const Find::Pattern toolName{R"(^[a-z0-9_]{1,40}\z)", true};


// The error body: {"error": {"code": text, "details": {key: plain value}}}.
struct ErrorBody {
    std::string code;
    std::map<std::string, CloudValue> details;
};

// Gives none for a body that is not a JSON object, lacks "error", or fails decoding. A null
// "details" is treated as absent.
std::optional<ErrorBody> errorBody(std::string_view body) {
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    try {
        const auto found = j.find("error");
        if (found == j.end()) return std::nullopt;
        const auto& inner = CloudJson::object(*found);
        ErrorBody out;
        out.code = CloudJson::text(inner, "code");
        if (const auto details = inner.find("details"); details != inner.end() && !details->is_null()) {
            out.details = CloudJson::values(*details);
        }
        return out;
    } catch (const CloudDecodingError&) {
        return std::nullopt;
    }
}

// Every parse or decode error becomes `CloudFailure::failed("unreadable")`, so callers see only
// cloud failures.
template <class T>
T decoded(const std::string& body) {
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) throw CloudFailure::failed("unreadable");
    try {
        return j.get<T>();
    } catch (const CloudDecodingError&) {
        throw CloudFailure::failed("unreadable");
    } catch (const json::exception&) {
        throw CloudFailure::failed("unreadable");
    }
}

// Splits a body into lines at LF, CR or CR LF as it arrives.
class LineSplitter {
public:
    // Carries an unfinished line and a trailing CR across chunks. For example, feeding "a\r" then
    // "\nb" emits "a" once, skips the LF that opens the second chunk, and holds "b" until `end`.
    // Empty lines between breaks are emitted as empty texts.
    template <class Fn>
    void feed(std::string_view chunk, Fn&& line) {
        std::size_t at = 0;
        if (skipFeed_ && !chunk.empty()) {
            if (chunk.front() == '\n') at = 1;
            skipFeed_ = false;
        }
        while (at < chunk.size()) {
            const auto end = chunk.find_first_of("\r\n", at);
            if (end == std::string_view::npos) {
                pending_.append(chunk.substr(at));
                return;
            }
            pending_.append(chunk.substr(at, end - at));
            std::string whole = std::move(pending_);
            pending_.clear();
            at = end + 1;
            // A CR as the last byte cannot yet tell whether an LF follows, so the next chunk's
            // first byte is checked instead.
            if (chunk[end] == '\r') {
                if (at < chunk.size()) {
                    if (chunk[at] == '\n') ++at;
                } else {
                    skipFeed_ = true;
                }
            }
            line(whole);
        }
    }
    template <class Fn>
    void end(Fn&& line) {
        // Emits a final line that had no line break after it.
        if (!pending_.empty()) line(std::exchange(pending_, {}));
    }

private:
    std::string pending_;
    bool skipFeed_ = false;
};

}  // namespace

HTTPCloudGateway::HTTPCloudGateway(const APIClient& api)
    : origin_(api.base),
      bearer_([tokens = api.tokens](std::stop_token stop) -> std::optional<std::string> {
          // Without a token source, requests fail as signed out in `prepare`.
          if (!tokens) return std::nullopt;
          // Nobody signed in, or no token to be had: the same to the gateway.
          return platform::catching([&] { return tokens->token(stop); }, [](const std::exception&) {});
      }),
      session_(api.session ? api.session : Http::Session::shared()) {}

HTTPCloudGateway HTTPCloudGateway::withPasses(std::string origin, std::shared_ptr<const SecretStore> passes) {
    return HTTPCloudGateway(std::move(origin), [passes = std::move(passes)](std::stop_token) -> std::optional<std::string> {
        if (!passes) return std::nullopt;
        auto stored = VoicePass::read(*passes);
        // A stored pass is used only while its expiry is strictly later than now.
        if (!stored || !(stored->expiresAt > platform::Date::now())) return std::nullopt;
        return stored->pass;
    });
}

bool HTTPCloudGateway::isSecureOrigin(std::string_view origin) { return APIClient::isSecureBase(origin); }

CloudFailure HTTPCloudGateway::failure(int status, std::string_view body) {
    const auto error = errorBody(body);
    std::optional<std::string> reason;
    std::optional<std::string> resetsAt;
    if (error) {
        if (const auto found = error->details.find("reason"); found != error->details.end()) {
            if (const auto* text = std::get_if<std::string>(&found->second)) reason = *text;
        }
        if (const auto found = error->details.find("resetsAt"); found != error->details.end()) {
            if (const auto* text = std::get_if<std::string>(&found->second)) resetsAt = *text;
        }
    }
    // The status decides the kind, and the body only adds details. For example, 403 is a refusal
    // only when details.reason is "refused", and otherwise it means signed out. A 500 with no
    // readable body gives "http 500".
    switch (status) {
        case 401: return CloudFailure::signedOut();
        case 402: return CloudFailure::noCredits(resetsAt);
        case 403: return reason == "refused" ? CloudFailure::refused() : CloudFailure::signedOut();
        case 404: return CloudFailure::notFound();
        case 429: return CloudFailure::rateLimited();
        case 503: return CloudFailure::unavailable(reason.value_or("unavailable"));
        default:
            if (reason) return CloudFailure::failed(*reason);
            if (error) return CloudFailure::failed(error->code);
            return CloudFailure::failed("http " + std::to_string(status));
    }
}

Http::Request HTTPCloudGateway::prepare(std::string_view method, std::string_view path,
                                        std::optional<std::string> body, std::chrono::milliseconds timeLimit,
                                        std::stop_token stop) const {
    // The origin check comes before asking for a token, so an insecure origin never receives one.
    if (!isSecureOrigin(origin_)) throw CloudFailure::failed("insecure");
    auto token = bearer(stop);
    // Cancellation during the token fetch wins over reporting signed out.
    platform::checkCancelled(stop);
    if (!token) throw CloudFailure::signedOut();
    Http::Request request;
    std::string base = origin_;
    while (!base.empty() && base.back() == '/') base.pop_back();
    request.url = base + "/" + std::string(path);
    request.method = std::string(method);
    request.headers = {{"Authorization", "Bearer " + *token}, {"Accept", "application/json"}};
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    request.timeout = timeLimit;
    return request;
}

std::string HTTPCloudGateway::document(std::string_view method, std::string_view path,
                                       std::optional<std::string> body, std::chrono::milliseconds timeLimit,
                                       std::stop_token stop) const {
    const auto request = prepare(method, path, std::move(body), timeLimit, stop);
    int status = 0;
    std::string received;
    bool over = false;
    Http::Handlers handlers;
    handlers.response = [&](const Http::Response& response) {
        status = response.status;
        return true;
    };
    handlers.data = [&](std::string_view chunk) {
        // A chunk that would push the body past `documentCap` is refused, and `over` records that
        // the cap stopped the transfer.
        if (received.size() + chunk.size() > documentCap) {
            over = true;
            return false;
        }
        received.append(chunk);
        return true;
    };
    try {
        session_->send(request, handlers, stop);
    } catch (const Http::Error&) {
        // After a transport error, a cancelled stop token is reported as cancellation first. An
        // error without the cap counts as offline, and an oversized success body as unreadable. An
        // oversized error body is mapped from its status and the part kept.
        platform::checkCancelled(stop);
        if (!over) throw CloudFailure::failed("offline");
        if (status >= 200 && status <= 299) throw CloudFailure::failed("unreadable");
        throw failure(status, received);
    }
    if (status < 200 || status > 299) throw failure(status, received);
    return received;
}

CloudCredits HTTPCloudGateway::credits(std::stop_token stop) const {
    return decoded<CloudCredits>(document("GET", "v1/credits", std::nullopt, 10s, stop));
}

std::vector<CloudToolInfo> HTTPCloudGateway::tools(std::stop_token stop) const {
    const auto body = document("GET", "v1/tools", std::nullopt, 10s, stop);
    const json j = json::parse(body, nullptr, false);
    // The answer must be an object with a "tools" array. One undecodable entry fails the whole
    // list.
    if (j.is_discarded() || !j.is_object()) throw CloudFailure::failed("unreadable");
    const auto list = j.find("tools");
    if (list == j.end() || !list->is_array()) throw CloudFailure::failed("unreadable");
    std::vector<CloudToolInfo> out;
    try {
        for (const auto& entry : *list) out.push_back(entry.get<CloudToolInfo>());
    } catch (const CloudDecodingError&) {
        throw CloudFailure::failed("unreadable");
    }
    return out;
}

CloudAnswer HTTPCloudGateway::call(const std::string& tool, const CloudInput& input, std::stop_token stop) const {
    // The name goes into the path, so any name outside the pattern is reported as not found
    // without a request.
    if (!Find::has(toolName, tool)) throw CloudFailure::notFound();
    json body = json::object();
    // Input pairs become a JSON object, and a repeated key keeps its last value.
    for (const auto& [key, value] : input) body[key] = value;
    return decoded<CloudAnswer>(document("POST", "v1/tools/" + tool, CloudJson::dump(body), 20s, stop));
}

CloudModels HTTPCloudGateway::models(std::stop_token stop) const {
    return decoded<CloudModels>(document("GET", "v1/ai/models", std::nullopt, 10s, stop));
}

std::pair<std::string, CloudDone> HTTPCloudGateway::complete(const CloudWriting& writing, const Partial& partial,
                                                             std::stop_token stop) const {
    // Streams for up to 50 seconds, against 10 for the plain reads and 20 for tool calls.
    const auto request = prepare("POST", "v1/ai/complete", CloudJson::dump(json(writing)), 50s, stop);
    int status = 0;
    bool responded = false;
    bool over = false;
    std::size_t total = 0;
    std::string kept;
    NDJSONAnswer answer;
    LineSplitter lines;
    const auto take = [&](const std::string& line) {
        // Only lines from which `answer.read` yields text reach `partial`.
        if (const auto* text = answer.read(line); text && partial) partial(*text);
    };
    Http::Handlers handlers;
    handlers.response = [&](const Http::Response& response) {
        status = response.status;
        responded = true;
        return true;
    };
    handlers.data = [&](std::string_view chunk) {
        // A non-200 body is never parsed as a stream. Only its first `errorKept` bytes are kept,
        // and reading continues to the end.
        if (status != 200) {
            // A failed answer's body is read to its end, its head kept.
            if (kept.size() < errorKept) kept.append(chunk.substr(0, errorKept - kept.size()));
            return true;
        }
        total += chunk.size();
        // The stream cap counts every byte of a 200 body, and crossing it stops the transfer.
        if (total > streamCap) {
            over = true;
            return false;
        }
        lines.feed(chunk, take);
        return true;
    };
    try {
        session_->send(request, handlers, stop);
    } catch (const Http::Error&) {
        platform::checkCancelled(stop);
        if (!responded) throw CloudFailure::failed("offline");
        // Once a status arrived, a transport error means the answer was cut off rather than
        // offline.
        throw CloudFailure::failed("cut off");
    }
    if (status != 200) throw failure(status, kept);
    // The final unterminated line is read only after a 200 answer completes, before `finished`
    // gives the text and done record.
    lines.end(take);
    return answer.finished();
}

}  // namespace velmoran
