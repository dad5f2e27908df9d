/*
 * A client for the backend's JSON API. Every call goes through send, which checks that the base
 * address is a secure one, builds the address from the base and the given path, attaches a bearer
 * token, reads an answer of at most answerCap bytes and maps each failing status to an APIError
 * case, using the server's error body where it can be read. Callers build their paths with segment
 * for single path parts and encoded for query values; send then passes the whole path through
 * allowedOnly. The decoders here turn type and shape errors into APIDecodingError, so callers
 * catch one kind of error for a malformed answer.
 */
#include "VelmoranKit/Skills/APIClient.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran {

namespace Http = platform::Http;
using nlohmann::json;

namespace {

constexpr char hex[] = "0123456789ABCDEF";

// Writes the byte as "%" followed by two upper-case hex digits, as in "%2F".
void escape(std::string& out, unsigned char byte) {
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Keeps what a URL allows in this place (and escapes already made), and
// escapes every other byte.
std::string allowedOnly(std::string_view text, std::string_view alsoAllowed) {
    // A "%" followed by two hex digits is kept as an escape already made, while a lone "%" becomes
    // "%25": "a b%20c" gives "a%20b%20c". Bytes from 0x80 up are always escaped. The
    // sub-delimiters kept include "&" and "=", so a query's separators survive.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        const bool subDelim = std::string_view("!$&'()*+,;=:@").find(c) != std::string_view::npos;
        if (unreserved || subDelim || (byte < 0x80 && alsoAllowed.find(c) != std::string_view::npos)) {
            out += c;
        } else if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += c;
        } else {
            escape(out, byte);
        }
    }
    return out;
}

std::string lowered(std::string_view text) { return platform::lowercased(text); }

// A parsed answer; a text that is no JSON, or nests too deep to read
// safely, is none.
std::optional<json> parsed(std::string_view body) {
    // Uses the nesting check's default depth; parsing without exceptions returns a discarded value
    // on a syntax error.
    if (platform::nestsDeeperThan(body)) return std::nullopt;
    auto value = json::parse(body, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Deep nesting and invalid JSON give the same message here.
json answerOf(std::string_view body) {
    auto value = parsed(body);
    if (!value) throw APIDecodingError("the answer is not JSON");
    return std::move(*value);
}

// Null both when the value is not an object and when the key is absent.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Throws on an absent key, on null and on any value that is not a string.
std::string requiredText(const json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) throw APIDecodingError(std::string("no text under ") + key);
    return value->get<std::string>();
}

// An absent key and null both give none; any other value that is not a string throws.
std::optional<std::string> optionalText(const json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw APIDecodingError(std::string("no text under ") + key);
    return value->get<std::string>();
}

// Both errors a skill's decoding can raise become APIDecodingError, which SkillsPage and ErrorBody
// rely on when they catch that one type.
Skill skillFrom(const json& value) {
    try {
        return value.get<Skill>();
    } catch (const SkillDecodeError& error) {
        throw APIDecodingError(error.what());
    } catch (const json::exception& error) {
        throw APIDecodingError(error.what());
    }
}

// A cancellation reads "cancelled" and a timeout has a fixed text; every other error keeps its own
// description.
std::string describe(const Http::Error& error) {
    switch (error.code) {
        case Http::ErrorCode::cancelled: return "cancelled";
        case Http::ErrorCode::timedOut: return "The request timed out.";
        default: return error.what();
    }
}

}  // namespace

// ---- APIError

APIError::APIError(Case c) : case_(c) {
    // Indexed by the case's integer value, so this list must follow the order of Case's
    // enumerators.
    static constexpr const char* names[] = {"forbidden", "conflict", "http", "transport",
                                            "unauthorized", "notFound", "limitReached"};
    what_ = std::string("APIError.") + names[static_cast<int>(c)];
}

APIError APIError::forbidden(std::optional<std::string> reason) {
    APIError e(Case::forbidden);
    e.reason_ = std::move(reason);
    return e;
}

APIError APIError::conflict(Skill server) {
    APIError e(Case::conflict);
    e.skill_ = std::move(server);
    return e;
}

APIError APIError::http(int status, std::string message) {
    APIError e(Case::http);
    e.status_ = status;
    e.message_ = std::move(message);
    // For example "APIError.http 500".
    e.what_ += " " + std::to_string(status);
    return e;
}

APIError APIError::transport(std::string message) {
    APIError e(Case::transport);
    e.message_ = std::move(message);
    // For example "APIError.transport: The answer is too large.".
    e.what_ += ": " + e.message_;
    return e;
}

// ---- records

void to_json(json& j, const Me& me) {
    // The email is written only when it is set, and is never written as null.
    j = json{{"id", me.id}, {"createdAt", me.createdAt}};
    if (me.email) j["email"] = *me.email;
}

// id and createdAt must be text; email may be absent or null.
void from_json(const json& j, Me& me) {
    if (!j.is_object()) throw APIDecodingError("the account is not an object");
    me.id = requiredText(j, "id");
    me.email = optionalText(j, "email");
    me.createdAt = requiredText(j, "createdAt");
}

void to_json(json& j, const SkillsPage& page) {
    j = json{{"skills", page.skills}, {"serverTime", page.serverTime}};
}

void from_json(const json& j, SkillsPage& page) {
    const auto* skills = member(j, "skills");
    if (!skills || !skills->is_array()) throw APIDecodingError("no list of skills");
    // The list is cleared first, so decoding into a used page leaves none of its old skills.
    page.skills.clear();
    for (const auto& entry : *skills) {
        try {
            page.skills.push_back(skillFrom(entry));
        } catch (const APIDecodingError&) {
            // A bad entry is dropped; the others keep their order.
        }
    }
    // Read after the skills, so a missing serverTime fails the whole page even when every skill
    // decoded.
    page.serverTime = requiredText(j, "serverTime");
}

// Expects {"error": {"code", "message", "details": {"skill", "reason"}}}, where details and its
// members are optional. Any mismatch, including details that are not an object or a skill that
// does not decode, gives none, so send falls back to an empty message.
std::optional<APIClient::ErrorBody> APIClient::ErrorBody::read(std::string_view body) {
    const auto value = parsed(body);
    if (!value) return std::nullopt;
    const auto* error = member(*value, "error");
    if (!error || !error->is_object()) return std::nullopt;
    ErrorBody out;
    try {
        out.code = requiredText(*error, "code");
        out.message = requiredText(*error, "message");
        if (const auto* details = member(*error, "details"); details && !details->is_null()) {
            if (!details->is_object()) return std::nullopt;
            if (const auto* skill = member(*details, "skill"); skill && !skill->is_null()) {
                out.skill = skillFrom(*skill);
            }
            out.reason = optionalText(*details, "reason");
        }
    } catch (const APIDecodingError&) {
        return std::nullopt;
    }
    return out;
}

// ---- the call

APIClient::APIClient(std::string base, std::shared_ptr<TokenProvider> tokens,
                     std::shared_ptr<platform::Http::Session> session)
    : base(std::move(base)), tokens(std::move(tokens)), session(session ? std::move(session) : Http::Session::shared()) {}

// https passes for any host; plain http only for the three loopback host names. An address that
// does not parse, has no host, or carries a user or password is refused, as is any other scheme.
bool APIClient::isSecureBase(std::string_view base) {
    const auto parts = platform::parseUrl(base);
    if (!parts || parts->host.empty() || parts->user || parts->password) return false;
    const auto scheme = lowered(parts->scheme);
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const auto host = lowered(parts->host);
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

// Only ASCII letters, digits and "-" stay as they are; every other byte is escaped, ".", "_" and
// "/" included: "ab/c.d" becomes "ab%2Fc%2Ed".
std::string APIClient::segment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            out += c;
        } else {
            escape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// Invalid UTF-8 gives none, which keeps the scalar walk and the byte offset in step. Letters,
// marks and numbers of any script stay as raw UTF-8; each byte of any other scalar is escaped, so
// "a-b" becomes "a%2Db".
std::optional<std::string> APIClient::encoded(std::string_view text) {
    if (!platform::isValidUtf8(text)) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (const char32_t scalar : platform::toUtf32(text)) {
        const auto bytes = platform::fromScalar(scalar).size();
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(scalar));
        if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            out.append(text.substr(at, bytes));
        } else {
            for (std::size_t i = 0; i < bytes; ++i) escape(out, static_cast<unsigned char>(text[at + i]));
        }
        at += bytes;
    }
    return out;
}

std::string APIClient::send(std::string_view method, std::string_view path, const std::optional<std::string>& body,
                            std::stop_token stop) const {
    // Checked on every call before a token is asked for or anything is sent.
    if (!isSecureBase(base)) throw APIError::transport("The backend's address is not a secure one.");
    // The path is split at its first "?"; a second "?" ends the query, so "v1/gallery?q=x?y" sends
    // only "q=x".
    const auto question = path.find('?');
    const auto pathPart = path.substr(0, question);
    std::optional<std::string_view> query;
    if (question != std::string_view::npos) {
        auto rest = path.substr(question + 1);
        query = rest.substr(0, rest.find('?'));
    }

    Http::Request request;
    request.url = base;
    // The base's own query or fragment has no place before the path.
    if (const auto cut = request.url.find_first_of("?#"); cut != std::string::npos) request.url.resize(cut);
    const bool slashed = !request.url.empty() && request.url.back() == '/';
    const bool leading = !pathPart.empty() && pathPart.front() == '/';
    if (!slashed && !leading) request.url += '/';
    request.url += allowedOnly(slashed && leading ? pathPart.substr(1) : pathPart, "/");
    if (query) request.url += "?" + allowedOnly(*query, "/?");
    request.method = std::string(method);
    request.timeout = timeLimit;

    // Without a token provider the call fails as unauthorized before any network use; an error
    // from getting the token itself passes out unchanged.
    if (!tokens) throw APIError::unauthorized();
    const auto token = tokens->token(stop);
    request.headers.emplace_back("Authorization", "Bearer " + token);
    // Content-Type is only set when a body is sent.
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = *body;
    }

    std::string answer;
    bool tooLarge = false;
    Http::Handlers handlers;
    // Returning false asks the session to stop reading, so the kept answer never grows past
    // answerCap.
    handlers.data = [&](std::string_view chunk) {
        if (answer.size() + chunk.size() > answerCap) {
            tooLarge = true;
            return false;
        }
        answer.append(chunk);
        return true;
    };
    int status = 0;
    try {
        // Only the session's own errors become transport errors, a cancellation among them with
        // the message "cancelled"; other exceptions pass out unchanged.
        status = session->send(request, handlers, stop).status;
    } catch (const Http::Error& error) {
        if (tooLarge) throw APIError::transport("The answer is too large.");
        throw APIError::transport(describe(error));
    }
    // Any 2xx status returns the raw body, which may be empty.
    if (status >= 200 && status <= 299) return answer;

    // The error body is read for every failing status; when it does not read, the message is
    // empty.
    const auto error = ErrorBody::read(answer);
    const std::string message = error ? error->message : "";
    switch (status) {
        case 404: throw APIError::notFound();
        case 403: throw APIError::forbidden(error ? error->reason : std::nullopt);
        case 401: throw APIError::unauthorized();
        case 422: throw APIError::limitReached();
        // A 409 is a conflict only when the error body carries the server's skill; otherwise it is
        // an http error with status 409.
        case 409:
            if (error && error->skill) throw APIError::conflict(*error->skill);
            throw APIError::http(409, message);
        default: throw APIError::http(status, message);
    }
}

// ---- the account, skills and voice pass

Me APIClient::me(std::stop_token stop) const { return answerOf(send("GET", "v1/me", std::nullopt, stop)).get<Me>(); }

// The answer's body is not read.
void APIClient::deleteAccount(std::stop_token stop) const { send("DELETE", "v1/me", std::nullopt, stop); }

// A since value that is not valid UTF-8 is dropped, and the call then asks for the whole list.
SkillsPage APIClient::skills(const std::optional<std::string>& since, std::stop_token stop) const {
    std::string path = "v1/skills";
    if (since) {
        if (auto text = encoded(*since)) path += "?since=" + *text;
    }
    return answerOf(send("GET", path, std::nullopt, stop)).get<SkillsPage>();
}

// The id is escaped as one path segment. The answer must hold a "skill" member, and that version,
// as the server stored it, is what is returned.
Skill APIClient::put(const Skill& skill, std::stop_token stop) const {
    std::string body;
    try {
        body = json(skill).dump();
    } catch (const json::exception&) {
        throw std::invalid_argument("the skill cannot be written as JSON");
    }
    const auto answer = answerOf(send("PUT", "v1/skills/" + segment(skill.id), body, stop));
    const auto* stored = member(answer, "skill");
    if (!stored) throw APIDecodingError("no skill in the answer");
    return skillFrom(*stored);
}

// "replaces" is sent only when a pass is being replaced. The time of receipt is taken after the
// answer arrives, and it becomes issuedAt.
VoicePass APIClient::voicePass(const std::optional<std::string>& replacing, std::stop_token stop) const {
    json body = json::object();
    if (replacing) body["replaces"] = *replacing;
    const auto answer = answerOf(send("POST", "v1/voice/pass", body.dump(), stop));
    const auto received = platform::Date::now();
    VoicePass pass;
    pass.pass = requiredText(answer, "pass");
    const auto expires = requiredText(answer, "expiresAt");
    // expiresAt must be text, but one that does not parse falls back to 2,505,600 seconds after
    // receipt rather than failing the call.
    pass.expiresAt = platform::iso8601::parse(expires, true).value_or(received.adding(2'505'600));
    pass.issuedAt = received;
    return pass;
}

void APIClient::endVoicePass(const std::string& pass, std::stop_token stop) const {
    // The pass goes in the body of the DELETE, not in the address.
    send("DELETE", "v1/voice/pass", json{{"pass", pass}}.dump(), stop);
}

}  // namespace velmoran
