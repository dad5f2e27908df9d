// The readers of mail, draft, meeting and scheduling requests as the finders
// and actions call them, per request over 1000 short requests in English,
// Korean and Japanese, beside the shared find grammar over the same requests;
// the draft reader on its longest request; a draft's RFC 822 text.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Apps/CalendlyWords.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailDraft.hpp"
#include "VelmoranKit/Apps/MailDraftAsk.hpp"
#include "VelmoranKit/Apps/MailFinder.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Apps/MailRoute.hpp"
#include "VelmoranKit/Apps/MeetWords.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {
namespace {

// 20 seeds cycled up to 1000 requests, so each seed appears 50 times.
const std::vector<std::string>& requests() {
    static const std::vector<std::string> made = [] {
        const std::vector<std::string> seeds{
            "find the invoice in my gmail", "what's my tracking number", "쿠팡 송장번호 뭐야", "last email from Acme",
            "what did Sarah say about the budget", "민수님이 예산 관련해서 뭐라고 했지", "draft a reply to Tom: Thanks!",
            "팀장님 메일에 답장 초안 써줘: 확인했습니다", "meet link for standup", "오늘 미트 링크 보내줘",
            "次のミートのリンクを教えて", "30 min calendly link", "이번 주 캘린들리 예약", "カレンドリーのリンクを教えて",
            "can you find my password", "search outlook for the receipt", "who booked me next", "hello there",
            "transcript of the weekly sync", "지메일에서 영수증 찾아 줘"};
        std::vector<std::string> out;
        // When i is a multiple of 3 the request gets " 2" appended: i = 0 and 3 do, i = 1 and 2 do
        // not.
        for (int i = 0; out.size() < 1000; ++i) out.push_back(seeds[i % seeds.size()] + (i % 3 ? "" : " 2"));
        return out;
    }();
    return made;
}

void mailAskParseAfterRoute(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& request : requests()) {
            // Each request is timed twice over: the route name is looked up, then the text that
            // unnamed leaves is parsed.
            benchmark::DoNotOptimize(MailRoute::named(request));
            benchmark::DoNotOptimize(MailAsk::parse(MailRoute::unnamed(request)));
        }
    }
    // Items are counted per request, so the rate reported is requests, not passes over all 1000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}
BENCHMARK(mailAskParseAfterRoute)->Unit(benchmark::kMillisecond);

// The Gmail finder's reader as the planner offers it every request: the
// route (which asks the hub whether each mail app is connected) and the
// mail question, beside the question reader alone above.
void mailFinderReads(benchmark::State& state) {
    // The hub is built from a config map of two string settings, an in-memory store and a default
    // ConnectionNet.
    auto hub = std::make_shared<Connections>(
        Connections::Config(std::map<std::string, std::string>{{"VLGoogleClientID", "1234-abc.apps.googleusercontent.com"},
                                                               {"VLGoogleGmail", "YES"}}),
        std::make_shared<MemoryStore>(), ConnectionNet());
    const MailFinder finder(hub, "gmail");
    std::vector<AskedDraft> drafts;
    // The drafts are built before timing; each one, Korean and Japanese requests included, is
    // tagged "en" with a new calendar.
    for (const auto& request : requests()) {
        AskedDraft draft;
        draft.text = request;
        draft.language = "en";
        draft.calendar = RunRequest::newCalendar();
        drafts.push_back(std::move(draft));
    }
    for (auto _ : state) {
        // The route inside reads() asks the hub about the connected mail apps for every draft, so
        // that lookup is part of each request's time.
        for (const auto& draft : drafts) benchmark::DoNotOptimize(finder.reads(draft));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * drafts.size()));
}
BENCHMARK(mailFinderReads)->Unit(benchmark::kMillisecond);

void mailAskParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        // Unlike the parse after routing, this one gets the full request, app name included.
        for (const auto& request : requests()) benchmark::DoNotOptimize(MailAsk::parse(request));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}
BENCHMARK(mailAskParseAlone)->Unit(benchmark::kMillisecond);

void mailDraftAskParse(benchmark::State& state) {
    for (auto _ : state) {
        // The draft reader over all 1000 requests, most of which ask for no draft.
        for (const auto& request : requests()) benchmark::DoNotOptimize(MailDraftAsk::parse(request));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}
BENCHMARK(mailDraftAskParse)->Unit(benchmark::kMillisecond);

void meetWordsRead(benchmark::State& state) {
    for (auto _ : state) {
        // The meeting reader over the same mixed requests.
        for (const auto& request : requests()) benchmark::DoNotOptimize(MeetWords::read(request));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}
BENCHMARK(meetWordsRead)->Unit(benchmark::kMillisecond);

void calendlyWordsRead(benchmark::State& state) {
    for (auto _ : state) {
        // The scheduling-link reader over the same mixed requests.
        for (const auto& request : requests()) benchmark::DoNotOptimize(CalendlyWords::read(request));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}
BENCHMARK(calendlyWordsRead)->Unit(benchmark::kMillisecond);

void findGrammarRead(benchmark::State& state) {
    // The grammar is built once outside the timed loop and read with "gmail" as the app for every
    // request.
    const FindGrammar grammar{{"gmail", "지메일"}, {"mail", "메일", "invoice"}, true, std::nullopt};
    for (auto _ : state) {
        for (const auto& request : requests()) benchmark::DoNotOptimize(grammar.read(request, "gmail"));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}
BENCHMARK(findGrammarRead)->Unit(benchmark::kMillisecond);

void mailDraftAskParseLongest(benchmark::State& state) {
    // The 22-character prefix plus 2,178 letters gives a request of 2,200 characters.
    const std::string request = "draft a reply to Tom: " + std::string(2178, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(MailDraftAsk::parse(request));
}
BENCHMARK(mailDraftAskParseLongest)->Unit(benchmark::kMicrosecond);

void mailDraftMime(benchmark::State& state) {
    // The 22-byte line is repeated 910 times, 20,020 bytes.
    std::string body;
    while (body.size() < 20'000) body += "A line of the answer.\n";
    // The cut to 20,000 bytes ends the body mid-line, with no final newline; the subject is
    // outside ASCII.
    const MailDraft draft({"a@b.co"}, "예산 관련 회의", body.substr(0, 20'000), std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(draft.mime());
}
BENCHMARK(mailDraftMime)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmoran
