#pragma once
// How a question to an outside assistant failed. Each kind shows the user one
// sentence naming the assistant; `failed` carries a short technical text for
// diagnostics that the sentence never shows.
#include <exception>
#include <string>
#include <utility>

namespace velmoran {

class AssistantFailure : public std::exception {
public:
    enum class Case {
        failed,
        notConnected,
        badKey,
        noCredit,
        planLimit,
        notEligible,
        busy,
        refused,
        notAllowed,
        unknownModel,
        signInAgain,
        noFullAccess,
        offline,
    };

    static AssistantFailure failed(std::string text) { return AssistantFailure(Case::failed, std::move(text)); }
    static AssistantFailure notConnected() { return AssistantFailure(Case::notConnected); }
    static AssistantFailure badKey() { return AssistantFailure(Case::badKey); }
    static AssistantFailure noCredit() { return AssistantFailure(Case::noCredit); }
    static AssistantFailure planLimit() { return AssistantFailure(Case::planLimit); }
    static AssistantFailure notEligible() { return AssistantFailure(Case::notEligible); }
    static AssistantFailure busy() { return AssistantFailure(Case::busy); }
    static AssistantFailure refused() { return AssistantFailure(Case::refused); }
    static AssistantFailure notAllowed() { return AssistantFailure(Case::notAllowed); }
    static AssistantFailure unknownModel() { return AssistantFailure(Case::unknownModel); }
    static AssistantFailure signInAgain() { return AssistantFailure(Case::signInAgain); }
    static AssistantFailure noFullAccess() { return AssistantFailure(Case::noFullAccess); }
    static AssistantFailure offline() { return AssistantFailure(Case::offline); }

    Case kind() const { return case_; }
    // The technical text of `failed`; empty for every other kind.
    const std::string& text() const { return text_; }

    // The user's sentence, given the assistant's display name.
    std::string line(const std::string& name) const;

    const char* what() const noexcept override;

    friend bool operator==(const AssistantFailure& a, const AssistantFailure& b) {
        return a.case_ == b.case_ && a.text_ == b.text_;
    }

private:
    explicit AssistantFailure(Case c, std::string text = {}) : case_(c), text_(std::move(text)) {}

    Case case_;
    std::string text_;
};

}  // namespace velmoran
