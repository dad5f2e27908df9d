// A user's roads to their mail through the phone keyboard, with Gmail and
// Outlook both connected: the real keyboard-preview binary plays a script
// against one local server that answers as Gmail's API and Microsoft Graph
// answer, searching a small mailbox the way each service's search does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/FakeServices.hpp"
#include "tests/support/KeyboardScript.hpp"
#include "tests/support/RestFake.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::KeyboardRoads;
using testing::Played;

struct Mail {
    std::string id, thread, name, address, subject, body, received;  // received: ISO UTC
    long long internalMs;
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whether the words occur in the text as whole words, as both services'
// searches match them.
bool hasWords(const std::string& text, const std::string& words) {
    const std::string t = lower(text), w = lower(words);
    if (w.empty()) return true;
    const auto wordy = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (auto at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
        const bool before = at == 0 || !wordy(t[at - 1]);
        const bool after = at + w.size() == t.size() || !wordy(t[at + w.size()]);
        if (before && after) return true;
    }
    return false;
}

bool fromMatches(const Mail& mail, const std::string& who) {
    return hasWords(mail.name + " " + mail.address, who) || lower(mail.address) == lower(who);
}

bool textMatches(const Mail& mail, const std::string& words) {
    return hasWords(mail.subject + "\n" + mail.body + "\n" + mail.name + " " + mail.address, words);
}

// The terms of a search text: quoted phrases, bracketed groups and plain
// words, split at the spaces between them.
std::vector<std::string> terms(const std::string& q) {
    std::vector<std::string> out;
    std::string term;
    int depth = 0;
    bool quoted = false;
    for (char c : q) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '(' || c == '{')) ++depth;
        if (!quoted && (c == ')' || c == '}')) --depth;
        if (c == ' ' && !quoted && depth == 0) {
            if (!term.empty()) out.push_back(term);
            term.clear();
        } else {
            term += c;
        }
    }
    if (!term.empty()) out.push_back(term);
    return out;
}

std::string unquoted(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

// Gmail's search box: every term must hold (a group in braces holds when one
// of its terms does); "from:" looks at the sender's name and address. Every
// mail here is recent and in the inbox.
bool gmailMatches(const Mail& mail, const std::string& q) {
    for (const std::string& term : terms(q)) {
        if (term.starts_with("newer_than:") || term == "in:inbox") continue;
        if (term.starts_with("from:(")) {
            for (const auto& who : terms(term.substr(6, term.size() - 7)))
                if (!fromMatches(mail, unquoted(who))) return false;
        } else if (term.starts_with("from:")) {
            if (!fromMatches(mail, term.substr(5))) return false;
        } else if (term.starts_with("{")) {
            const auto any = terms(term.substr(1, term.size() - 2));
            if (std::none_of(any.begin(), any.end(), [&](const std::string& one) { return textMatches(mail, unquoted(one)); }))
                return false;
        } else if (!textMatches(mail, unquoted(term))) {
            return false;
        }
    }
    return true;
}

// Microsoft Graph's $search over messages: a KQL text in double quotes whose
// terms are joined by AND (or by spaces), a bracketed OR list holding when one
// of its words does; "from:" looks at the sender.
bool graphMatches(const Mail& mail, const std::string& search) {
    for (const std::string& term : terms(unquoted(search))) {
        if (term == "AND") continue;
        if (term.starts_with("(")) {
            const auto any = terms(term.substr(1, term.size() - 2));
            if (std::none_of(any.begin(), any.end(), [&](const std::string& one) { return one != "OR" && textMatches(mail, one); }))
                return false;
        } else if (term.starts_with("from:")) {
            if (!fromMatches(mail, term.substr(5))) return false;
        } else if (!textMatches(mail, term)) {
            return false;
        }
    }
    return true;
}

class MailAppsRoads : public KeyboardRoads {
protected:
    void SetUp() override {
        services.hook([this](const testing::RestFake::Seen& seen) { return answer(seen); });
    }

    std::map<std::string, std::string> fill(const std::string& ask) const {
        return {{"PORT", std::to_string(services.port())},
                {"AUTHORITY", testing::serviceCertificates().authorityFile().string()},
                {"ASK", ask}};
    }

    static json header(const std::string& name, const std::string& value) { return {{"name", name}, {"value", value}}; }

    // users.messages.get: the metadata format carries the headers alone.
    static json gmailMessage(const Mail& mail, bool full) {
        json payload{{"mimeType", "text/plain"},
                     {"headers", json::array({header("From", mail.name + " <" + mail.address + ">"),
                                              header("To", "pat@example.com"), header("Subject", mail.subject),
                                              header("Message-ID", "<" + mail.id + "@example.com>")})}};
        json message{{"id", mail.id},
                     {"threadId", mail.thread},
                     {"labelIds", json::array({"INBOX"})},
                     {"internalDate", std::to_string(mail.internalMs)}};
        if (full) {
            payload["body"] = {{"size", mail.body.size()}, {"data", base64url(mail.body)}};
            message["snippet"] = mail.body.substr(0, 100);
        }
        message["payload"] = payload;
        return message;
    }

    static json graphMessage(const Mail& mail) {
        return {{"id", mail.id},
                {"conversationId", mail.thread},
                {"subject", mail.subject},
                {"from", {{"emailAddress", {{"name", mail.name}, {"address", mail.address}}}}},
                {"toRecipients", json::array({{{"emailAddress", {{"name", "Pat"}, {"address", "pat@example.com"}}}}})},
                {"receivedDateTime", mail.received},
                {"internetMessageId", "<" + mail.id + "@example.com>"},
                {"isDraft", false},
                {"parentFolderId", "inbox-id"},
                {"webLink", "https://outlook.live.com/owa/?ItemID=" + mail.id}};
    }

    static std::string base64url(const std::string& text) {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string out;
        int value = 0, bits = -6;
        for (unsigned char c : text) {
            value = (value << 8) + c;
            bits += 8;
            while (bits >= 0) {
                out += digits[(value >> bits) & 0x3F];
                bits -= 6;
            }
        }
        if (bits > -6) out += digits[((value << 8) >> (bits + 8)) & 0x3F];
        return out;
    }

    const Mail* mail(const std::string& id) const {
        for (const Mail& one : mails)
            if (one.id == id) return &one;
        return nullptr;
    }

    std::optional<std::pair<int, json>> answer(const testing::RestFake::Seen& seen) {
        const std::string& path = seen.path;
        const auto param = [&](const std::string& name) {
            const auto found = seen.params.find(name);
            return found == seen.params.end() ? std::string() : found->second;
        };
        if (seen.token != "Bearer good") return std::pair{401, json{{"error", {{"code", 401}}}}};
        const std::string gmail = "/gmail/v1/users/me/", graph = "/v1.0/me/";
        if (path == gmail + "messages") {
            std::lock_guard held(lock);
            gmailSearches.push_back(param("q"));
            json found = json::array();
            for (const Mail& one : mails)
                if (gmailMatches(one, param("q"))) found.push_back({{"id", one.id}, {"threadId", one.thread}});
            json list{{"resultSizeEstimate", found.size()}};
            if (!found.empty()) list["messages"] = found;
            return std::pair{200, list};
        }
        if (path.starts_with(gmail + "messages/")) {
            const Mail* one = mail(path.substr(gmail.size() + 9));
            if (!one) return std::pair{404, json{{"error", {{"code", 404}, {"message", "Requested entity was not found."}}}}};
            return std::pair{200, gmailMessage(*one, param("format") != "metadata")};
        }
        if (path.starts_with(gmail + "threads/")) {
            json messages = json::array();
            for (const Mail& one : mails)
                if (one.thread == path.substr(gmail.size() + 8)) messages.push_back(gmailMessage(one, param("format") != "metadata"));
            return std::pair{200, json{{"id", path.substr(gmail.size() + 8)}, {"messages", messages}}};
        }
        if (path == gmail + "drafts" && seen.method == "POST") {
            const json sent = json::parse(seen.body);
            std::lock_guard held(lock);
            gmailDrafts.push_back(sent);
            return std::pair{200, json{{"id", "r" + std::to_string(gmailDrafts.size())},
                                       {"message", {{"id", "d" + std::to_string(gmailDrafts.size())},
                                                    {"threadId", sent["message"].value("threadId", "t9")},
                                                    {"labelIds", json::array({"DRAFT"})}}}}};
        }
        if (path == graph + "mailFolders/junkemail" || path == graph + "mailFolders/deleteditems")
            return std::pair{200, json{{"id", path.substr(graph.size() + 12) + "-id"}}};
        if (path == graph + "messages" && seen.method == "GET") {
            json value = json::array();
            const std::string search = param("$search"), filter = param("$filter");
            std::lock_guard held(lock);
            if (!search.empty()) graphSearches.push_back(search);
            for (const Mail& one : mails) {
                if (!search.empty() && !graphMatches(one, search)) continue;
                if (!filter.empty() && filter != "conversationId eq '" + one.thread + "'") continue;
                value.push_back(graphMessage(one));
            }
            return std::pair{200, json{{"value", value}}};
        }
        if (path.starts_with(graph + "messages/") && path.ends_with("/createReply") && seen.method == "POST") {
            const std::string id = path.substr(graph.size() + 9, path.size() - graph.size() - 9 - 12);
            const Mail* one = mail(id);
            if (!one) return std::pair{404, json{{"error", {{"code", "ErrorItemNotFound"}, {"message", "The specified object was not found in the store."}}}}};
            std::lock_guard held(lock);
            graphReplies.push_back({{"to", id}, {"sent", json::parse(seen.body.empty() ? "{}" : seen.body)}});
            json draft = graphMessage(*one);
            draft["id"] = "reply-" + std::to_string(graphReplies.size());
            draft["subject"] = "RE: " + one->subject;
            draft["isDraft"] = true;
            return std::pair{201, draft};
        }
        if (path.starts_with(graph + "messages/") && seen.method == "GET") {
            const Mail* one = mail(path.substr(graph.size() + 9));
            if (!one) return std::pair{404, json{{"error", {{"code", "ErrorItemNotFound"}, {"message", "The specified object was not found in the store."}}}}};
            return std::pair{200, json{{"id", one->id},
                                       {"uniqueBody", {{"contentType", "text"}, {"content", one->body}}},
                                       {"from", {{"emailAddress", {{"name", one->name}, {"address", one->address}}}}}}};
        }
        return std::nullopt;
    }

    std::vector<Mail> mails{
        {"m1", "t1", "Jane Park", "jane@example.com", "The form",
         "Hi Pat,\nCould you send the signed form by Friday?\nJane", "2026-12-14T21:00:00Z", 1797282000000},
        {"m2", "t2", "Ben Ross", "ben@example.com", "Next year",
         "Hi Pat,\nThe budget for next year is 40,000 euros, up a little on this one.\nBen", "2026-12-13T08:00:00Z",
         1797148800000},
        {"m3", "t3", "Sky Air", "bookings@skyair.example", "Your flight SK512",
         "Dear Pat,\nYour flight from Tokyo to Seoul leaves at 09:40 on 20 December.\nSky Air", "2026-12-12T08:00:00Z",
         1797062400000},
        {"m4", "t4", "Chidi Okafor", "chidi@example.com", "January",
         "Hi Pat,\nThe rent for January is due on the 3rd.\nChidi", "2026-12-11T08:00:00Z", 1796976000000},
        {"m5", "t5", "김민지", "minji@example.com", "내년 예산안",
         "팻 님,\n내년 예산안을 보내드립니다. 총액은 5천만 원입니다.\n김민지", "2026-12-10T08:00:00Z", 1796889600000},
    };
    // What the server's threads recorded, read and cleared under their lock.
    template <class Record>
    Record seen(const Record& record) {
        std::lock_guard held(lock);
        return record;
    }
    void forgetSearches() {
        std::lock_guard held(lock);
        gmailSearches.clear();
        graphSearches.clear();
    }

    std::mutex lock;
    std::vector<std::string> gmailSearches, graphSearches;
    std::vector<json> gmailDrafts, graphReplies;
    testing::RestFake services{{R"(/gmail/v1/.*)", R"(/v1\.0/.*)", R"(/token)", R"(/common/.*)", R"(/consumers/.*)"}};
};

TEST_F(MailAppsRoads, TheRequestsOwnWordsAreNotSearched) {
    // The words that only shape the request are left out of the search:
    // what is left finds the budget mail, and a person after "from" is whom
    // the mail came from.
    Played r = play("mail-apps.jsonl", fill("email about the budget in gmail"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_NE(r.said["result"].dump().find("40,000 euros"), std::string::npos) << r.said.dump();
    ASSERT_FALSE(seen(gmailSearches).empty());
    EXPECT_EQ(seen(gmailSearches).front(), R"("budget")");

    forgetSearches();
    r = play("mail-apps.jsonl", fill("messages from Jane"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_EQ(r.said["result"], "Hi Pat,\nCould you send the signed form by Friday?\nJane");
    ASSERT_FALSE(seen(gmailSearches).empty());
    EXPECT_EQ(seen(gmailSearches).front(), R"(newer_than:1y from:("jane"))");
}

TEST_F(MailAppsRoads, EverySearchOfGmailReachesGmail) {
    // However the search names Gmail, Gmail is asked for what it looks for
    // and its mail is shown; Outlook, named by none of them, is not asked.
    const std::vector<std::pair<std::string, std::string>> searches{
        {"look up budget in gmail", "40,000 euros"},
        {"search for budget in gmail", "40,000 euros"},
        {"look up budget in my gmail", "40,000 euros"},
        {"search gmail for budget", "40,000 euros"},
        {"지메일에서 예산안 찾아줘", "예산안을 보내드립니다"},
        {"지메일에서 예산안 검색해 줘", "예산안을 보내드립니다"},
    };
    for (const auto& [ask, found] : searches) {
        forgetSearches();
        const Played r = play("mail-apps-field.jsonl", fill(ask));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["phase"], "result") << ask << r.said.dump();
        EXPECT_NE(r.said["result"].dump().find(found), std::string::npos) << ask << r.said.dump();
        std::lock_guard held(lock);
        EXPECT_EQ(gmailSearches, std::vector<std::string>{ask.starts_with("지") ? R"("예산안")" : R"("budget")"}) << ask;
    }
    std::lock_guard held(lock);
    EXPECT_TRUE(graphSearches.empty());
}

TEST_F(MailAppsRoads, AKoreanSearchAsksForWhatTheMailIsAbout) {
    // 관련 ("about") is the request's word: Gmail is asked once, for the
    // budget plan alone, and finds it.
    const Played r = play("mail-apps-field.jsonl", fill("지메일에서 예산안 관련 메일 보여줘"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_NE(r.said["result"].dump().find("예산안을 보내드립니다"), std::string::npos) << r.said.dump();
    std::lock_guard held(lock);
    EXPECT_EQ(gmailSearches, std::vector<std::string>{R"("예산안")"});
}

TEST_F(MailAppsRoads, APlaceAfterFromIsNoSender) {
    // Nobody is named after "from": the places are what the mail is about,
    // and the airline's mail about that flight is found.
    const Played r = play("mail-apps.jsonl", fill("email about the flight from Tokyo to Seoul"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_NE(r.said["result"].dump().find("leaves at 09:40"), std::string::npos) << r.said.dump();
    ASSERT_FALSE(seen(gmailSearches).empty());
    EXPECT_EQ(seen(gmailSearches).front(), R"("flight" "Tokyo" "Seoul")");
}

TEST_F(MailAppsRoads, AContactAfterFromIsTheSender) {
    // A name the name reader does not know is whom the mail came from when
    // it is one of the phone's contacts.
    const Played r = play("mail-apps-contacts.jsonl", fill("email about rent from Chidi"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_NE(r.said["result"].dump().find("due on the 3rd"), std::string::npos) << r.said.dump();
    std::lock_guard held(lock);
    ASSERT_FALSE(gmailSearches.empty());
    EXPECT_EQ(gmailSearches.front(), R"(from:("Chidi") "rent")");
}

TEST_F(MailAppsRoads, ADraftGoesToTheMailAppItNames) {
    // With both apps connected, the app named is the one the reply is saved in.
    Played r = play("mail-apps.jsonl", fill("draft a reply to Jane in Gmail: I'll be there"), {R"({"op":"confirm"})"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "done") << r.said.dump();
    EXPECT_EQ(r.said["store"]["drafts"], json::array({{{"app", "gmail"}, {"title", "Re: The form"}}}));
    const auto toGmail = seen(gmailDrafts);
    ASSERT_EQ(toGmail.size(), 1u);
    EXPECT_EQ(toGmail[0]["message"]["threadId"], "t1");
    EXPECT_TRUE(seen(graphReplies).empty());

    r = play("mail-apps.jsonl", fill("draft a reply to Jane in Outlook: I'll be there"), {R"({"op":"confirm"})"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "done") << r.said.dump();
    EXPECT_EQ(r.said["store"]["drafts"], json::array({{{"app", "gmail"}, {"title", "Re: The form"}},
                                                      {{"app", "outlook-mail"}, {"title", "Re: The form"}}}));
    const auto toOutlook = seen(graphReplies);
    ASSERT_EQ(toOutlook.size(), 1u);
    EXPECT_EQ(toOutlook[0]["to"], "m1");
    EXPECT_EQ(toOutlook[0]["sent"]["message"]["body"]["content"], "I'll be there");
    EXPECT_EQ(seen(gmailDrafts).size(), 1u);
}

}  // namespace
}  // namespace velmoran
