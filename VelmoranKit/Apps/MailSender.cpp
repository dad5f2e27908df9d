#include "VelmoranKit/Apps/MailSender.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern addressForm{R"(^[^@\s<>,;"]+@[^@\s<>,;"]+$)", true};
const Find::Pattern dmarcPass{R"((?:^|[;\s])dmarc=pass\b)", true};
const Find::Pattern headerFrom{R"(header\.from=([a-z0-9.\-]+))", true};
const Find::Pattern dkimPass{R"((?:^|[;\s])dkim=pass[^;]*header\.(?:i|d)=@?([a-z0-9.\-]+))", true};
const Find::Pattern mentionedDomain{
    R"((?:[a-z0-9\-]+\.)+(?:com|net|org|co|io|app|dev|ai|me|info|biz|shop|store|gov|edu|kr|jp|cn|us|uk|de|fr|ru)\b)",
    true};

constexpr std::size_t lineMost = 320;
constexpr std::size_t headerMost = 8000;  // characters of a header searched for encoded words

// Whether two domains are one organisation's: equal, or one a subdomain of
// the other, and never a bare top-level word.
bool same(std::string_view a, std::string_view b) {
    if (a.empty()) return false;
    const bool related = a == b || (a.size() > b.size() && a.ends_with(b) && a[a.size() - b.size() - 1] == '.') ||
                         (b.size() > a.size() && b.ends_with(a) && b[b.size() - a.size() - 1] == '.');
    return related && a.find('.') != std::string_view::npos && b.find('.') != std::string_view::npos;
}

bool isGreekCyrillicArmenian(char32_t c) { return c >= 0x0370 && c <= 0x058F; }

bool mixes(std::string_view text, char32_t latinAtMost) {
    bool latin = false;
    bool other = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = platform::Utf8::next(text, i);
        if (c <= latinAtMost && u_isUAlphabetic(static_cast<UChar32>(c))) latin = true;
        if (isGreekCyrillicArmenian(c)) other = true;
    }
    return latin && other;
}

bool lookalike(std::string_view name, std::string_view domain) {
    for (const Find::Groups& mention : Find::all(mentionedDomain, platform::lowercased(name))) {
        if (!same(mention[0].value_or(""), domain)) return true;
    }
    std::vector<std::string_view> labels;
    for (std::size_t start = 0; start <= domain.size();) {
        const std::size_t dot = std::min(domain.find('.', start), domain.size());
        if (dot > start) labels.push_back(domain.substr(start, dot - start));
        start = dot + 1;
    }
    for (std::string_view label : labels) {
        if (label.starts_with("xn--")) return true;
    }
    for (std::string_view label : labels) {
        if (mixes(label, 0x7F)) return true;
    }
    return mixes(name, 0x24F);
}

std::string_view trimmedOf(std::string_view text, std::string_view set) {
    const std::size_t start = text.find_first_not_of(set);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(set) - start + 1);
}

}  // namespace

MailSender MailSender::read(std::string_view from, const std::vector<std::string>& results,
                            const std::optional<std::string>& service) {
    MailSender sender;
    const std::string line = MailText::oneLine(MIME::header(from), lineMost);
    std::string_view candidate = line;
    const std::size_t open = line.rfind('<');
    if (open != std::string::npos) {
        const std::size_t close = line.find('>', open + 1);
        if (close != std::string::npos) {
            candidate = std::string_view(line).substr(open + 1, close - open - 1);
            sender.name = std::string(trimmedOf(std::string_view(line).substr(0, open), " \"'"));
        }
    }
    sender.address = platform::lowercased(platform::trimWhitespaceAndNewlines(candidate));
    if (!Find::has(addressForm, sender.address)) sender.address.clear();
    // An address belongs to the header itself: one that only an encoded word
    // spelled (where no address may stand) is a display name dressed up.
    if (!sender.address.empty() && from.find("=?") != std::string_view::npos) {
        const std::string plain = Find::replace(MIME::encodedWord, platform::prefixCharacters(from, headerMost), " ");
        if (platform::lowercased(plain).find(sender.address) == std::string::npos) sender.address.clear();
    }
    const std::string domain = sender.domain();

    std::string result =
        results.empty() ? std::string() : platform::lowercased(platform::trimWhitespaceAndNewlines(results.front()));
    if (service && !result.starts_with(*service + ";")) result.clear();

    bool dmarc = false;
    if (Find::has(dmarcPass, result)) {
        if (const auto found = Find::first(headerFrom, result)) dmarc = same(found->at(1).value_or(""), domain);
    }
    bool dkim = false;
    if (!dmarc) {
        for (const Find::Groups& pass : Find::all(dkimPass, result)) {
            const std::string signer = pass.at(1).value_or("");
            if (!signer.empty() && same(signer, domain)) {
                dkim = true;
                break;
            }
        }
    }
    sender.isChecked = !domain.empty() && (dmarc || dkim);
    sender.looksLikeAnother = lookalike(sender.name, domain);
    return sender;
}

std::string MailSender::shown() const {
    if (name.empty() || platform::lowercased(name) == address) return address;
    return name + " (" + address + ")";
}

std::string MailSender::domain() const {
    const std::size_t at = address.rfind('@');
    return at == std::string::npos ? std::string() : address.substr(at + 1);
}

}  // namespace velmoran
