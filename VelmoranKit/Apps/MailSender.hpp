#pragma once
// Who sent a mail, read from its From header, with the two findings that
// decide how far the mail may be trusted: whether the receiving service
// confirmed that it comes from the sender's domain, and whether the name or
// domain looks made to imitate someone else.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct MailSender {
    std::string name;     // the display name, without surrounding spaces and quotes
    std::string address;  // lowercased; empty when the header holds no well-formed one
    bool isChecked = false;
    bool looksLikeAnother = false;

    // `from`: the raw From value (encoded words allowed); `results`: the
    // Authentication-Results values, topmost first; `service`: the
    // authserv-id the mail box trusts, or none to trust the topmost result.
    static MailSender read(std::string_view from, const std::vector<std::string>& results,
                           const std::optional<std::string>& service);

    // "Name (address)", or the address alone.
    std::string shown() const;
    // The part of the address after its last "@".
    std::string domain() const;

    friend bool operator==(const MailSender&, const MailSender&) = default;
};

}  // namespace velmoran
