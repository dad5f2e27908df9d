#pragma once
// A mail draft on its way into the user's mailbox: the draft itself, checked
// once when it is made; a confirmed draft that can be taken out only once;
// and the record of a draft a mailbox saved.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Apps/MailItem.hpp"

namespace velmoran {

class MailDraft {
public:
    // Why a draft cannot be made, in the order the checks run.
    struct Wrong : std::exception {
        enum class Case { address, tooLong, empty };
        Case kind;
        std::string address;  // the offending address; empty when the list itself is wrong

        Wrong(Case kind, std::string address = {}) : kind(kind), address(std::move(address)) {}
        const char* what() const noexcept override;
        friend bool operator==(const Wrong& a, const Wrong& b) { return a.kind == b.kind && a.address == b.address; }
    };

    // 1 to 10 plain addresses of at most 254 characters, a body with some
    // text of at most 20000 characters, a subject of at most 300 (made one
    // line). Throws Wrong. The answered mail's identifiers are kept only in
    // a form that is safe to write into headers.
    MailDraft(std::vector<std::string> to, std::string_view subject, std::string body,
              const std::optional<MailItem>& answering);

    std::vector<std::string> to;
    std::string subject;
    std::string body;

    // An Internet message id that can stand in a header as it is: "<...>"
    // around 1 to 300 visible ASCII characters other than "<" and ">".
    static bool isMessageID(std::string_view text);

    const std::optional<std::string>& thread() const { return thread_; }
    const std::optional<std::string>& answering() const { return answering_; }
    const std::optional<std::string>& answers() const { return answers_; }

    // The RFC 822 text of the draft: To, Subject (encoded words when not
    // ASCII), the MIME headers, the reply headers when it answers a mail, and
    // the body in base64; every line ends in CR LF. No From line.
    std::string mime() const;

    friend bool operator==(const MailDraft&, const MailDraft&) = default;

private:
    std::optional<std::string> thread_;
    std::optional<std::string> answering_;
    std::optional<std::string> answers_;
};

// A draft the user confirmed. Shared, never copied: one confirmation saves
// at most one draft, whichever thread asks first.
class ConfirmedDraft {
public:
    explicit ConfirmedDraft(MailDraft draft) : draft_(std::move(draft)) {}
    ConfirmedDraft(const ConfirmedDraft&) = delete;
    ConfirmedDraft& operator=(const ConfirmedDraft&) = delete;

    // The draft the first time; nothing ever after.
    std::optional<MailDraft> take();

private:
    const MailDraft draft_;
    Used used_;
};

struct KeptDraft {
    std::string id;
    std::string subject;
    std::vector<std::string> to;
    std::optional<std::string> link;
    std::optional<platform::Date> made;

    friend bool operator==(const KeptDraft&, const KeptDraft&) = default;
};

}  // namespace velmoran
