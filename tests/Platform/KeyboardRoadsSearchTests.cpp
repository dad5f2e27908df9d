// A user's searches of a connected app through the phone keyboard: the real
// keyboard-preview binary asks a Slack that this test serves on 127.0.0.1,
// searching a few messages as Slack's search.messages does: a message is a
// match only when it holds every word of the query, and the modifiers
// (from:, has:link, after:, before:) narrow what the words found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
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

// One message the fake Slack can find. The user id is what a from:<@…> term must name, and the
// text is what plain words and has:link are checked against.
struct Message {
    // The day is compared as a string: YYYY-MM-DD text sorts in date order, so "2025-12-15" >
    // "2025-12-14" holds for after: and before:.
    std::string user, username, channel, text, ts, day;  // day: the message's date, YYYY-MM-DD
};

std::string lower(std::string text) {
    // Each char is cast to unsigned char before std::tolower, because a negative char would be
    // undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Splits on single spaces only. Runs of spaces give no empty words, and tabs stay inside a word,
// so "budget  sheet" gives {"budget", "sheet"}.
std::vector<std::string> spaced(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // The appended space flushes the last word, which has no space after it.
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// Whether the word stands in the text as a whole word, in any letter case.
bool holds(const std::string& text, const std::string& word) {
    const std::string t = lower(text), w = lower(word);
    const auto wordy = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    // Each hit is tried in turn, resuming one past its start, and an empty word never matches.
    // "sheet" in "the budget sheet is" has spaces on both sides and counts, while in "sheets" the
    // following 's' rejects it.
    for (auto at = t.find(w); !w.empty() && at != std::string::npos; at = t.find(w, at + 1)) {
        const bool before = at == 0 || !wordy(t[at - 1]);
        const bool after = at + w.size() == t.size() || !wordy(t[at + w.size()]);
        if (before && after) return true;
    }
    return false;
}

// Every term must pass: modifiers filter and plain words must stand whole in the text. A query
// with no terms matches every message, but the hook turns an empty query away first.
bool matches(const Message& m, const std::string& query) {
    for (const std::string& term : spaced(query)) {
        if (term.starts_with("from:<@")) {
            // Only the exact <@id> form matches, so from:<@U1> finds ann's message and no other
            // from:<@ form matches anything.
            if (term != "from:<@" + m.user + ">") return false;
        } else if (term == "has:link") {
            // Looks for Slack's <http…> link markup, which only the first message holds.
            if (m.text.find("<http") == std::string::npos) return false;
        } else if (term.starts_with("after:")) {
            // Both bounds are strict: after:2025-12-15 leaves out a message dated 2025-12-15.
            if (!(m.day > term.substr(6))) return false;
        } else if (term.starts_with("before:")) {
            if (!(m.day < term.substr(7))) return false;
        } else if (!holds(m.text, term)) {
            return false;
        }
    }
    return true;
}

class SearchRoads : public KeyboardRoads {
protected:
    void SetUp() override {
        slack.hook([this](const testing::RestFake::Seen& seen) -> std::optional<std::pair<int, json>> {
            // The token is checked before the path, so a bad token gets invalid_auth on any path.
            // Slack reports errors with status 200 and "ok": false.
            if (seen.token != "Bearer good") return std::pair{200, json{{"ok", false}, {"error", "invalid_auth"}}};
            if (seen.path != "/api/search.messages") return std::nullopt;
            const auto asked = seen.params.find("query");
            if (asked == seen.params.end() || asked->second.empty())
                return std::pair{200, json{{"ok", false}, {"error", "no_query"}}};
            json found = json::array();
            for (const Message& m : messages) {
                if (!matches(m, asked->second)) continue;
                std::string stamp = m.ts;
                // The permalink uses the ts with its dot removed: "1765756800.000200" becomes
                // p1765756800000200.
                stamp.erase(std::remove(stamp.begin(), stamp.end(), '.'), stamp.end());
                found.push_back({{"type", "message"},
                                 {"user", m.user},
                                 {"username", m.username},
                                 {"ts", m.ts},
                                 {"text", m.text},
                                 {"channel", {{"id", "C1"}, {"name", m.channel}}},
                                 {"permalink", "https://acme.slack.com/archives/C1/p" + stamp}});
            }
            // The hook runs on the server's thread while the test reads queries, so both sides
            // take lock. Only authorised searches with a query are recorded.
            std::lock_guard held(lock);
            queries.push_back(asked->second);
            // All matches are returned on a single page, with both totals set to the match count.
            return std::pair{200, json{{"ok", true},
                                       {"query", asked->second},
                                       {"messages",
                                        {{"total", found.size()},
                                         {"paging", {{"count", 20}, {"total", found.size()}, {"page", 1}, {"pages", 1}}},
                                         {"matches", found}}}}};
        });
    }

    // These values are filled into the script, pointing the binary at this server and its
    // certificate authority.
    std::map<std::string, std::string> fill(const std::string& ask) const {
        return {{"PORT", std::to_string(slack.port())},
                {"AUTHORITY", testing::serviceCertificates().authorityFile().string()},
                {"ASK", ask}};
    }

    // Both messages hold "sheet", but only ann's holds "budget", so a query carrying extra words
    // from the ask finds nothing.
    const std::vector<Message> messages{
        {"U1", "ann", "finance", "the budget sheet is ready: <https://acme.example/budget|budget>", "1765756800.000200",
         "2025-12-15"},
        {"U2", "ben", "random", "sheet music for the party is on the piano", "1765670400.000100", "2025-12-14"},
    };
    std::mutex lock;
    std::vector<std::string> queries;
    testing::RestFake slack{{R"(/api/.*)"}};
};

TEST_F(SearchRoads, ASearchOfSlackAsksForItsWordsAlone) {
    // Slack finds only messages holding every word: the search's own words
    // would have kept the budget sheet from being found.
    for (const std::string ask : {"search slack for budget sheet", "look up the budget sheet in slack"}) {
        // Cleared for each ask, so that each ask's searches are checked on their own.
        queries.clear();
        const Played r = play("slack-ask.jsonl", fill(ask));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["phase"], "result") << ask << r.said.dump();
        EXPECT_NE(r.said["result"].dump().find("the budget sheet is ready"), std::string::npos) << ask << r.said.dump();
        std::lock_guard held(lock);
        // Exactly one search, carrying only the words "budget sheet".
        EXPECT_EQ(queries, std::vector<std::string>{"budget sheet"}) << ask;
    }
}

}  // namespace
}  // namespace velmoran
