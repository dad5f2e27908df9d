/*
 * Checks a draft's recipients, subject and body once, in the constructor, and turns the kept draft
 * into RFC 822 text. The constructor throws MailDraft::Wrong from the first failing check, in the
 * order address, empty, too long. It keeps the answered mail's identifiers, and keeps its message
 * id only in header-safe form, so mime() can write the reply headers as they are. mime() writes
 * the headers, folds long ones with CR LF and a space, and base64-encodes a CR LF body.
 * ConfirmedDraft::take hands out its draft only while used_.first() returns true.
 */
#include "VelmoranKit/Apps/MailDraft.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern draftAddress{
    R"(\A[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]{1,64}@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?\.[A-Za-z]{2,}\z)", true};
// A message id that can stand in a header as it is: visible ASCII but "<" and ">" inside the brackets.
const Find::Pattern headerMessageID{R"(\A<[!-;=?-~]{1,300}>\z)", true};

constexpr std::size_t recipientsMost = 10;
constexpr std::size_t addressMost = 254;    // characters
constexpr std::size_t bodyMost = 20'000;    // characters
constexpr std::size_t subjectMost = 300;    // characters
// 42 bytes become 56 base64 characters, which with the 12 characters of "=?UTF-8?B?" and "?="
// gives 68, under the 75 an encoded word may hold.
constexpr std::size_t encodedRunMost = 42;  // UTF-8 bytes of one encoded word's text
// MIME allows at most 76 base64 characters on a line.
constexpr std::size_t base64Line = 76;

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Runs are cut only between whole characters, so no UTF-8 sequence is split across encoded words.
// For example, 30 three-byte characters (90 bytes) become runs of 42, 42 and 6 bytes, written as
// three encoded words on folded lines.
std::string encodedSubject(std::string_view subject) {
    if (isAscii(subject)) return std::string(subject);
    std::vector<std::string> runs(1);
    for (std::string_view character : platform::characters(subject)) {
        if (!runs.back().empty() && runs.back().size() + character.size() > encodedRunMost) runs.emplace_back();
        runs.back() += character;
    }
    std::string out;
    for (const std::string& run : runs) {
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64URL::standard(run) + "?=";
    }
    return out;
}

// Every line break CR LF, none doubled; a lone CR stays.
std::string crlfLines(std::string_view body) {
    std::string out;
    out.reserve(body.size() + body.size() / 32);
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The CR of an existing CR LF pair is dropped here so that the LF below adds it back once,
        // turning "a\r\nb" and "a\nb" alike into "a\r\nb" and never into CR CR LF.
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
        if (body[i] == '\n') out += '\r';
        out += body[i];
    }
    return out;
}

}  // namespace

const char* MailDraft::Wrong::what() const noexcept {
    switch (kind) {
        case Case::address: return "mail draft: a recipient address is wrong";
        case Case::tooLong: return "mail draft: too long";
        case Case::empty: return "mail draft: empty";
    }
    // Reached only for a value outside the three cases.
    return "mail draft: wrong";
}

MailDraft::MailDraft(std::vector<std::string> to, std::string_view subject, std::string body,
                     const std::optional<MailItem>& answering) {
    // An empty list or more than ten recipients throws with no address, because the list itself is
    // wrong.
    if (to.empty() || to.size() > recipientsMost) throw Wrong(Wrong::Case::address);
    for (const std::string& address : to) {
        if (platform::characterCount(address) > addressMost || !Find::has(draftAddress, address))
            throw Wrong(Wrong::Case::address, address);
    }
    // A blank body throws as empty before any length check runs.
    if (platform::isBlank(body)) throw Wrong(Wrong::Case::empty);
    if (platform::characterCount(body) > bodyMost || platform::characterCount(subject) > subjectMost)
        throw Wrong(Wrong::Case::tooLong);
    this->subject = MailText::oneLine(subject, subjectMost);
    if (answering) {
        // The identifiers come back from stored proposals: only a form that
        // cannot break a header line is written into one.
        thread_ = AppText::id(answering->thread);
        answers_ = AppText::id(answering->id);
        // A message id that fails the check leaves answering_ empty, and mime() then writes no
        // In-Reply-To or References line.
        if (isMessageID(answering->messageID)) answering_ = answering->messageID;
    }
    this->to = std::move(to);
    this->body = std::move(body);
}

bool MailDraft::isMessageID(std::string_view text) { return Find::has(headerMessageID, text); }

std::string MailDraft::mime() const {
    std::string out = "To: ";
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (i > 0) out += ",\r\n ";
        out += to[i];
    }
    out += "\r\nSubject: " + encodedSubject(subject);
    out += "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64";
    // Both reply headers carry the same single id.
    if (answering_) out += "\r\nIn-Reply-To: " + *answering_ + "\r\nReferences: " + *answering_;
    out += "\r\n\r\n";
    const std::string encoded = Base64URL::standard(crlfLines(body));
    // The last slice may be shorter than 76; append copies only what is left.
    for (std::size_t i = 0; i < encoded.size(); i += base64Line) {
        if (i > 0) out += "\r\n";
        out.append(encoded, i, base64Line);
    }
    return out;
}

std::optional<MailDraft> ConfirmedDraft::take() {
    if (!used_.first()) return std::nullopt;
    return draft_;
}

}  // namespace velmoran
