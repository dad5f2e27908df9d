#include "VelmoranKit/Apps/OutlookMail.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

namespace {

constexpr std::string_view messageFields =
    "id,conversationId,subject,from,replyTo,toRecipients,receivedDateTime,internetMessageId,isDraft,parentFolderId,webLink";
constexpr std::string_view readScope = "Mail.Read";
constexpr std::string_view writeScope = "Mail.ReadWrite";
constexpr std::size_t listedMost = 20;
constexpr std::size_t dateMost = 40;         // characters
constexpr std::size_t subjectMost = 120;     // characters
constexpr std::size_t draftSubjectMost = 300;
constexpr std::size_t bodyRead = 400'000;    // characters
constexpr std::size_t bodyFirst = 40'000;
constexpr std::size_t bodyMost = 12'000;
constexpr double day = 86'400;

const std::map<std::string, std::string>& plainText() {
    static const std::map<std::string, std::string> headers{
        {"Prefer", R"(outlook.body-content-type="text", outlook.timezone="UTC")"}};
    return headers;
}

std::string base(std::string_view path) {
    return ServiceHosts::url(HostKind::microsoftGraph, "/v1.0/me/") + std::string(path);
}

std::optional<std::string> textOf(const std::optional<JSON>& value) { return value ? value->text() : std::nullopt; }

std::optional<platform::Date> dateOf(const std::optional<JSON>& value) {
    const auto text = textOf(value);
    if (!text || text->size() > dateMost) return std::nullopt;
    return EventsPage::Moment::withOffset(*text);
}

// The addresses under `emailAddress` of a recipient list, read as a header would be.
std::vector<std::string> recipients(const std::optional<JSON>& list) {
    std::string joined;
    if (list && list->asList()) {
        for (const JSON& element : *list->asList()) {
            const auto email = element["emailAddress"];
            const auto address = email ? textOf((*email)["address"]) : std::nullopt;
            if (!address) continue;
            joined += (joined.empty() ? "" : ",") + *address;
        }
    }
    return MailSearch::addresses(joined);
}

double windowDays(MailAsk::Kind kind) {
    switch (kind) {
        case MailAsk::Kind::reservation:
        case MailAsk::Kind::invoice:
        case MailAsk::Kind::last: return 365;
        case MailAsk::Kind::tracking: return 90;
        case MailAsk::Kind::about: return 730;
        case MailAsk::Kind::recent: return 14;
    }
    return 14;
}

std::string withoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

long long wholeNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    std::string_view digits = *text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    unsigned long long value = 0;
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || at != digits.data() + digits.size()) return 0;
    if (value > (negative ? 9223372036854775808ULL : 9223372036854775807ULL)) return 0;
    return negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
}

}  // namespace

const std::set<std::string>& OutlookMail::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::outlookConsumerWeb)),
                                             std::string(ServiceHosts::host(HostKind::outlookWorkWeb)),
                                             std::string(ServiceHosts::host(HostKind::outlookWorkLegacyWeb))};
    return value;
}

std::optional<MailItem> OutlookMail::item(const JSON& message, const Account& account,
                                          const std::set<std::string>& aside) {
    const auto* object = message.asObject();
    if (!object || object->empty()) return std::nullopt;
    const auto id = AppText::id(textOf(message["id"]).value_or(""));
    const auto date = dateOf(message["receivedDateTime"]);
    if (!id || !date) return std::nullopt;
    MailItem item;
    item.id = *id;
    item.date = *date;
    std::string from;
    if (const auto sender = message["from"]) {
        if (const auto email = (*sender)["emailAddress"]) {
            if (const auto name = textOf((*email)["name"])) from = "\"" + withoutQuotes(*name) + "\" ";
            from += "<" + textOf((*email)["address"]).value_or("") + ">";
        } else {
            from = "<>";
        }
    } else {
        from = "<>";
    }
    item.sender = MailSender::read(from, {}, std::nullopt);
    item.thread = AppText::id(textOf(message["conversationId"]).value_or("")).value_or("");
    item.subject = MailText::oneLine(textOf(message["subject"]).value_or(""), subjectMost);
    const std::string messageID = textOf(message["internetMessageId"]).value_or("");
    if (MailDraft::isMessageID(messageID)) item.messageID = messageID;
    item.to = recipients(message["toRecipients"]);
    const auto replyTo = recipients(message["replyTo"]);
    if (!replyTo.empty()) item.replyTo = replyTo.front();
    const auto draft = message["isDraft"];
    const auto folder = textOf(message["parentFolderId"]);
    item.isAside = (draft && draft->asBool() && *draft->asBool()) || (folder && aside.contains(*folder));
    if (const auto link = textOf(message["webLink"])) item.link = AppText::link(*link, links());
    item.account = account.id();
    return item;
}

std::set<std::string> OutlookMail::aside(const Account& account, const Patience& patience,
                                         std::stop_token stop) const {
    std::set<std::string> ids;
    for (const char* folder : {"junkemail", "deleteditems"}) {
        // An unknown folder only leaves its mails unmarked.
        platform::catching(
            [&] {
                const JSON answer = api_.get(base(std::string("mailFolders/") + folder), {{"$select", "id"}}, account,
                                             std::string(readScope), patience, {}, stop);
                if (const auto id = textOf(answer["id"])) ids.insert(*id);
            },
            [](const std::exception&) {});
    }
    return ids;
}

std::vector<MailItem> OutlookMail::look(const MailAsk& ask, const Account& account,
                                        const std::optional<std::string>& address, const Patience& patience,
                                        std::stop_token stop) const {
    const platform::Date since = platform::Date::now().adding(-windowDays(ask.kind) * day);
    std::set<std::string> folders;
    JSON answer;
    {
        platform::TaskGroup group;
        std::stop_callback stopping(stop, [&group] { group.cancelAll(); });
        const platform::Task asideTask =
            group.start([&](std::stop_token token) { folders = aside(account, patience, token); });
        const auto kql = ask.kql(address);
        if (kql) {
            const bool numbers = ask.kind == MailAsk::Kind::reservation || ask.kind == MailAsk::Kind::invoice ||
                                 ask.kind == MailAsk::Kind::tracking;
            answer = api_.get(base("messages"),
                              {{"$search", "\"" + withoutQuotes(*kql) + "\""},
                               {"$top", numbers ? "20" : "8"},
                               {"$select", std::string(messageFields)}},
                              account, std::string(readScope), patience, {}, stop);
        } else {
            answer = api_.get(base("mailFolders/inbox/messages"),
                              {{"$top", "10"}, {"$orderby", "receivedDateTime desc"}, {"$select", std::string(messageFields)}},
                              account, std::string(readScope), patience, {}, stop);
        }
        asideTask.wait();
    }
    platform::checkCancelled(stop);
    const auto value = answer["value"];
    if (!value || !value->asList()) throw ConnectionError(ConnectionError::broken);
    std::vector<MailItem> mails;
    const auto& list = *value->asList();
    for (std::size_t n = 0; n < list.size() && n < listedMost; ++n) {
        auto mail = item(list[n], account, folders);
        if (mail && !(mail->date < since)) mails.push_back(std::move(*mail));
    }
    return mails;
}

std::optional<MailItem> OutlookMail::read(const MailItem& item, const Account& account, const Patience& patience,
                                          std::stop_token stop) const {
    JSON answer;
    try {
        answer = api_.get(base("messages/" + GoogleAPI::path(item.id)),
                          {{"$select", "uniqueBody,internetMessageHeaders,from"}}, account, std::string(readScope),
                          patience, plainText(), stop);
    } catch (const MCPProblem& problem) {
        if (problem.value == MCPProblem::gone) return std::nullopt;
        throw;
    } catch (const ConnectionError& error) {
        if (error.value == ConnectionError::broken) return std::nullopt;
        throw;
    }
    const auto unique = answer["uniqueBody"];
    const std::string body = unique ? textOf((*unique)["content"]).value_or("") : std::string();
    MailItem read = item;
    read.text = MailText::body(
        MailText::withoutQuoted(MailText::body(platform::prefixCharacters(body, bodyRead), bodyFirst)), bodyMost);
    std::vector<std::string> results;
    if (const auto headers = answer["internetMessageHeaders"]; headers && headers->asList()) {
        for (const JSON& header : *headers->asList()) {
            const auto name = textOf(header["name"]);
            const auto value = textOf(header["value"]);
            if (name && value && platform::lowercased(*name) == "authentication-results") results.push_back(*value);
        }
    }
    read.sender.isChecked = MailSender::read("<" + item.sender.address + ">", results, std::nullopt).isChecked;
    return read;
}

std::vector<MailItem> OutlookMail::thread(const MailItem& item, const Account& account, const Patience& patience,
                                          std::stop_token stop) const {
    if (item.thread.empty()) return {};
    std::string id = item.thread;
    for (std::size_t at = id.find('\''); at != std::string::npos; at = id.find('\'', at + 2)) id.insert(at, "'");
    const JSON answer = api_.get(base("messages"),
                                 {{"$filter", "conversationId eq '" + id + "'"},
                                  {"$top", "50"},
                                  {"$select", std::string(messageFields)}},
                                 account, std::string(readScope), patience, plainText(), stop);
    const auto folders = aside(account, patience, stop);
    std::vector<MailItem> mails;
    if (const auto value = answer["value"]; value && value->asList()) {
        for (const JSON& message : *value->asList()) {
            if (auto mail = OutlookMail::item(message, account, folders)) mails.push_back(std::move(*mail));
        }
    }
    std::stable_sort(mails.begin(), mails.end(), [](const MailItem& a, const MailItem& b) { return a.date < b.date; });
    return mails;
}

MailBox::Inbox OutlookMail::inbox(const Account& account, const Patience& patience, std::stop_token stop) const {
    const JSON answer = api_.get(base("mailFolders/inbox"), {{"$select", "unreadItemCount,totalItemCount"}}, account,
                                 std::string(readScope), patience, {}, stop);
    return Inbox{wholeNumber(textOf(answer["unreadItemCount"])), wholeNumber(textOf(answer["totalItemCount"]))};
}

KeptDraft OutlookMail::keep(const MailDraft& draft, const Account& account, const Patience& patience,
                            std::stop_token stop) const {
    const JSON body = JSON::object({{"contentType", JSON::string("Text")}, {"content", JSON::string(draft.body)}});
    JSON::List to;
    for (const std::string& address : draft.to)
        to.push_back(JSON::object({{"emailAddress", JSON::object({{"address", JSON::string(address)}})}}));
    const auto answers = draft.answers() ? AppText::id(*draft.answers()) : std::nullopt;
    std::string url;
    JSON sent;
    if (answers) {
        // The recipients go along: the saved reply goes where the confirmed form said, not
        // where the service would answer (the user's own mail answers to the user).
        url = base("messages/" + GoogleAPI::path(*answers) + "/createReply");
        sent = JSON::object({{"message", JSON::object({{"subject", JSON::string(draft.subject)},
                                                        {"body", body},
                                                        {"toRecipients", JSON::list(to)}})}});
    } else {
        url = base("messages");
        sent = JSON::object(
            {{"subject", JSON::string(draft.subject)}, {"body", body}, {"toRecipients", JSON::list(std::move(to))}});
    }
    const JSON answer = api_.write("POST", url, sent, account, std::string(writeScope), patience, stop);
    const auto id = AppText::id(textOf(answer["id"]).value_or(""));
    if (!id) throw ConnectionError(ConnectionError::broken);
    KeptDraft kept;
    kept.id = *id;
    kept.subject = draft.subject;
    kept.to = draft.to;
    if (const auto link = textOf(answer["webLink"])) kept.link = AppText::link(*link, links());
    kept.made = platform::Date::now();
    return kept;
}

std::vector<KeptDraft> OutlookMail::drafts(platform::Date since, const Account& account, const Patience& patience,
                                           std::stop_token stop) const {
    const JSON answer = api_.get(base("mailFolders/drafts/messages"),
                                 {{"$filter", "createdDateTime ge " + platform::iso8601::format(since.adding(-60), false)},
                                  {"$top", "20"},
                                  {"$select", "id,subject,toRecipients,createdDateTime,webLink"}},
                                 account, std::string(writeScope), patience, {}, stop);
    std::vector<KeptDraft> kept;
    if (const auto value = answer["value"]; value && value->asList()) {
        for (const JSON& element : *value->asList()) {
            if (!element.asObject()) continue;
            const auto id = AppText::id(textOf(element["id"]).value_or(""));
            if (!id) continue;
            KeptDraft draft;
            draft.id = *id;
            draft.subject = MailText::oneLine(textOf(element["subject"]).value_or(""), draftSubjectMost);
            draft.to = recipients(element["toRecipients"]);
            if (const auto link = textOf(element["webLink"])) draft.link = AppText::link(*link, links());
            draft.made = dateOf(element["createdDateTime"]);
            kept.push_back(std::move(draft));
        }
    }
    return kept;
}

}  // namespace velmoran
