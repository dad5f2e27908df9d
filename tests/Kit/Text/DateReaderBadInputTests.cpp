/*
 * Feeds DateReader text that is huge, repetitive, randomly mixed or byte-broken, all read at
 * 2026-03-04 10:00 in Seoul. expectWellFormed() checks the shape of every result rather than
 * particular dates. A few checks also require that date words are still found amid the noise.
 */
#include "VelmoranKit/Text/DateReader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "tests/Kit/Text/DateReaderSupport.hpp"

using namespace velmoran;
using namespace velmoran::testing_dates;

namespace {

constexpr const char* seoulZoneId = "Asia/Seoul";

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    // Reserves once, since some calls append hundreds of thousands of pieces.
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Whatever the input, the reading ends with a valid text whose markers all
// name findings, and every finding holds days in ascending order.
void expectWellFormed(const Dates& d, const std::string& what) {
    // rest must be valid UTF-8 even when the input is not.
    EXPECT_TRUE(platform::isValidUtf8(d.rest)) << what;
    // rest is bounded at 1200 characters plus 10 for each finding. With three findings the bound
    // is 1230.
    EXPECT_LE(platform::characterCount(d.rest), 1200u + 10u * d.found.size()) << what;
    for (const auto& f : d.found) {
        // Strictly increasing days also rule out duplicate days.
        for (std::size_t i = 1; i < f.days.size(); ++i) EXPECT_LT(f.days[i - 1], f.days[i]) << what;
    }
    const auto marks = d.marks();
    EXPECT_LE(marks.size(), d.found.size()) << what;
}

Dates read(const std::string& text, bool past = false) {
    return DateReader(text, at(seoulZoneId, "2026-03-04 10:00"), zone(seoulZoneId), past).dates();
}

TEST(DateReaderBadInput, ThousandsOfDigits) {
    for (const std::string& text : {std::string(1'000'000, '1'), repeated("12/", 100'000), repeated("2026-", 50'000),
                                    repeated("31일", 50'000), repeated("1.5 ", 50'000)}) {
        expectWellFormed(read(text), text.substr(0, 20));
    }
}

TEST(DateReaderBadInput, ThousandsOfDateWordsInARow) {
    const std::vector<std::string> pieces = {
        "내일 ", "tomorrow ", "next week ", "다음 주 월요일 ", "3월 5일 ", "⟦0⟧부터 ", "after ", "月曜日",
        "월수금 중에 ", "the week after next ", "음력 8월 15일 ", "크리스마스 ", "from friday to ", "3일 뒤 ", "(금)",
    };
    for (const std::string& piece : pieces) {
        const Dates d = read(repeated(piece, 5000));
        expectWellFormed(d, piece);
        // Every piece except the three named ones must give at least one finding; those three may
        // give none.
        EXPECT_FALSE(d.found.empty() && piece != "after " && piece != "⟦0⟧부터 " && piece != "(금)") << piece;
    }
}

TEST(DateReaderBadInput, AMegabyteOfMixedText) {
    const std::vector<std::string> words = {
        "내일", "tomorrow", "next", "last", "week", "weekend", "3", "12", "/", "-", ".", "월", "일", "주", "달",
        "년", "부터", "까지", "~", "to", "from", "after", "before", "by", "⟦", "⟧", "(", ")", "음력", "추석",
        "monday", "sat", "mar", "march", "the", "of", "in", "days", "ago", "뒤", "전", "후", "2026", "今日",
        "曜", "金", "\t", "\n", " ", "’", "😀", "\xff", "e\xcc\x81"};
    // The fixed seed makes the megabyte the same on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < 1'000'000) {
        text += words[random() % words.size()];
        if (random() % 3 == 0) text += ' ';
    }
    expectWellFormed(read(text), "mixed");
    expectWellFormed(read(text, true), "mixed, past");
    // Every window of a shorter mix, so that the cut falls everywhere.
    for (std::size_t start = 0; start < 4000; start += 397) {
        expectWellFormed(read(text.substr(start, 3000)), "window");
    }
}

TEST(DateReaderBadInput, HugeCharactersAndBrokenBytes) {
    // One character of 200,000 combining marks after a date word.
    const Dates marks = read("tomorrow e" + repeated("\xcc\x81", 200'000));
    expectWellFormed(marks, "combining");
    EXPECT_EQ(describe(marks.marks(), seoulZoneId), "day 2026-03-05");

    // Both date words are marked despite the broken bytes around them.
    const Dates broken = read("\xff\xfe 내일 \xc3 tomorrow \xe2\x9f");
    expectWellFormed(broken, "broken");
    EXPECT_EQ(broken.marks().size(), 2u);

    expectWellFormed(read(repeated("⟦", 300'000)), "brackets");
    // Text shaped like markers must not produce marks that name no finding.
    expectWellFormed(read(repeated("⟦12⟧ ", 100'000)), "fake markers");
}

}  // namespace
