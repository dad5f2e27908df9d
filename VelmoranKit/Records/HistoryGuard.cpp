#include "VelmoranKit/Records/HistoryGuard.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::HistoryGuard {

namespace {

// The vendors' published prefixes:
// 1. AI providers' secret, publishable and restricted keys: "sk-", "pk-",
//    "rk-", optionally marked "proj-", "svcacct-", "admin-" (OpenAI) or
//    "ant-" (Anthropic).
// 2. AWS access-key ids: "AKIA" and 16 capitals or digits.
// 3. GitHub tokens: "ghp_", "gho_", "ghu_", "ghs_", "ghr_".
// 4. Slack tokens: "xoxb-", "xoxp-", "xoxa-", "xoxr-", "xoxs-", "xoxe-".
// 5. Google API keys: "AIza".
// 6. Stripe keys: "sk_", "rk_", "pk_" with "live_" or "test_".
// 7. JSON Web Tokens: "eyJ", the Base64url of `{"`.
const Find::Pattern aiKey{R"(\b(?:sk|pk|rk)-(?:proj-|svcacct-|admin-|ant-)?[A-Za-z0-9_\-]{16,})"};
const Find::Pattern cloudKeyID{R"(\bAKIA[A-Z0-9]{16}\b)"};
const Find::Pattern codeHostToken{R"(\bgh[pousr]_[A-Za-z0-9]{20,}\b)"};
const Find::Pattern chatToken{R"(\bxox[bpares]-[A-Za-z0-9\-]{10,})"};
const Find::Pattern webAPIKey{R"(\bAIza[A-Za-z0-9_\-]{30,})"};
const Find::Pattern paymentKey{R"(\b(?:sk|rk|pk)_(?:live|test)_[A-Za-z0-9]{16,})"};
const Find::Pattern webToken{R"(\beyJ[A-Za-z0-9_\-]{10,}\.[A-Za-z0-9_\-]{10,}\.[A-Za-z0-9_\-]{10,})"};
const Find::Pattern bearer{R"((?i)\bbearer\s+[A-Za-z0-9._\-]{16,})"};
const Find::Pattern mixedToken{R"(\b(?=[A-Za-z0-9_\-]*[0-9])(?=[A-Za-z0-9_\-]*[A-Za-z])[A-Za-z0-9_\-]{32,}\b)"};
const Find::Pattern card{R"(\b[0-9](?:[ \-]?[0-9]){12,18}\b)"};
const Find::Pattern codeAfterCue{
    R"(((?:code|passcode|otp|pin|verification|인증 ?번호|인증 ?코드|확인 ?코드|비밀 ?번호|비번)\s*(?:is|:|=|는|은)?\s*)(?=[A-Za-z]*[0-9])[A-Za-z0-9]{4,12}\b)"};
const Find::Pattern passwordAfterCue{R"(((?:password|passwd|패스워드)\s*(?:is|:|=|는|은)\s*)\S{4,64})"};

const std::array<const Find::Pattern*, 9> tokens{&aiKey,      &cloudKeyID, &codeHostToken, &chatToken, &webAPIKey,
                                                 &paymentKey, &webToken,   &bearer,        &mixedToken};

std::vector<int> digitsOf(std::string_view text) {
    std::vector<int> digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c - '0');
    }
    return digits;
}

bool luhn(const std::vector<int>& digits) {
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int value = *it;
        if (doubled) {
            value *= 2;
            if (value > 9) value -= 9;
        }
        sum += value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool isCard(std::string_view matched) {
    const auto digits = digitsOf(matched);
    return digits.size() >= 13 && digits.size() <= 19 && luhn(digits);
}

std::string cards(std::string text) {
    auto found = Find::ranges(card, text);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const auto start = platform::utf8Offset(text, it->range.location);
        const auto end = platform::utf8Offset(text, it->range.location + it->range.length);
        const std::string_view matched = std::string_view(text).substr(start, end - start);
        if (!isCard(matched)) continue;
        const auto digits = digitsOf(matched);
        std::string replacement = std::string(mask) + " ";
        for (std::size_t i = digits.size() - 4; i < digits.size(); ++i) replacement += static_cast<char>('0' + digits[i]);
        text.replace(start, end - start, replacement);
    }
    return text;
}

// Where, in UTF-16 units of `text`, the earliest mask starts that covers the
// unit just before `cut` and runs on past it; nothing when none does.
std::optional<std::size_t> maskAcross(std::string_view text, std::size_t cut) {
    std::optional<std::size_t> earliest;
    const auto consider = [&](std::size_t start, std::size_t end) {
        if (start < cut && end > cut && (!earliest || start < *earliest)) earliest = start;
    };
    for (const auto* pattern : tokens) {
        for (const auto& match : Find::ranges(*pattern, text)) consider(match.range.location, match.range.location + match.range.length);
    }
    for (const auto& match : Find::ranges(card, text)) {
        const auto start = platform::utf8Offset(text, match.range.location);
        const auto end = platform::utf8Offset(text, match.range.location + match.range.length);
        if (isCard(text.substr(start, end - start))) consider(match.range.location, match.range.location + match.range.length);
    }
    for (const auto* cue : {&codeAfterCue, &passwordAfterCue}) {
        for (const auto& match : Find::ranges(*cue, text)) {
            // The cue (group 1) stays; the mask starts after it.
            const std::size_t kept = match.groups.size() > 1 && match.groups[1] ? platform::utf16Length(*match.groups[1]) : 0;
            consider(match.range.location + kept, match.range.location + match.range.length);
        }
    }
    return earliest;
}

// Beyond the cut, enough of the text to see whole any secret pattern that
// begins before it: the bounded patterns end within a hundred characters,
// and the unbounded ones still match when the window cuts them short.
constexpr std::size_t lookPastCut = 256;

}  // namespace

std::string masked(std::string_view text) {
    std::string result(text);
    for (const auto* pattern : tokens) result = Find::replace(*pattern, result, "\u2022\u2022\u2022\u2022");
    result = cards(std::move(result));
    result = Find::replace(codeAfterCue, result, "$1\u2022\u2022\u2022\u2022");
    result = Find::replace(passwordAfterCue, result, "$1\u2022\u2022\u2022\u2022");
    return result;
}

std::string kept(std::string_view text, std::size_t limit) {
    const std::string_view cut = platform::prefixCharacters(text, limit);
    if (cut.size() == text.size()) return masked(text);
    const std::string_view window = platform::prefixCharacters(text, limit + lookPastCut);
    const auto across = maskAcross(window, platform::utf16Length(cut));
    if (!across) return masked(cut);
    const std::size_t start = platform::utf8Offset(window, *across);
    return masked(cut.substr(0, start)) + std::string(mask);
}

}  // namespace velmoran::HistoryGuard
