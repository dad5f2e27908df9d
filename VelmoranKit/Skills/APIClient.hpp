#pragma once
// The client of the product's backend: one generic call that builds the
// request under the backend's base, signs it with a token asked anew for
// every call, sends it and maps every failure to APIError; the account,
// skills and voice-pass calls over it; and the sharing and gallery calls
// (APIClient+Sharing.cpp). It keeps no state between calls and never retries.
//
// The bearer travels with every call, so only an https base is used, or
// plain http to this machine (127.0.0.1, ::1, localhost): any other base
// fails every call as `transport` before a token is asked for. Ids and share
// codes go into paths as one escaped segment each, so they reach only their
// own endpoint.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Skills/Skill.hpp"
#include "VelmoranKit/Voice/VoicePass.hpp"

namespace velmoran {

// The signed-in user's bearer token for the backend.
class TokenProvider {
public:
    virtual ~TokenProvider() = default;
    // Blocks until the token is there; throws when there is none to give.
    virtual std::string token(std::stop_token stop = {}) = 0;
};

// How a backend call failed. It carries no sentence for the user.
class APIError : public std::exception {
public:
    enum class Case { forbidden, conflict, http, transport, unauthorized, notFound, limitReached };

    static APIError forbidden(std::optional<std::string> reason);
    // The server's own copy of the skill.
    static APIError conflict(Skill server);
    static APIError http(int status, std::string message);
    // No answer came: the session's failure, described.
    static APIError transport(std::string message);
    static APIError unauthorized() { return APIError(Case::unauthorized); }
    static APIError notFound() { return APIError(Case::notFound); }
    static APIError limitReached() { return APIError(Case::limitReached); }

    Case kind() const { return case_; }
    int status() const { return status_; }
    const std::string& message() const { return message_; }
    const std::optional<std::string>& reason() const { return reason_; }
    const std::optional<Skill>& skill() const { return skill_; }
    const char* what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const APIError& a, const APIError& b) {
        return a.case_ == b.case_ && a.status_ == b.status_ && a.message_ == b.message_ && a.reason_ == b.reason_ &&
               a.skill_ == b.skill_;
    }

private:
    explicit APIError(Case c);

    Case case_;
    int status_ = 0;
    std::string message_;
    std::optional<std::string> reason_;
    std::optional<Skill> skill_;
    std::string what_;
};

// A successful answer that does not decode into what the call expects.
class APIDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The signed-in account as the backend describes it.
struct Me {
    std::string id;
    std::optional<std::string> email;
    std::string createdAt;  // as the backend writes it, never parsed
    friend bool operator==(const Me&, const Me&) = default;
};

// The skills changed on the backend since a server time.
struct SkillsPage {
    std::vector<Skill> skills;  // entries that do not decode are dropped
    std::string serverTime;     // opaque: handed back as the next `since`
    friend bool operator==(const SkillsPage&, const SkillsPage&) = default;
};

// JSON forms; from_json throws APIDecodingError.
void to_json(nlohmann::json& json, const Me& me);
void from_json(const nlohmann::json& json, Me& me);
void to_json(nlohmann::json& json, const SkillsPage& page);
void from_json(const nlohmann::json& json, SkillsPage& page);

// The backend's skills as the two-way sync sees them.
class SkillsRemote {
public:
    virtual ~SkillsRemote() = default;
    virtual SkillsPage skills(const std::optional<std::string>& since, std::stop_token stop = {}) const = 0;
    // The skill the server stored.
    virtual Skill put(const Skill& skill, std::stop_token stop = {}) const = 0;
};

struct Share;
struct PublicShare;
struct GalleryPage;
enum class ReportReason : int;

class APIClient final : public SkillsRemote {
public:
    // The body a failure status carries, when it reads.
    struct ErrorBody {
        std::string code;
        std::string message;
        std::optional<Skill> skill;
        std::optional<std::string> reason;
        // None for a body that is not one (an undecodable skill included).
        static std::optional<ErrorBody> read(std::string_view body);
    };

    static constexpr std::chrono::seconds timeLimit{60};
    // An answer larger than this is not read.
    static constexpr std::size_t answerCap = 32u << 20;

    APIClient(std::string base, std::shared_ptr<TokenProvider> tokens,
              std::shared_ptr<platform::Http::Session> session = platform::Http::Session::shared());

    std::string base;
    std::shared_ptr<TokenProvider> tokens;
    std::shared_ptr<platform::Http::Session> session;

    // One call: `path` is relative to the base and may carry a query after
    // "?" (the first piece after it only); `json` is the encoded body. Gives
    // the body of a 2xx answer. Throws the token provider's error unchanged,
    // or APIError.
    std::string send(std::string_view method, std::string_view path, const std::optional<std::string>& json,
                     std::stop_token stop = {}) const;

    // https with a host, or http to a loopback host; never a user part.
    static bool isSecureBase(std::string_view base);
    // An id or a code as one path segment: all but ASCII letters, digits and
    // "-" percent-encoded.
    static std::string segment(std::string_view text);
    // Letters, marks and numbers of every script kept, every other byte
    // percent-encoded; none for text that is not UTF-8.
    static std::optional<std::string> encoded(std::string_view text);

    // --- the account, skills and voice pass ------------------------------
    Me me(std::stop_token stop = {}) const;
    void deleteAccount(std::stop_token stop = {}) const;
    SkillsPage skills(const std::optional<std::string>& since, std::stop_token stop = {}) const override;
    Skill put(const Skill& skill, std::stop_token stop = {}) const override;
    // Expiring 29 days after receipt when the answer's expiry does not read.
    VoicePass voicePass(const std::optional<std::string>& replacing, std::stop_token stop = {}) const;
    void endVoicePass(const std::string& pass, std::stop_token stop = {}) const;

    // --- sharing and the gallery (APIClient+Sharing.cpp) -----------------
    Share share(const Skill& skill, bool gallery, std::stop_token stop = {}) const;
    std::vector<Share> shares(std::stop_token stop = {}) const;
    void stopSharing(const std::string& code, std::stop_token stop = {}) const;
    PublicShare sharedSkill(const std::string& code, std::stop_token stop = {}) const;
    GalleryPage gallery(const std::optional<std::string>& search, const std::optional<std::string>& cursor,
                        std::stop_token stop = {}) const;
    void added(const std::string& code, std::stop_token stop = {}) const;
    void report(const std::string& code, ReportReason reason, std::stop_token stop = {}) const;
    // "v1/gallery" with its query.
    static std::string galleryPath(const std::optional<std::string>& search, const std::optional<std::string>& cursor);
};

}  // namespace velmoran
