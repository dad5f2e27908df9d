/*
 * Reads mail and saves drafts for one account through the Gmail REST interface. Answers are parsed
 * into Gmail::Message, whose recursive Part tree yields headers and body text. Message::item turns
 * a message into a MailItem, and words() and said() give its readable text within fixed limits on
 * parts, depth and characters. look lists message ids and fetches their headers with up to eight
 * parallel workers. read, thread and inbox each fetch one message, thread or label, and find hands
 * the whole search to MailSearch, which calls back into these. Drafts are created from a
 * MailDraft's MIME text and listed back for a time window; an answer of the wrong shape becomes
 * ConnectionError::broken.
 */
#include "VelmoranKit/Apps/Gmail.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "Platform/Foundation/Json.hpp"
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/HTMLText.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Message, thread and listed draft ids must be 1 to 64 URL-safe characters before they are put
// into a request path.
const Find::Pattern messageIDForm{R"(\A[A-Za-z0-9_-]{1,64}\z)", true};

// listedMost caps the ids taken from one listing, fetchesAtOnce the parallel fetches, threadMost
// the messages kept from a thread, and draftsListed the drafts read back.
constexpr std::size_t listedMost = 20;
constexpr std::size_t fetchesAtOnce = 8;
constexpr std::size_t threadMost = 100;
constexpr std::size_t draftsListed = 10;
// partsMost and depthMost bound partText's walk over a message's part tree.
constexpr std::size_t partsMost = 60;
constexpr int depthMost = 7;
// 533,332 characters decode to at most 399,999 bytes.
constexpr std::size_t dataMost = 533'332;  // base64url characters of one part
// The body is cut to bodyFirst before quoted text is removed, and to bodyMost after.
constexpr std::size_t bodyFirst = 40'000;  // characters
constexpr std::size_t bodyMost = 12'000;   // characters
constexpr std::size_t subjectMost = 120;   // characters
constexpr double draftSlack = 60;          // seconds a listed draft may predate `since`

// A message carrying any of these label ids is marked aside.
const std::vector<std::string_view> asideLabels{"SPAM", "TRASH", "DRAFT", "CHAT"};

// Every path sits under the current user's resource; for example, base("drafts") ends in
// /gmail/v1/users/me/drafts.
std::string base(std::string_view path) { return ServiceHosts::url(HostKind::gmailAPI, "/gmail/v1/users/me/") + std::string(path); }

// Asks for the metadata format with one metadataHeaders entry per wanted header, so only these six
// headers come back. The fields selector trims the answer further.
ServiceAPI::Items metadataItems(std::string_view fields) {
    ServiceAPI::Items items;
    for (const char* name : {"From", "Subject", "Authentication-Results", "Message-ID", "To", "Reply-To"})
        items.emplace_back("metadataHeaders", name);
    items.emplace_back("format", "metadata");
    items.emplace_back("fields", std::string(fields));
    return items;
}

bool isMessageID(std::string_view id) { return Find::has(messageIDForm, id); }

// A string member: absent and null are nothing; another type is unreadable.
bool optionalString(const JSON& json, std::string_view key, std::optional<std::string>& into) {
    const auto member = json[key];
    if (!member) return true;
    const auto* text = member->asString();
    if (!text) return false;
    into = *text;
    return true;
}

// Here an absent member counts as a failure, just like a wrong type.
bool requiredString(const JSON& json, std::string_view key, std::string& into) {
    std::optional<std::string> read;
    if (!optionalString(json, key, read) || !read) return false;
    into = std::move(*read);
    return true;
}

// Any part, header or child that does not read rejects the whole tree with nullptr, so a message
// reads either fully or not at all.
std::shared_ptr<const Gmail::Message::Part> partFrom(const JSON& json) {
    if (!json.asObject()) return nullptr;
    auto part = std::make_shared<Gmail::Message::Part>();
    if (!optionalString(json, "mimeType", part->mimeType) || !optionalString(json, "filename", part->filename))
        return nullptr;
    // Headers, when present, must be a list of objects, each with a string name and value.
    if (const auto headers = json["headers"]) {
        const auto* list = headers->asList();
        if (!list) return nullptr;
        for (const JSON& header : *list) {
            Gmail::Message::Header read;
            if (!requiredString(header, "name", read.name) || !requiredString(header, "value", read.value))
                return nullptr;
            part->headers.push_back(std::move(read));
        }
    }
    // body must be an object; its data member is base64url text and may be absent.
    if (const auto body = json["body"]) {
        if (!body->asObject() || !optionalString(*body, "data", part->data)) return nullptr;
    }
    if (const auto parts = json["parts"]) {
        const auto* list = parts->asList();
        if (!list) return nullptr;
        for (const JSON& child : *list) {
            // Children are read recursively, in order.
            auto read = partFrom(child);
            if (!read) return nullptr;
            part->parts.push_back(std::move(read));
        }
    }
    return part;
}

// The decoded text of one part and its children, within the walk's budget.
std::string partText(const Gmail::Message::Part& part, int depth, std::size_t& budget) {
    // Past depth 7, or once 60 parts have been visited, the walk yields empty text for the rest of
    // the tree.
    if (depth > depthMost || budget == 0) return {};
    // A part with a filename is an attachment and is skipped without spending budget.
    if (part.filename && !part.filename->empty()) return {};
    // Each visited part, container or leaf, costs one unit, so the budget counts parts, not
    // characters.
    --budget;
    const std::string type = platform::lowercased(part.mimeType.value_or(""));
    if (!part.parts.empty()) {
        std::vector<MIME::Part> texts;
        for (const auto& child : part.parts) {
            std::string text = partText(*child, depth + 1, budget);
            if (!text.empty()) texts.push_back({platform::lowercased(child->mimeType.value_or("")), std::move(text)});
        }
        // The children that have text go to MIME::best, which is told whether they are
        // alternatives of one another. When nothing is chosen, the text is empty.
        return MIME::best(texts, type == "multipart/alternative").value_or("");
    }
    // Only plain and HTML leaves with data give text; other types and empty bodies give nothing.
    if ((type != "text/plain" && type != "text/html") || !part.data) return {};
    // Data longer than dataMost is cut before decoding; a decode failure gives empty text.
    const auto bytes = Base64URL::decode(std::string_view(*part.data).substr(0, std::min(part.data->size(), dataMost)));
    if (!bytes) return {};
    std::optional<std::string> charset;
    // Only the first Content-Type header is read for a charset; with none, MIME::string gets no
    // charset.
    for (const auto& header : part.headers) {
        if (platform::lowercased(header.name) == "content-type") {
            const auto type = MIME::contentType(header.value);
            if (const auto found = type.parameters.find("charset"); found != type.parameters.end()) charset = found->second;
            break;
        }
    }
    std::string text = MIME::string(*bytes, charset);
    // HTML is turned into plain text; plain text is returned as decoded.
    return type == "text/html" ? HTMLText::text(text) : text;
}

// Turns an unreadable message into ConnectionError::broken. The result is therefore always
// engaged, and callers dereference it directly.
std::optional<Gmail::Message> decoded(const JSON& json) {
    auto message = Gmail::Message::from(json);
    if (!message) throw ConnectionError(ConnectionError::broken);
    return message;
}

// The identifier rule of a saved draft: 1 to 300 visible ASCII bytes.
bool isDraftID(std::string_view id) { return AppText::id(id).has_value(); }

// Turns standard base64 into base64url without padding: "ab+/cd==" becomes "ab-_cd".
std::string urlSafe(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '=') continue;
        out += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return out;
}

}  // namespace

// --- the wire record ------------------------------------------------------------------

std::optional<Gmail::Message> Gmail::Message::from(const JSON& json) {
    // Only id and threadId are required. labelIds, internalDate, snippet and payload may each be
    // absent, but each must have the right type when present.
    if (!json.asObject()) return std::nullopt;
    Message message;
    if (!requiredString(json, "id", message.id) || !requiredString(json, "threadId", message.threadId))
        return std::nullopt;
    if (const auto labels = json["labelIds"]) {
        const auto* list = labels->asList();
        if (!list) return std::nullopt;
        // An absent labelIds stays nothing, while a present empty list becomes an empty vector.
        message.labelIds.emplace();
        for (const JSON& label : *list) {
            const auto* text = label.asString();
            if (!text) return std::nullopt;
            message.labelIds->push_back(*text);
        }
    }
    if (!optionalString(json, "internalDate", message.internalDate)) return std::nullopt;
    if (!optionalString(json, "snippet", message.snippet)) return std::nullopt;
    if (const auto payload = json["payload"]) {
        message.payload = partFrom(*payload);
        if (!message.payload) return std::nullopt;
    }
    return message;
}

// Matching ignores case and returns every value in order. Only the top-level payload headers are
// searched, not those of inner parts.
std::vector<std::string> Gmail::Message::headers(std::string_view name) const {
    std::vector<std::string> values;
    if (!payload) return values;
    const std::string wanted = platform::lowercased(name);
    for (const auto& header : payload->headers) {
        if (platform::lowercased(header.name) == wanted) values.push_back(header.value);
    }
    return values;
}

std::string Gmail::Message::words() const {
    // Each call starts with a fresh budget of 60 parts.
    std::size_t budget = partsMost;
    const std::string text = payload ? partText(*payload, 0, budget) : std::string();
    // Cut to 40,000 characters, quoted replies removed, then cut to 12,000.
    return MailText::body(MailText::withoutQuoted(MailText::body(text, bodyFirst)), bodyMost);
}

std::string Gmail::Message::said() const {
    std::string text = words();
    if (!platform::isBlank(text)) return text;
    // A mail whose text is all in a part this reader leaves out (a picture,
    // an attachment) or that has no body at all still has its excerpt.
    if (snippet) {
        // The snippet arrives with HTML entities, which are decoded before it is cut.
        text = MailText::body(HTMLText::entities(*snippet), bodyMost);
        if (!platform::isBlank(text)) return text;
    }
    const auto subject = headers("Subject");
    if (!subject.empty()) {
        // Only the first Subject header is used, MIME-decoded and cut to one line of 120
        // characters.
        text = MailText::oneLine(MIME::header(subject.front()), subjectMost);
        if (!platform::isBlank(text)) return text;
    }
    // Empty when the message has no body, snippet or subject text.
    return {};
}

MailItem Gmail::Message::item(const Account& account) const {
    const auto first = [&](std::string_view name) {
        const auto values = headers(name);
        return values.empty() ? std::string() : values.front();
    };
    MailItem item;
    item.id = id;
    item.thread = threadId;
    // The sender is read from the From header together with every Authentication-Results header,
    // passing the Gmail authentication host.
    item.sender = MailSender::read(first("From"), headers("Authentication-Results"),
                                   std::string(ServiceHosts::host(HostKind::gmailAuthentication)));
    item.subject = MailText::oneLine(MIME::header(first("Subject")), subjectMost);
    // The date stays distantPast when internalDate is absent or does not parse.
    item.date = platform::Date::distantPast();
    if (internalDate) {
        double milliseconds = 0;
        const char* end = internalDate->data() + internalDate->size();
        // internalDate is read as milliseconds since the Unix epoch: "86400000" becomes 86400
        // seconds. Trailing characters or an infinite value leave the default.
        const auto [at, error] = std::from_chars(internalDate->data(), end, milliseconds);
        if (error == std::errc() && at == end && std::isfinite(milliseconds))
            item.date = platform::Date::fromUnix(milliseconds / 1000);
    }
    const std::string messageID = first("Message-ID");
    // A Message-ID is kept only when MailDraft accepts its form.
    if (MailDraft::isMessageID(messageID)) item.messageID = messageID;
    std::string to;
    // Several To headers are joined by commas before the addresses are parsed.
    for (const auto& value : headers("To")) to += (to.empty() ? "" : ",") + value;
    item.to = MailSearch::addresses(to);
    const auto replyTo = MailSearch::addresses(first("Reply-To"));
    // Only the first Reply-To address is kept.
    if (!replyTo.empty()) item.replyTo = replyTo.front();
    // With no labelIds in the answer, isAside keeps its default.
    if (labelIds) {
        item.isAside = std::any_of(labelIds->begin(), labelIds->end(), [](const std::string& label) {
            return std::find(asideLabels.begin(), asideLabels.end(), label) != asideLabels.end();
        });
    }
    // link() gives nothing when the email or the fragment fails its rules.
    item.link = link(account, "#all/" + id);
    item.account = account.id();
    return item;
}

// --- reading ----------------------------------------------------------------------------

std::optional<std::string> Gmail::link(const Account& account, std::string_view fragment) {
    // Letters and digits stay as they are only in ASCII, so that the link is
    // one a browser and the link rules take as it is.
    const std::string encoded = platform::percentEncodedKeeping(account.email, "@._-");
    // An empty result after encoding means an empty email. An email that is not valid UTF-8 also
    // gives no link.
    if (encoded.empty() || !platform::isValidUtf8(account.email)) return std::nullopt;
    // The fragment may hold only ASCII letters, digits and #/?=_-, as in "#all/18c2" or
    // "#drafts?compose=r12"; anything else gives nothing.
    for (char c : fragment) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string_view("#/?=_-").find(c) != std::string_view::npos;
        if (!ok) return std::nullopt;
    }
    return ServiceHosts::url(HostKind::gmailWeb, "/mail/u/" + encoded + "/" + std::string(fragment));
}

std::vector<MailItem> Gmail::look(const MailAsk& ask, const Account& account, const std::optional<std::string>& address,
                                  const Patience& patience, std::stop_token stop) const {
    // Reservation, invoice and tracking asks list up to 20 messages; other asks list 8.
    const bool numbers = ask.kind == MailAsk::Kind::reservation || ask.kind == MailAsk::Kind::invoice ||
                         ask.kind == MailAsk::Kind::tracking;
    const JSON list = api_.get(base("messages"),
                               {{"q", ask.query(address)}, {"maxResults", numbers ? "20" : "8"}, {"fields", "messages/id"}},
                               account, GoogleScope::mail, patience, stop);
    // The listing must be an object; a missing messages member means nothing matched.
    if (!list.asObject()) throw ConnectionError(ConnectionError::broken);
    std::vector<std::string> ids;
    if (const auto messages = list["messages"]) {
        const auto* refs = messages->asList();
        if (!refs) throw ConnectionError(ConnectionError::broken);
        for (const JSON& ref : *refs) {
            std::string id;
            // Every listed ref must have a string id, even past the first 20, or the whole look
            // fails.
            if (!requiredString(ref, "id", id)) throw ConnectionError(ConnectionError::broken);
            if (ids.size() < listedMost) ids.push_back(std::move(id));
        }
    }
    // Ids outside the message id form are dropped quietly rather than failing the look.
    std::erase_if(ids, [](const std::string& id) { return !isMessageID(id); });
    if (ids.empty()) return {};

    // At most eight fetches in flight; a failure other than a message gone
    // meanwhile stops the others and is the look's failure.
    std::mutex lock;
    // next, mails and failure are shared by all workers and touched only under lock.
    std::size_t next = 0;
    std::vector<MailItem> mails;
    std::exception_ptr failure;
    {
        platform::TaskGroup group;
        // A stop on the caller's token cancels every worker's token.
        std::stop_callback stopping(stop, [&group] { group.cancelAll(); });
        std::vector<platform::Task> workers;
        // There are never more workers than ids: three ids start three workers.
        for (std::size_t w = 0; w < std::min(fetchesAtOnce, ids.size()); ++w) {
            workers.push_back(group.start([&](std::stop_token token) {
                for (;;) {
                    std::string id;
                    {
                        std::lock_guard held(lock);
                        // Each worker takes the next id under the lock. It ends once the ids run
                        // out, a failure has been recorded, or its token is stopped.
                        if (failure || next == ids.size() || token.stop_requested()) return;
                        id = ids[next++];
                    }
                    try {
                        const JSON json = api_.get(base("messages/" + GoogleAPI::path(id)),
                                                   metadataItems("id,threadId,labelIds,internalDate,payload/headers"),
                                                   account, GoogleScope::mail, patience, token);
                        // decoded throws broken for an unreadable message, and the catch-all below
                        // records that as the failure.
                        MailItem mail = decoded(json)->item(account);
                        std::lock_guard held(lock);
                        mails.push_back(std::move(mail));
                    } catch (const GoogleAPI::Missing& missing) {
                        // A message removed between the listing and the fetch is skipped; any
                        // other Missing case fails the look.
                        if (missing.value == GoogleAPI::Missing::gone) continue;
                        std::lock_guard held(lock);
                        if (!failure) failure = std::current_exception();
                        group.cancelAll();
                        return;
                    } catch (...) {
                        // Handed to the caller below, after every fetch has ended.
                        std::lock_guard held(lock);
                        if (!failure) failure = std::current_exception();
                        group.cancelAll();
                        return;
                    }
                }
            }));
        }
        // The workers capture these locals by reference, so all of them must end before the block
        // closes.
        for (const auto& worker : workers) worker.wait();
    }
    // A cancelled stop is reported before any recorded failure.
    platform::checkCancelled(stop);
    if (failure) std::rethrow_exception(failure);
    // Mails come in the order their fetches finished, not in listing order.
    return mails;
}

std::optional<MailItem> Gmail::read(const MailItem& item, const Account& account, const Patience& patience,
                                    std::stop_token stop) const {
    // An id that is no message id may not steer the request anywhere.
    if (!isMessageID(item.id)) return std::nullopt;
    try {
        // Fetches the full format, with payload and snippet, so said() has body text to work from.
        const JSON json = api_.get(base("messages/" + GoogleAPI::path(item.id)),
                                   {{"format", "full"}, {"fields", "id,threadId,internalDate,payload,snippet"}}, account,
                                   GoogleScope::mail, patience, stop);
        const auto message = decoded(json);
        MailItem read = message->item(account);
        read.text = message->said();
        // Nothing to answer with: passed over as an unreadable mail is, so
        // that a question never ends in an empty answer.
        if (read.text.empty()) return std::nullopt;
        return read;
    } catch (const ConnectionError& error) {
        if (error.value == ConnectionError::broken) return std::nullopt;
        throw;
    } catch (const GoogleAPI::Missing& missing) {
        if (missing.value == GoogleAPI::Missing::gone) return std::nullopt;
        throw;
    }
}

std::vector<MailItem> Gmail::thread(const MailItem& item, const Account& account, const Patience& patience,
                                    std::stop_token stop) const {
    // The thread id goes through the same form check; a bad one gives no mails rather than an
    // error.
    if (!isMessageID(item.thread)) return {};
    const JSON json = api_.get(base("threads/" + GoogleAPI::path(item.thread)),
                               metadataItems("messages(id,threadId,labelIds,internalDate,payload/headers)"), account,
                               GoogleScope::mail, patience, stop);
    if (!json.asObject()) throw ConnectionError(ConnectionError::broken);
    std::vector<MailItem> mails;
    if (const auto messages = json["messages"]) {
        const auto* list = messages->asList();
        if (!list) throw ConnectionError(ConnectionError::broken);
        for (const JSON& message : *list) {
            // Every message is decoded, so one unreadable message fails the thread, but only the
            // first 100 are kept.
            const auto read = decoded(message);
            if (mails.size() < threadMost) mails.push_back(read->item(account));
        }
    }
    // Oldest first. Equal dates, such as two undated messages at distantPast, keep the answer's
    // order.
    std::stable_sort(mails.begin(), mails.end(), [](const MailItem& a, const MailItem& b) { return a.date < b.date; });
    return mails;
}

MailBox::Inbox Gmail::inbox(const Account& account, const Patience& patience, std::stop_token stop) const {
    // Asks only for the two counts of the INBOX label.
    const JSON json = api_.get(base("labels/INBOX"), {{"fields", "messagesTotal,messagesUnread"}}, account,
                               GoogleScope::mail, patience, stop);
    if (!json.asObject()) throw ConnectionError(ConnectionError::broken);
    // An absent count is 0. A non-number, a fraction, or a count beyond ±9e15 makes the answer
    // broken, which keeps the cast to long long in range.
    const auto count = [&](std::string_view key) -> long long {
        const auto member = json[key];
        if (!member) return 0;
        const auto* number = member->asNumber();
        if (!number || *number != std::floor(*number) || *number < -9e15 || *number > 9e15)
            throw ConnectionError(ConnectionError::broken);
        return static_cast<long long>(*number);
    };
    // Inbox takes the unread count first, then the total.
    return Inbox{count("messagesUnread"), count("messagesTotal")};
}

std::optional<MailFound> Gmail::find(const MailAsk& ask, const Account& account,
                                     const std::optional<std::string>& address, const Patience& patience,
                                     std::stop_token stop) const {
    // MailSearch drives the search and calls back into this reader.
    return MailSearch::find(ask, *this, account, address, patience, stop);
}

// --- drafts -----------------------------------------------------------------------------

KeptDraft Gmail::keep(const MailDraft& draft, const Account& account, const Patience& patience,
                      std::stop_token stop) const {
    // The MIME text is encoded as standard base64, then rewritten into the unpadded base64url that
    // the raw field carries.
    nlohmann::json message{{"raw", urlSafe(Base64URL::standard(draft.mime()))}};
    // A draft that answers a thread carries that thread's id.
    if (draft.thread()) message["threadId"] = *draft.thread();
    platform::Http::Request request;
    request.url = base("drafts");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    request.body = nlohmann::json{{"message", message}}.dump();
    // The request waits up to 60 seconds.
    request.timeout = std::chrono::seconds(60);
    // The answer must parse as JSON and hold an id that meets the draft id rule, or the draft
    // counts as broken.
    const auto reply = JSON::read(api_.send(request, account, GoogleScope::drafts, patience, false, stop));
    std::string id;
    std::optional<std::string> messageID;
    if (!reply || !requiredString(*reply, "id", id) || !isDraftID(id)) throw ConnectionError(ConnectionError::broken);
    // A message member, when present, must be an object with a string id; that id builds the
    // compose link.
    if (const auto sent = (*reply)["message"]) {
        if (!sent->asObject() || !optionalString(*sent, "id", messageID)) throw ConnectionError(ConnectionError::broken);
    }
    KeptDraft kept;
    kept.id = id;
    kept.subject = draft.subject;
    kept.to = draft.to;
    if (messageID) kept.link = link(account, "#drafts?compose=" + *messageID);
    // made is the local clock's time after the answer arrived, not a time read from the answer.
    kept.made = platform::Date::now();
    return kept;
}

std::string Gmail::keep(ConfirmedDraft& confirmed, const Account& account, const Patience& patience,
                        std::stop_token stop) const {
    // When confirmed.take() yields no draft, the save fails as broken before any request.
    const auto draft = confirmed.take();
    if (!draft) throw ConnectionError(ConnectionError::broken);
    return keep(*draft, account, patience, stop).id;
}

std::vector<KeptDraft> Gmail::drafts(platform::Date since, const Account& account, const Patience& patience,
                                     std::stop_token stop) const {
    // Lists up to ten drafts.
    const JSON list = api_.get(base("drafts"), {{"maxResults", "10"}}, account, GoogleScope::drafts, patience, stop);
    if (!list.asObject()) throw ConnectionError(ConnectionError::broken);
    std::vector<std::string> ids;
    if (const auto drafts = list["drafts"]) {
        const auto* entries = drafts->asList();
        if (!entries) throw ConnectionError(ConnectionError::broken);
        for (const JSON& entry : *entries) {
            std::string id;
            // A listed entry without a string id fails the whole call.
            if (!requiredString(entry, "id", id)) throw ConnectionError(ConnectionError::broken);
            ids.push_back(std::move(id));
        }
    }
    std::vector<KeptDraft> kept;
    for (std::size_t n = 0; n < ids.size() && n < draftsListed; ++n) {
        // Ids outside the message id form are skipped before they can reach a request path.
        if (!isMessageID(ids[n])) continue;
        // drafts.get takes only the format, and "metadata" brings every
        // header: Google refuses a parameter it does not document.
        const JSON json = api_.get(base("drafts/" + GoogleAPI::path(ids[n])), {{"format", "metadata"}}, account,
                                   GoogleScope::drafts, patience, stop);
        std::string id;
        // Each fetched draft must be an object with a string id, or the whole call fails.
        if (!json.asObject() || !requiredString(json, "id", id)) throw ConnectionError(ConnectionError::broken);
        const auto message = json["message"];
        // A draft answer without a message is skipped.
        if (!message) continue;
        const MailItem mail = decoded(*message)->item(account);
        // Drafts dated more than 60 s before since are left out; with since at 10:00:00, a draft
        // dated 09:59:10 is kept.
        if (mail.date < since.adding(-draftSlack)) continue;
        // The compose link is built from the draft's message id, not from the draft id.
        kept.push_back(KeptDraft{id, mail.subject, mail.to, link(account, "#drafts?compose=" + mail.id), mail.date});
    }
    return kept;
}

}  // namespace velmoran
