#include "VelmoranKit/Apps/MailFinder.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailRoute.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

// A number question with no sender stands alone only when it reads as an order to look.
const Find::Pattern lookOrder(
    R"((?i)^(?:find|show|get|look up|search)\b|\bmy\b|^(?:내|제|나의) |(?:찾아|보여) ?줘|검색해 ?줘)");

// A request that opens by naming mail and what it is about or whom it is
// from ("email about the flight to Seoul", "the mails from Jane") asks for
// mail by its shape alone.
const Find::Pattern mailShaped(
    R"((?i)^(?:(?:the|my|any|latest|last|recent)\s+)*(?:e-?mails?|mails?)\s+(?:about|on|re|regarding|concerning|from)\s+\S)");

constexpr std::size_t lastMost = 600;
constexpr std::size_t recentMost = 300;

// A search of the mail names the mail app, or the mail itself, around what
// it looks for: "search gmail for the receipt", "look up the receipt in my
// inbox".
FindGrammar searchedMail() {
    FindGrammar mail;
    for (const auto& row : MailRoute::names())
        for (const auto word : row.words) mail.names.emplace_back(word);
    mail.names.insert(mail.names.end(), {"email", "e-mail", "mail", "inbox", "mailbox"});
    mail.nouns = {"emails", "email", "e-mails", "mails", "mail", "messages", "inbox"};
    return mail;
}

// The words a search of the mail looks for, when the request is one.
std::optional<std::string> searchedWords(std::string_view text) {
    static const FindGrammar mail = searchedMail();
    return mail.searched(text);
}

// What a request asks of the mail: the words a search of it looks for, else
// the request without the mail app's name.
std::string lookedFor(std::string_view text) {
    if (auto words = searchedWords(text)) return std::move(*words);
    return MailRoute::unnamed(text);
}

}  // namespace

MailAsk MailFinder::question(const FindAsk& ask, const MailAsk::Known& known) {
    const std::string unnamed = lookedFor(ask.draft);
    if (auto read = MailAsk::parse(unnamed)) return std::move(*read);
    MailAsk asked = MailAsk::loose(ask.words, known);
    // The words of a search hold only what the mail is about; whom the
    // request said it came from stays the sender, whichever words are kept.
    const MailAsk whole = MailAsk::loose(unnamed, known);
    if (whole.from.empty() || !asked.from.empty()) return asked;
    const auto words = [](std::string_view text) {
        std::vector<std::string> out;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            if (end > start) out.push_back(platform::lowercased(text.substr(start, end - start)));
            start = end + 1;
        }
        return out;
    };
    const std::vector<std::string> sender = words(whole.from);
    std::string about;
    for (const std::string& word : words(asked.about)) {
        if (std::find(sender.begin(), sender.end(), word) != sender.end()) continue;
        if (!about.empty()) about += ' ';
        about += word;
    }
    return MailAsk{about.empty() ? MailAsk::Kind::last : MailAsk::Kind::about, whole.from, about};
}

FindGrammar MailFinder::grammar() const {
    FindGrammar out;
    for (const auto& row : MailRoute::names()) {
        if (row.id != app_) continue;
        for (const auto word : row.words) out.names.emplace_back(word);
    }
    return out;
}

std::optional<FindAsk> MailFinder::reads(const AskedDraft& draft) const {
    const std::string& t = draft.text;
    if (!MailRoute::asks(t, app_, *connections_, draft.isSure)) return std::nullopt;
    const std::optional<std::string> searched = searchedWords(t);
    const std::string unnamed = searched ? *searched : MailRoute::unnamed(t);
    std::optional<MailAsk> ask = MailAsk::parse(unnamed);
    if (ask) {
        if (!draft.isSure && !MailRoute::named(t) && !standsAlone(*ask, t)) return std::nullopt;
    } else {
        if (AskText::spokenToSomeone(t)) return std::nullopt;
        // A search that names the mail app ("look up the budget in gmail",
        // "지메일에서 예산안 찾아줘") is a look-up of it by its form alone,
        // as a search naming any other app that searches is.
        const bool searchOfTheApp = searched && MailRoute::named(t);
        if (!draft.isSure && !searchOfTheApp && !Find::has(mailShaped, unnamed)) return std::nullopt;
        ask = MailAsk::loose(unnamed);
    }
    return FindAsk{app_, ask->words(), std::nullopt, FindAsk::Want::text, t, draft.language};
}

bool MailFinder::standsAlone(const MailAsk& ask, std::string_view text) {
    const std::string_view t = platform::trimWhitespaceAndNewlines(text);
    if (t.ends_with("?") || t.ends_with("？")) return false;
    switch (ask.kind) {
        case MailAsk::Kind::last:
        case MailAsk::Kind::about:
        case MailAsk::Kind::recent:
            return true;
        case MailAsk::Kind::reservation:
        case MailAsk::Kind::invoice:
        case MailAsk::Kind::tracking:
            return !ask.from.empty() || Find::has(lookOrder, t);
    }
    return false;
}

bool MailFinder::isCertain(const MailFound& found, const MailAsk& ask) {
    if (!found.item.sender.isChecked) return false;
    const bool oneSender = std::all_of(found.others.begin(), found.others.end(), [&](const MailFound& other) {
        return other.item.sender.address == found.item.sender.address;
    });
    const bool numbered = ask.kind != MailAsk::Kind::last && ask.kind != MailAsk::Kind::about;
    return oneSender || numbered || ask.from.find('@') != std::string::npos;
}

FoundItem MailFinder::found(const MailFound& found, const std::string& app, const FindAsk& ask,
                            const platform::Calendar& calendar, bool isCertain) {
    using Kind = FoundItem::Form::Kind;
    const MailItem& m = found.item;
    const std::string sender = m.sender.shown();
    const std::string detail = m.sender.isChecked ? Say::day(m.date, ask.language == "ko", calendar)
                                                  : Words::shown("Sender not checked");
    std::string value = found.value;
    if (found.kind == MailAsk::Kind::last) value = MailSearch::excerpt(value, lastMost);
    if (found.kind == MailAsk::Kind::recent) value = MailSearch::excerpt(value, recentMost);
    std::vector<FoundItem::Form> forms{{Kind::text, std::move(value)}};
    if (!m.subject.empty()) forms.emplace_back(Kind::title, m.subject);
    return FoundItem(m.account + "/" + m.id, app, m.subject.empty() ? sender : m.subject, sender, detail, m.link,
                     m.date, std::nullopt, std::nullopt, std::move(forms), isCertain);
}

std::vector<FoundItem> MailFinder::find(const FindAsk& ask, platform::Date, std::stop_token token) {
    MailAsk::Known known;
    if (contacts_) {
        known = [this, token](std::string_view words) {
            // Contacts kept from the run, or out of reach, make no one a
            // sender; the words are then searched for.
            const auto cards = platform::catching(
                [&] { return contacts_->find(std::string(words), token); }, [](const AccessNeeded&) {});
            return cards && std::any_of(cards->begin(), cards->end(), [](const ContactCard& card) { return card.isExact; });
        };
    }
    const MailAsk asked = question(ask, known);
    const platform::Calendar calendar = RunRequest::newCalendar();
    std::string from = app_;
    auto answer = connections_->find(asked, app_, Patience::run(connections_->clock()), token);
    if (!answer && !MailRoute::named(ask.draft)) {
        for (const std::string& other : connections_->mailApps()) {
            if (other == app_ || !connections_->isConnected(other)) continue;
            // Another app only stands in for this one: its failure is no answer.
            auto stood = platform::catching(
                [&] { return connections_->find(asked, other, Patience::run(connections_->clock()), token); },
                [](const std::exception&) {});
            if (!stood) continue;
            answer = std::move(*stood);
            if (answer) {
                from = other;
                break;
            }
        }
    }
    if (!answer) return {};
    std::vector<FoundItem> items{found(*answer, from, ask, calendar, isCertain(*answer, asked))};
    for (const MailFound& other : answer->others) items.push_back(found(other, from, ask, calendar, false));
    return items;
}

}  // namespace velmoran
