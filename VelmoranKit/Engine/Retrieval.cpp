#include "VelmoranKit/Engine/Retrieval.hpp"

#include <algorithm>
#include <set>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Retrieval {

namespace {

const Find::Pattern troubleWord{"^(?i:bug|bugs|버그|error|errors|에러|오류|issue|이슈|problem|문제|fix|バグ|不具合)$"};

bool isLetterOrDigit(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    std::u32string piece;
    for (const char32_t c : platform::toUtf32(text)) {
        if (platform::isWhitespaceOrNewline(c)) {
            if (!piece.empty()) out.push_back(platform::fromUtf32(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) out.push_back(platform::fromUtf32(piece));
    return out;
}

bool isTrouble(const std::string& word) { return Find::has(troubleWord, word); }

std::vector<std::string> plainWords(std::string_view text, bool dropTrouble) {
    std::vector<std::string> out;
    for (const auto& word : split(text)) {
        if (dropTrouble && isTrouble(word)) continue;
        auto p = plain(word);
        if (!p.empty()) out.push_back(std::move(p));
    }
    return out;
}

char32_t folded(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

std::string plain(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    std::string lower = platform::lowercased(text);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfkc->normalize(icu::UnicodeString::fromUTF8(lower), status);
        if (U_SUCCESS(status)) {
            lower.clear();
            composed.toUTF8String(lower);
        }
    }
    std::u32string kept;
    for (const char32_t c : platform::toUtf32(lower))
        if (isLetterOrDigit(c)) kept.push_back(c);
    return platform::fromUtf32(kept);
}

Fit fit(const FoundItem& item, const std::vector<std::string>& words) {
    const std::string title = plain(item.title);
    const FoundItem::Form* text = item.form(FoundItem::Form::Kind::text);
    const std::string other = plain(item.subtitle + " " + item.detail + " " + (text ? text->text : std::string()));
    Fit out;
    for (const auto& word : words) {
        const bool inTitle = title.find(word) != std::string::npos;
        if (inTitle) ++out.title;
        if (inTitle || other.find(word) != std::string::npos) ++out.any;
    }
    return out;
}

std::optional<FoundItem> best(const std::vector<FoundItem>& items, std::string_view words) {
    if (items.empty()) return std::nullopt;
    if (items.size() == 1) return items.front();
    const auto wanted = plainWords(words, false);
    if (wanted.empty()) return std::nullopt;
    const FoundItem* found = nullptr;
    for (const auto& item : items) {
        if (fit(item, wanted).title != static_cast<int>(wanted.size())) continue;
        if (found) return std::nullopt;
        found = &item;
    }
    if (!found) return std::nullopt;
    return *found;
}

std::vector<FoundItem> kept(const std::vector<FoundItem>& items, std::string_view asked) {
    const auto wanted = plainWords(asked, true);
    if (wanted.size() < 2) return items;
    std::vector<int> scores;
    scores.reserve(items.size());
    int top = 0;
    for (const auto& item : items) {
        scores.push_back(fit(item, wanted).any);
        top = std::max(top, scores.back());
    }
    if (wanted.size() >= 3 && top < 2) return items;
    std::vector<FoundItem> out;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (scores[i] == top) out.push_back(items[i]);
    return out;
}

std::string removing(std::string_view draft, const std::vector<std::string>& words) {
    // Compared scalar by scalar under simple case folding, which keeps one
    // scalar for one: no pattern is made of the user's words.
    std::u32string text = platform::toUtf32(draft);
    for (const auto& word : words) {
        const std::u32string target = platform::toUtf32(word);
        if (target.empty()) continue;
        std::u32string foldedTarget;
        for (const char32_t c : target) foldedTarget.push_back(folded(c));
        std::u32string out;
        std::size_t i = 0;
        while (i < text.size()) {
            bool match = i + foldedTarget.size() <= text.size() && (i == 0 || !isLetterOrDigit(text[i - 1]));
            for (std::size_t k = 0; match && k < foldedTarget.size(); ++k)
                match = folded(text[i + k]) == foldedTarget[k];
            const std::size_t end = i + foldedTarget.size();
            if (match && end < text.size() && isLetterOrDigit(text[end])) match = false;
            if (match) {
                i = end;
            } else {
                out.push_back(text[i]);
                ++i;
            }
        }
        text = std::move(out);
    }
    std::u32string tidy;
    for (const char32_t c : text) {
        if (c == U' ' && !tidy.empty() && tidy.back() == U' ') continue;
        tidy.push_back(c);
    }
    while (!tidy.empty() && tidy.front() == U' ') tidy.erase(tidy.begin());
    while (!tidy.empty() && tidy.back() == U' ') tidy.pop_back();
    return platform::fromUtf32(tidy);
}

std::vector<FindAsk> looser(const FindAsk& ask) {
    const auto tokens = split(ask.words);
    if (tokens.empty()) return {};
    if (tokens.size() == 1) {
        if (ask.app != "slack") return {};
        FindAsk loose = ask;
        loose.words.clear();
        loose.draft = removing(ask.draft, tokens);
        if (loose.draft == ask.draft) return {};
        return {loose};
    }

    std::vector<std::vector<std::string>> lists;
    const auto add = [&](const std::vector<std::string>& list) {
        if (list.empty() || list == tokens) return;
        if (std::find(lists.begin(), lists.end(), list) != lists.end()) return;
        const bool meaningful = std::any_of(list.begin(), list.end(), [](const std::string& token) {
            const auto scalars = platform::toUtf32(token);
            return platform::characterCount(token) > 1 ||
                   std::any_of(scalars.begin(), scalars.end(),
                               [](char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; });
        });
        if (meaningful) lists.push_back(list);
    };

    std::vector<std::string> calm;
    for (const auto& token : tokens)
        if (!isTrouble(token)) calm.push_back(token);
    add(calm);

    std::vector<std::size_t> byLength(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) byLength[i] = i;
    std::stable_sort(byLength.begin(), byLength.end(), [&](std::size_t a, std::size_t b) {
        return platform::characterCount(tokens[a]) < platform::characterCount(tokens[b]);
    });
    for (const std::size_t i : byLength) {
        std::vector<std::string> without;
        for (const auto& token : tokens)
            if (token != tokens[i]) without.push_back(token);
        add(without);
    }

    const std::string* longest = nullptr;
    for (const auto& token : tokens)
        if (!isTrouble(token) && (!longest || platform::characterCount(token) > platform::characterCount(*longest)))
            longest = &token;
    if (longest) add({*longest});

    std::vector<FindAsk> out;
    for (std::size_t i = 0; i < lists.size() && i < 3; ++i) {
        std::vector<std::string> gone;
        for (const auto& token : tokens)
            if (std::find(lists[i].begin(), lists[i].end(), token) == lists[i].end() &&
                std::find(gone.begin(), gone.end(), token) == gone.end())
                gone.push_back(token);
        FindAsk loose = ask;
        loose.words = joined(lists[i]);
        loose.draft = removing(ask.draft, gone);
        out.push_back(std::move(loose));
    }
    return out;
}

}  // namespace velmoran::Retrieval
