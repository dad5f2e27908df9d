#pragma once
// The one error of every call to the cloud gateway. Payload texts are for
// the program (decisions, logs); the user sees only `line()`, which depends
// on the case alone.
#include <exception>
#include <optional>
#include <string>

namespace velmoran {

struct CloudFailure : std::exception {
    enum class Case { noCredits, unavailable, failed, signedOut, notFound, refused, rateLimited };

    static CloudFailure noCredits(const std::optional<std::string>& resetsAt) {
        return resetsAt ? CloudFailure(Case::noCredits, *resetsAt) : CloudFailure(Case::noCredits);
    }
    static CloudFailure unavailable(std::string reason) { return CloudFailure(Case::unavailable, std::move(reason)); }
    static CloudFailure failed(std::string cause) { return CloudFailure(Case::failed, std::move(cause)); }
    static CloudFailure signedOut() { return CloudFailure(Case::signedOut); }
    static CloudFailure notFound() { return CloudFailure(Case::notFound); }
    static CloudFailure refused() { return CloudFailure(Case::refused); }
    static CloudFailure rateLimited() { return CloudFailure(Case::rateLimited); }

    Case kind() const { return case_; }
    // The renewal date of noCredits, the reason of unavailable, the cause of failed.
    std::optional<std::string> payload() const {
        return hasPayload_ ? std::optional<std::string>(payload_) : std::nullopt;
    }

    // The user's sentence, in the interface language.
    std::string line() const;
    const char* what() const noexcept override;

    friend bool operator==(const CloudFailure& a, const CloudFailure& b) {
        return a.case_ == b.case_ && a.hasPayload_ == b.hasPayload_ && a.payload_ == b.payload_;
    }

private:
    // The payload is kept as a flag and a text: an optional string here
    // trips GCC 12's uninitialised-use warning wherever a failure is copied.
    explicit CloudFailure(Case value) : case_(value) {}
    CloudFailure(Case value, std::string payload) : case_(value), payload_(std::move(payload)), hasPayload_(true) {}
    Case case_;
    std::string payload_;
    bool hasPayload_ = false;
};

}  // namespace velmoran
