// The date reader per call: a 2,000-character message with several dates, in
// English and in Korean (only its last 1,200 characters are read), a message
// with no date at all (the gate), and texts of growing length made of date
// words, which must cost about the same once past the kept window. Then short
// everyday messages one by one, through the reader and through the reading of
// request times, with the median per message.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/When.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace velmoran;

// Calendars pair a time zone with a locale; English messages are read with this one, Korean with
// Seoul and Japanese with Tokyo.
const platform::Calendar newYork{"gregorian", "America/New_York", "en_US"};
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
// Wednesday 4 March 2026, 10:00 in New York.
const platform::Date now = platform::Date::fromUnix(1772636400.0);

// Repeats sentences until at least length bytes, then cuts to exactly length bytes. sentences must
// not be empty when length is above zero, or the loop never ends. Lengths are in bytes, not
// characters.
std::string fill(const std::string& sentences, std::size_t length) {
    std::string out;
    while (out.size() < length) out += sentences;
    out.resize(length);
    // Back to a whole UTF-8 character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    // A lone lead byte, with no continuation byte after it, is removed here as well.
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out;
}

// At least 1,500 bytes of filler come first, so the dated sentences lie within the last part of
// the text. If the whole text is shorter than 2,000 bytes, fill repeats it from the start and cuts
// at 2,000, so a piece of filler may follow the dates.
std::string englishMessage() {
    const std::string filler =
        "Thanks for the notes from the review, I went through all of them and most are fine as they are. ";
    std::string text;
    while (text.size() < 1500) text += filler;
    text +=
        "Can we meet next tuesday at 3 to go over the draft? If that does not work, friday, march 6 is open, "
        "or any day from march 16 to march 20. The report is due by the 31st, and the budget review is "
        "2 weeks after that. I am away the week after next and back on 2026-04-06. Happy early new year's eve!";
    return fill(text, 2000);
}

// Unlike the English message, this text is not cut by fill, so its length is the filler repeated
// to at least 4,200 bytes plus the dated sentences.
std::string koreanMessage() {
    // Hangul syllables are three bytes: 2,000 characters need about 5,000 bytes.
    const std::string filler = "지난번 회의 자료 잘 받았습니다. 대부분은 그대로 두어도 괜찮을 것 같아요. ";
    std::string text;
    while (text.size() < 4200) text += filler;
    text +=
        "다음 주 화요일 오후 3시에 초안 같이 볼 수 있을까요? 안 되면 3월 6일(금)도 괜찮고, 3월 16일부터 "
        "20일까지 아무 날이나 좋아요. 보고서는 이번 달 말일까지이고 예산 검토는 그로부터 2주 뒤입니다. "
        "저는 다다음 주에 휴가이고 2026년 4월 6일에 돌아와요. 추석 연휴 계획은 내일 얘기해요.";
    return text;
}

void BM_ReadEnglishMessage(benchmark::State& state) {
    const std::string text = englishMessage();
    std::size_t found = 0;
    for (auto _ : state) {
        // A new reader is built in each round, so construction and the reading are both timed.
        DateReader reader(text, now, newYork);
        found = reader.found().size();
        benchmark::DoNotOptimize(found);
    }
    // The counters report the findings of the last round and the size of the input in bytes.
    state.counters["findings"] = static_cast<double>(found);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEnglishMessage)->Unit(benchmark::kMicrosecond);

void BM_ReadKoreanMessage(benchmark::State& state) {
    const std::string text = koreanMessage();
    std::size_t found = 0;
    for (auto _ : state) {
        DateReader reader(text, now, seoul);
        found = reader.found().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["findings"] = static_cast<double>(found);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadKoreanMessage)->Unit(benchmark::kMicrosecond);

void BM_ReadTextWithoutDates(benchmark::State& state) {
    // Plain filler cut to 2,000 bytes, with no date word, measures the reader on text where
    // nothing is found.
    const std::string text = fill("Thanks for the notes, all good as far as I can see here. ", 2000);
    for (auto _ : state) {
        DateReader reader(text, now, newYork);
        benchmark::DoNotOptimize(reader.found().size());
    }
}
BENCHMARK(BM_ReadTextWithoutDates)->Unit(benchmark::kMicrosecond);

// Date words in a row at growing lengths: the cut to the last 1,200
// characters keeps the passes' work flat, and what remains grows linearly.
void BM_ReadDateWordsInARow(benchmark::State& state) {
    // The repeated pattern mixes Korean and English date words, so every length is full of
    // candidates; the Seoul calendar is used.
    const std::string text =
        fill("내일 tomorrow next week 3월 5일 from friday to monday 3 days ago 12/25 ", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        DateReader reader(text, now, seoul);
        benchmark::DoNotOptimize(reader.found().size());
    }
    // Bytes processed is iterations times the text size, so the report shows throughput for each
    // length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// Runs at 1,000, 10,000, 100,000 and 1,000,000 bytes.
BENCHMARK(BM_ReadDateWordsInARow)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

// --- everyday messages, per message --------------------------------------------
//
// Short messages as people type them, read one by one; each benchmark times
// every message on its own and reports the median and the 90th percentile
// per message in microseconds (the iteration time is the whole set).

// With a date or a time.
const std::vector<std::string> englishDated = {
    "Can we meet tomorrow at 3?",
    "Lunch on Friday works for me",
    "Is June 12 a holiday?",
    "The report is due next Tuesday",
    "Let's do the call at 9:30 am",
    "I'm out the last week of April",
    "Tuesday to Thursday next week is fine",
    "We fly back the day after Thanksgiving",
    "Conference is Mar 9-11 in Denver",
    "Can you do 3pm PT on Thursday?",
    "Dinner tonight at 7?",
    "Dentist on the 14th at 10",
    "Sprint review is on 3/18",
    "I'll send it by end of day Friday",
    "How about next Monday morning?",
    "Party is on Saturday from 6 to 9 pm",
    "Move the standup to 10:15 tomorrow",
    "She arrives on March 22",
    "The store opens at 8 on weekdays",
    "Let's catch up in 2 weeks",
    "Rent is due on the 1st",
    "Meeting moved to Wednesday afternoon",
    "Are you free this weekend?",
    "Flight leaves at 6:45 am on the 20th",
    "We close early on Christmas Eve",
    "See you at noon",
    "Booked the room for Thursday 2-4pm",
    "Can we push it to next week?",
    "The kickoff is 9:30 UTC on Monday",
    "Vacation from July 1 to July 12",
    "Call me back in 30 minutes",
    "Pickup is at half past four",
    "Please reply by Wednesday",
    "Doctor appointment Tue at 11",
    "New Year's Eve plans?",
    "Let's meet between 1 and 3 tomorrow",
    "Deadline is 2026-04-15",
    "Yoga class every Monday at 7 pm",
    "I'll be home around 6ish",
    "We ship on Monday, Jan 12",
    "Demo is at 4pm CET tomorrow",
    "I'm off the first week of May",
    "Breakfast at 8 on Sunday?",
    "Webinar 2pm Pacific next Thursday",
    "The game starts at 7:05 tonight",
    "Can we do Friday the 13th?",
    "Back in the office on the 9th",
    "The sale ends this Sunday",
    "Interview scheduled for 10 am Monday",
    "Payment due 15/1/2027",
    "Check-in is after 3 pm",
    "Team lunch next Friday at 12:30",
    "Book club on the last Thursday of the month",
    "Our anniversary is on Valentine's Day",
    "Drinks after work tomorrow?",
    "Meet at the cafe at 5:30",
    "The exam is in three days",
    "Let's talk Monday at 9",
    "Halloween party at 8 pm",
    "Can you make it on the 21st?",
};

// Without a date or a time word.
const std::vector<std::string> englishPlain = {
    "Thanks, that looks great!",
    "Can you send me the file?",
    "I love this song",
    "Where did you put the keys?",
    "Sounds good to me",
    "Please review the draft when you can",
    "The cat knocked over the plant again",
    "Did you see the news?",
    "I'm running late, sorry",
    "What should we cook?",
    "Happy to help with that",
    "The printer is jammed again",
    "Could you pick up some milk?",
    "Great job on the presentation",
    "I think the link is broken",
    "Let me know what you think",
    "We ship 2 a day",
    "She got 7/10 on the quiz",
    "Sun is out, finally",
    "Who is bringing the snacks?",
    "Not sure about the color",
    "Can you call the plumber?",
    "The wifi password is on the fridge",
    "I'll think about it",
    "That restaurant was amazing",
    "Please water the plants",
    "Have you tried turning it off and on?",
    "My phone battery is dying",
    "Good luck with the interview",
    "I need a bigger desk",
    "The kids loved the park",
    "Could you forward me that email?",
    "This coffee is too strong",
    "I agree with Sam on this",
    "We should order more paper",
    "Nice photo!",
    "Is the door locked?",
    "Let's keep it simple",
    "I found your umbrella",
    "Send my best to your family",
};

// Korean and Japanese, with and without dates.
const std::vector<std::string> cjk = {
    "내일 오후 3시에 만나요",
    "다음 주 화요일 회의 가능해요?",
    "18일(금) 오후 2시 어때요?",
    "이번 주말에 시간 있어?",
    "3월 5일까지 보내주세요",
    "모레 점심 같이 먹자",
    "지난주 금요일에 보낸 메일 확인했어요",
    "수요일부터 금요일까지 출장이에요",
    "추석 연휴에 뭐 해?",
    "2주 뒤에 다시 연락드릴게요",
    "감사합니다. 잘 받았어요",
    "오늘 저녁 7시 반 예약했어",
    "회의실 예약 부탁드려요",
    "다음 달 10일에 이사해요",
    "좋은 하루 보내세요",
    "明日の午後3時に会いましょう",
    "来週の月曜日は休みです",
    "2026年4月6日に戻ります",
    "月曜から金曜まで出張です",
    "今日は忙しいです",
    "3月20日までに送ってください",
    "ありがとうございます",
    "金曜日の夜はどうですか",
    "あさって10時に電話します",
    "再来週の水曜日に会議があります",
    "資料を確認しました",
    "今夜7時に予約しました",
    "火曜から木曜まで東京にいます",
    "よろしくお願いします",
    "5月3日(土)の予定は？",
};

using Clock = std::chrono::steady_clock;

template <class Read>
void perMessage(benchmark::State& state, const std::vector<std::string>& messages, Read read) {
    // spent[i] adds up the time of message i over all rounds; each message is timed on its own
    // between two steady-clock reads.
    std::vector<double> spent(messages.size(), 0.0);
    std::int64_t rounds = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const auto start = Clock::now();
            read(messages[i]);
            spent[i] += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
        ++rounds;
    }
    // With no rounds there is nothing to average, and no counters are set.
    if (rounds == 0) return;
    // Turns each sum into the mean time of one message per round, then sorts the means to read
    // ranks.
    for (double& s : spent) s /= static_cast<double>(rounds);
    std::sort(spent.begin(), spent.end());
    // The median is the entry at index size / 2 and the 90th percentile the one at size × 9 / 10;
    // with 40 messages these are the entries at indexes 20 and 36.
    state.counters["median_us"] = spent[spent.size() / 2];
    state.counters["p90_us"] = spent[spent.size() * 9 / 10];
    state.counters["max_us"] = spent.back();
    state.counters["messages"] = static_cast<double>(messages.size());
}

const std::vector<std::string>& englishAll() {
    // Built once, on the first call: the dated messages first, then the plain ones. The first call
    // happens before perMessage starts its loop, so building is never timed.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out = englishDated;
        out.insert(out.end(), englishPlain.begin(), englishPlain.end());
        return out;
    }();
    return all;
}

// Japanese messages are read with this calendar; see isJapanese.
const platform::Calendar tokyo{"gregorian", "Asia/Tokyo", "ja_JP"};

// Builds a reader and asks for its findings, the same work as the long-message benchmarks above.
void readWith(const std::string& m, const platform::Calendar& calendar) {
    DateReader reader(m, now, calendar);
    benchmark::DoNotOptimize(reader.found().size());
}
// Reads the message as a request time, the second path these benchmarks compare with the reader.
void parseWith(const std::string& m, const platform::Calendar& calendar) {
    benchmark::DoNotOptimize(When::parse(m, now, calendar));
}
// Picks the Tokyo calendar for a message that contains either byte sequence, and Seoul for any
// other message in the mixed list.
bool isJapanese(const std::string& m) { return m.find("\xE3\x81") != std::string::npos || m.find("\xE6") != std::string::npos; }

// This list mixes dated and plain messages, so its median and percentiles cover both kinds.
void BM_Reader_EnglishEveryday(benchmark::State& state) {
    perMessage(state, englishAll(), [](const std::string& m) { readWith(m, newYork); });
}
BENCHMARK(BM_Reader_EnglishEveryday)->Unit(benchmark::kMicrosecond);

// The plain messages alone show the cost of messages in which nothing is found.
void BM_Reader_EnglishWithoutDates(benchmark::State& state) {
    perMessage(state, englishPlain, [](const std::string& m) { readWith(m, newYork); });
}
BENCHMARK(BM_Reader_EnglishWithoutDates)->Unit(benchmark::kMicrosecond);

// The calendar is chosen for each message before it is read, so that choice is inside the timed
// call.
void BM_Reader_KoreanJapanese(benchmark::State& state) {
    perMessage(state, cjk, [](const std::string& m) { readWith(m, isJapanese(m) ? tokyo : seoul); });
}
BENCHMARK(BM_Reader_KoreanJapanese)->Unit(benchmark::kMicrosecond);

// The same messages as the reader benchmark, read as request times, so the two sets of counters
// compare directly.
void BM_When_EnglishEveryday(benchmark::State& state) {
    perMessage(state, englishAll(), [](const std::string& m) { parseWith(m, newYork); });
}
BENCHMARK(BM_When_EnglishEveryday)->Unit(benchmark::kMicrosecond);

void BM_When_EnglishWithoutDates(benchmark::State& state) {
    perMessage(state, englishPlain, [](const std::string& m) { parseWith(m, newYork); });
}
BENCHMARK(BM_When_EnglishWithoutDates)->Unit(benchmark::kMicrosecond);

void BM_When_KoreanJapanese(benchmark::State& state) {
    perMessage(state, cjk, [](const std::string& m) { parseWith(m, isJapanese(m) ? tokyo : seoul); });
}
BENCHMARK(BM_When_KoreanJapanese)->Unit(benchmark::kMicrosecond);

void BM_When_LongMessages(benchmark::State& state) {
    // The three long texts are built once, when the benchmark first runs; the Korean one is read
    // with Seoul and the other two with New York.
    static const std::vector<std::string> messages = {englishMessage(), koreanMessage(),
                                                      fill("Thanks for the notes, all good as far as I can see here. ", 2000)};
    perMessage(state, messages, [](const std::string& m) { parseWith(m, m == koreanMessage() ? seoul : newYork); });
}
BENCHMARK(BM_When_LongMessages)->Unit(benchmark::kMicrosecond);

}  // namespace
