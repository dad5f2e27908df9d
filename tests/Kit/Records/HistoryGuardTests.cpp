#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Records/HistoryGuard.hpp"

namespace velmoran {
namespace {

const std::string bullets = "\u2022\u2022\u2022\u2022";

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(HistoryGuards, masksEveryKindOfSecret) {
    const std::string forty = "Abc123def456Ghi789jkl012Mno345pqr678Stu9";
    struct Case {
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"my key is sk-proj-" + forty + " ok", "my key is " + bullets + " ok"},
        {"sk-ant-api03-" + forty, bullets},
        {"restricted rk-" + forty.substr(0, 16), "restricted " + bullets},
        {"AKIAIOSFODNN7EXAMPLE here", bullets + " here"},
        {"AKIAIOSFODNN7EXAMPLEX is too long", "AKIAIOSFODNN7EXAMPLEX is too long"},
        {"token ghp_" + forty.substr(0, 36), "token " + bullets},
        {"xoxb-123456789012-abcdefABCDEF", bullets},
        {"AIzaSyD-" + forty, bullets},
        {"stripe sk_live_" + forty.substr(0, 24) + " and pk_test_" + forty.substr(0, 16),
         "stripe " + bullets + " and " + bullets},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U.",
         "jwt " + bullets + "."},
        {"Authorization: Bearer abcdefghij0123456789", "Authorization: " + bullets},
        {"id " + repeat("a1", 16) + " end", "id " + bullets + " end"},
        {repeat("ab", 20) + " is only letters", repeat("ab", 20) + " is only letters"},
        {"card 4111 1111 1111 1111.", "card " + bullets + " 1111."},
        {"card 4111 1111 1111 1112.", "card 4111 1111 1111 1112."},
        {"phone 123456789012", "phone 123456789012"},
        {"4111111111111111 and 5500-0000-0000-0004", bullets + " 1111 and " + bullets + " 0004"},
        {"Your code is 123456", "Your code is " + bullets},
        {"인증번호: 482913 입니다", "인증번호: " + bullets + " 입니다"},
        {"the code secret", "the code secret"},
        {"code abc123def4567", "code abc123def4567"},
        {"barcode 12345", "barcode " + bullets},
        {"password issues", "password is" + bullets},
        {"password hello", "password hello"},
        {"password: " + repeat("x", 65), "password: " + bullets + "x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryGuard::masked(c.text), c.masked) << c.text;
        // The bullets themselves are four characters that are not white space,
        // so a password mask followed by more characters takes them again.
        if (c.masked.find("password: ") == std::string::npos) {
            EXPECT_EQ(HistoryGuard::masked(c.masked), c.masked) << "masking twice changes nothing: " << c.masked;
        }
    }
}

TEST(HistoryGuards, aSecretAcrossTheCutIsMaskedFromWhereItStarts) {
    const std::string words = repeat("hello ", 665);  // 3,990 characters
    const std::string key = "sk-proj-Abc123def456Ghi789jkl012Mno345pqr678";
    const std::string card = "4111 1111 1111 1111 ok";
    EXPECT_EQ(HistoryGuard::kept(words + key + " tail"), words + bullets);
    EXPECT_EQ(HistoryGuard::kept(words + "xx " + card), words + "xx " + bullets);
    EXPECT_EQ(HistoryGuard::kept(words + "code: 1234567"), words + "code: " + bullets);
    // Nothing across the cut: the first 4,000 characters, masked as they stand.
    const std::string plain = words + "0123456789abcdef and more";
    EXPECT_EQ(HistoryGuard::kept(plain), words + "0123456789");
    EXPECT_EQ(HistoryGuard::kept(words + key.substr(0, 10)), words + key.substr(0, 10)) << "within the limit, ten characters of a key are no key: kept as they stand";

    for (const std::string piece : {"\U0001F600", "e\u0301", "\uD55C"}) {
        const auto kept = HistoryGuard::kept(repeat(piece, 5000));
        EXPECT_EQ(kept, repeat(piece, 4000)) << "whole characters";
    }
}

TEST(HistoryGuards, longRunsNeverLeaveASecretInTheClear) {
    const std::string digits(100'000, '7');
    EXPECT_EQ(HistoryGuard::masked(digits), digits);
    EXPECT_EQ(HistoryGuard::masked(repeat("a1", 50'000)), bullets);
    EXPECT_EQ(HistoryGuard::kept(repeat("a1", 50'000)), bullets);
    const std::string megabyte = repeat("plain words and spaces ", 45'000);
    EXPECT_EQ(platform::characterCount(HistoryGuard::kept(megabyte)), 4000u);
}

}  // namespace
}  // namespace velmoran
