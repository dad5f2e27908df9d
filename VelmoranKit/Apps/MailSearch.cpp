#include "VelmoranKit/Apps/MailSearch.hpp"

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MailSearch {

namespace {

using namespace std::chrono_literals;

const Find::Pattern headerAddress{R"(\A[^@\s<>,;"]+@[^@\s<>,;"]+\.[^@\s<>,;"]+\z)", true};

constexpr std::size_t readsMost = 5;
constexpr auto leftAfterAnswer = 2000ms;
constexpr auto leftToRead = 1200ms;
constexpr auto leftForThread = 2000ms;
constexpr std::size_t guardedText = 1500;   // characters of the text the code guard reads
constexpr std::size_t answerText = 1500;    // characters of a last or recent answer
constexpr std::size_t excerptMost = 600;    // characters
constexpr std::size_t saidMost = 600;       // characters
constexpr std::size_t saidSentences = 3;
constexpr std::size_t headerMost = 2000;    // characters
constexpr std::size_t addressesMost = 10;

std::string lower(std::string_view text) { return platform::lowercased(text); }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

std::string_view trimmedTabs(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::optional<std::string> nilIfEmpty(std::string text) {
    if (platform::isBlank(text)) return std::nullopt;
    return text;
}

bool mentions(std::string_view text, const MailItem& item) {
    if (text.empty()) return false;
    return contains(lower(item.sender.name + " " + item.sender.address + " " + item.subject), lower(text));
}

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view line : split(text, "\n")) {
        std::size_t separators = 0;
        for (std::size_t at = line.find(". "); at != std::string_view::npos; at = line.find(". ", at + 2)) ++separators;
        std::size_t n = 0;
        for (std::string_view piece : split(line, ". ")) {
            std::string sentence(trimmedTabs(piece));
            if (n++ < separators) sentence += '.';
            if (!sentence.empty()) out.push_back(std::move(sentence));
        }
    }
    return out;
}

// The newer mails the thread's same sender wrote after the answer's mail.
std::optional<MailFound> latest(const MailItem& of, const MailBox& box, const Account& account, const MailAsk& ask,
                                const Patience& patience, std::stop_token stop) {
    const std::vector<MailItem> mails = box.thread(of, account, patience, stop);
    const MailItem* newest = nullptr;
    for (const MailItem& mail : mails) {
        if (mail.isAside || mail.id == of.id || mail.sender.address != of.sender.address || !(mail.date > of.date))
            continue;
        if (!newest || mail.date > newest->date) newest = &mail;
    }
    if (!newest) return std::nullopt;
    const auto read = box.read(*newest, account, patience, stop);
    if (!read || read->sender.looksLikeAnother || isCodeMail(*read)) return std::nullopt;
    auto value = said(ask, *read);
    if (!value) value = nilIfEmpty(excerpt(read->text, excerptMost));
    if (!value) return std::nullopt;
    return MailFound{*value, *read, {}, MailAsk::Kind::about};
}

}  // namespace

bool isCodeMail(const MailItem& item) {
    return Find::has(Mail::oneTimeCode, item.subject + "\n" + std::string(platform::prefixCharacters(item.text, guardedText)));
}

std::optional<MailFound> find(const MailAsk& ask, const MailBox& box, const Account& account,
                              const std::optional<std::string>& address, const Patience& patience,
                              std::stop_token stop) {
    const std::vector<MailItem> candidates = order(box.look(ask, account, address, patience, stop), ask);
    std::vector<MailFound> answers;
    const auto held = [&](std::size_t most) { return answers.size() >= most; };
    for (std::size_t n = 0; n < candidates.size() && n < readsMost; ++n) {
        if (stop.stop_requested()) throw platform::Cancelled();
        const auto left = patience.remaining();
        if ((!answers.empty() && left < leftAfterAnswer) || left < leftToRead) break;
        const auto read = box.read(candidates[n], account, patience, stop);
        if (!read || read->sender.looksLikeAnother || isCodeMail(*read)) continue;
        bool done = false;
        switch (ask.kind) {
            case MailAsk::Kind::last:
            case MailAsk::Kind::recent:
                answers.push_back(
                    MailFound{std::string(platform::prefixCharacters(read->text, answerText)), *read, {}, ask.kind});
                done = held(ask.kind == MailAsk::Kind::last ? 2 : 5);
                break;
            case MailAsk::Kind::about:
                if (auto value = said(ask, *read)) answers.push_back(MailFound{std::move(*value), *read, {}, ask.kind});
                done = held(3);
                break;
            case MailAsk::Kind::reservation:
            case MailAsk::Kind::invoice:
            case MailAsk::Kind::tracking:
                if (isAbout(ask, *read)) {
                    const auto number = Mail::number(read->subject + "\n" + read->text, ask.kind);
                    const bool known = number && std::any_of(answers.begin(), answers.end(),
                                                             [&](const MailFound& a) { return a.value == *number; });
                    if (number && !known) answers.push_back(MailFound{*number, *read, {}, ask.kind});
                }
                break;
        }
        if (done) break;
    }
    std::stable_partition(answers.begin(), answers.end(), [](const MailFound& a) { return a.item.sender.isChecked; });
    if (answers.empty()) return std::nullopt;
    MailFound result = answers.front();
    if (ask.kind == MailAsk::Kind::about && !ask.from.empty() && patience.remaining() > leftForThread) {
        // A newer mail is a bonus: the answer already found stands.
        auto newer = platform::catching([&] { return latest(result.item, box, account, ask, patience, stop); },
                                        [](const std::exception&) {});
        if (newer && *newer) result = std::move(**newer);
    }
    result.others.assign(answers.begin() + 1, answers.end());
    return result;
}

std::vector<MailItem> order(const std::vector<MailItem>& items, const MailAsk& ask) {
    std::vector<MailItem> kept;
    const bool named = !ask.from.empty() && (ask.kind == MailAsk::Kind::last || ask.kind == MailAsk::Kind::about);
    for (const MailItem& item : items) {
        if (item.isAside || item.sender.looksLikeAnother || item.sender.address.empty()) continue;
        if (named && !isFrom(ask.from, item.sender)) continue;
        kept.push_back(item);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const MailItem& a, const MailItem& b) {
        if (a.sender.isChecked != b.sender.isChecked) return a.sender.isChecked;
        const bool am = mentions(ask.from, a);
        const bool bm = mentions(ask.from, b);
        if (am != bm) return am;
        return a.date > b.date;
    });
    return kept;
}

bool isFrom(std::string_view said, const MailSender& sender) {
    const std::string s = lower(said);
    if (contains(s, "@")) return sender.address == s;
    const std::string name = lower(sender.name);
    if (contains(name, s)) return true;
    std::string_view address = sender.address;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= address.size(); ++i) {
        if (i == address.size() || std::string_view("@.-_+").find(address[i]) != std::string_view::npos) {
            if (address.substr(start, i - start) == s) return true;
            start = i + 1;
        }
    }
    const auto words = split(s, " ");
    return !words.empty() &&
           std::all_of(words.begin(), words.end(), [&](std::string_view word) { return contains(name, word); });
}

bool isAbout(const MailAsk& ask, const MailItem& item) {
    if (ask.from.empty()) return true;
    return contains(lower(item.sender.shown() + " " + item.subject + " " + item.text), lower(ask.from));
}

std::optional<std::string> said(const MailAsk& ask, const MailItem& item) {
    std::vector<std::string> words;
    const std::string about = lower(ask.about);
    for (std::string_view word : split(about, " ")) {
        const std::size_t count = platform::characterCount(word);
        words.emplace_back(count > 4 ? platform::prefixCharacters(word, count - 1) : word);
    }
    if (words.empty()) return nilIfEmpty(excerpt(item.text, excerptMost));
    const auto has = [&](std::string_view text) {
        const std::string lowered = lower(text);
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return contains(lowered, w); });
    };
    std::vector<std::string> matching;
    for (std::string& sentence : sentences(item.text)) {
        if (has(sentence)) matching.push_back(std::move(sentence));
    }
    if (!matching.empty()) {
        std::string out;
        std::size_t count = 0;
        for (std::size_t i = 0; i < matching.size() && i < saidSentences; ++i) {
            const std::size_t length = platform::characterCount(matching[i]);
            if (count + length > saidMost) continue;
            if (!out.empty()) {
                out += ' ';
                ++count;
            }
            out += matching[i];
            count += length;
        }
        if (out.empty()) out = std::string(platform::prefixCharacters(matching.front(), saidMost));
        return nilIfEmpty(std::move(out));
    }
    if (has(item.subject)) return nilIfEmpty(excerpt(item.text, excerptMost));
    return std::nullopt;
}

std::string excerpt(std::string_view text, std::size_t most) {
    std::string out;
    std::size_t count = 0;
    for (std::string_view line : split(text, "\n")) {
        if (trimmedTabs(line).empty()) continue;
        const std::size_t length = platform::characterCount(line);
        if (count + length > most) break;
        if (!out.empty()) {
            out += '\n';
            ++count;
        }
        out += line;
        count += length;
    }
    if (out.empty()) return std::string(platform::prefixCharacters(text, most));
    return out;
}

std::optional<Answered> answered(const std::vector<MailItem>& items, std::string_view mine) {
    const std::string me = lower(mine);
    std::vector<const MailItem*> others;
    std::vector<const MailItem*> all;
    for (const MailItem& item : items) {
        if (item.isAside) continue;
        all.push_back(&item);
        if (item.sender.address != me) others.push_back(&item);
    }
    const auto& pool = others.empty() ? all : others;
    if (pool.empty()) return std::nullopt;
    const MailItem* newest = pool.front();
    for (const MailItem* item : pool) {
        if (item->date > newest->date) newest = item;
    }
    std::string to;
    if (newest->sender.address != me) {
        to = newest->replyTo.empty() ? newest->sender.address : newest->replyTo;
    } else if (!newest->to.empty()) {
        to = newest->to.front();
    }
    if (to.empty()) return std::nullopt;
    return Answered{*newest, to};
}

std::vector<std::string> addresses(std::string_view value) {
    const std::string line = MailText::oneLine(MIME::header(value), headerMost);
    std::vector<std::string> kept;
    for (std::string_view piece : split(line, ",")) {
        const std::size_t open = piece.rfind('<');
        if (open != std::string_view::npos) {
            const std::size_t close = piece.find('>', open + 1);
            if (close != std::string_view::npos) piece = piece.substr(open + 1, close - open - 1);
        }
        const std::string address = lower(trimmedTabs(piece));
        if (!Find::has(headerAddress, address)) continue;
        if (std::find(kept.begin(), kept.end(), address) != kept.end()) continue;
        kept.push_back(address);
        if (kept.size() == addressesMost) break;
    }
    return kept;
}

}  // namespace velmoran::MailSearch
