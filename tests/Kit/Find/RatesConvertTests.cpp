// The euro reference rates (the feed, the cache's states, the next
// publication, the download against a local server under the bank's name)
// and the conversion finder's answers in three languages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <httplib.h>
#include "Platform/Foundation/Json.hpp"
#include <unicode/locid.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/ConvertFinder.hpp"
#include "VelmoranKit/Find/EuroRates.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "tests/support/InLocale.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using testing::InLocale;

// timegm reads the fields as UTC, so expectations don't depend on the test machine's zone.
Date utc(int y, int m, int d, int h, int min) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = min;
    return Date::fromUnix(static_cast<double>(timegm(&t)));
}

// Renders a minimal daily feed: one dated Cube holding currency and rate Cubes. Every attribute is
// quoted with the chosen character, so both quote styles can be tested.
std::string feed(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& day = "2026-12-11",
                 char quote = '\'') {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gesmes:Envelope><Cube><Cube time=" +
                       std::string(1, quote) + day + std::string(1, quote) + ">\n";
    for (const auto& [code, rate] : rows)
        text += "<Cube currency=" + std::string(1, quote) + code + std::string(1, quote) + " rate=" +
                std::string(1, quote) + rate + std::string(1, quote) + "/>\n";
    return text + "</Cube></Cube></gesmes:Envelope>\n";
}

// Ten currencies including USD, the shape read accepts.
std::vector<std::pair<std::string, std::string>> usual() {
    return {{"USD", "1.0500"}, {"JPY", "157.00"}, {"KRW", "1449.5"}, {"GBP", "0.8300"}, {"CHF", "0.9300"},
            {"CAD", "1.4900"}, {"AUD", "1.6300"}, {"CNY", "7.6300"}, {"SEK", "11.500"}, {"NOK", "11.700"}};
}

TEST(EuroRates, readsTheFeed) {
    const Date now = utc(2026, 12, 11, 16, 0);
    // read keeps the feed's day and stamps fetched with the given now.
    const auto rates = EuroRates::read(feed(usual()), now);
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->day, "2026-12-11");
    EXPECT_EQ(rates->perEuro.size(), 10u);
    EXPECT_EQ(rates->fetched, now);
    EXPECT_TRUE(EuroRates::read(feed(usual(), "2026-12-11", '"'), now));

    auto nine = usual();
    nine.pop_back();
    // Nine rows, or ten rows without USD, make read give nothing.
    EXPECT_FALSE(EuroRates::read(feed(nine), now));
    auto noDollar = usual();
    noDollar[0] = {"HUF", "410"};
    EXPECT_FALSE(EuroRates::read(feed(noDollar), now));
    auto odd = usual();
    odd.push_back({"usd", "1.1"});  // a later entry replaces, lower case read upper
    // A zero rate and a rate in exponent form ("1e5") are dropped without failing the whole read.
    odd.push_back({"ZAR", "0"});
    odd.push_back({"PLN", "1e5"});
    const auto read = EuroRates::read(feed(odd), now);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->perEuro.at("USD"), 1.1);
    EXPECT_FALSE(read->perEuro.contains("ZAR"));
    EXPECT_FALSE(read->perEuro.contains("PLN"));
    EXPECT_FALSE(EuroRates::read("<html>Service unavailable</html>", now));

    // rate(from, to) is perEuro[to] / perEuro[from], with EUR counted as 1, so one dollar is
    // 1449.5 / 1.05 ≈ 1380.48 won. An unknown code gives nullopt.
    EXPECT_EQ(rates->rate("EUR", "EUR"), 1.0);
    EXPECT_DOUBLE_EQ(*rates->rate("USD", "EUR"), 1 / 1.05);
    EXPECT_DOUBLE_EQ(*rates->rate("USD", "KRW"), 1449.5 / 1.05);
    EXPECT_EQ(rates->rate("USD", "XYZ"), std::nullopt);
    EuroRates extreme = *rates;
    // 1e300 / 1e-300 = 1e600 overflows a double.
    extreme.perEuro["TNY"] = 1e-300;
    extreme.perEuro["BIG"] = 1e300;
    EXPECT_EQ(extreme.rate("TNY", "BIG"), std::nullopt);  // beyond a double: no invented amount

    // date() places the dashed day at 11:00 UTC, and a day without dashes does not read.
    EXPECT_EQ(rates->date(), utc(2026, 12, 11, 11, 0));
    EuroRates undashed = *rates;
    undashed.day = "20261211";
    EXPECT_EQ(undashed.date(), std::nullopt);
}

TEST(ECBRates, nextPublication) {
    // The next publication is the next weekday at 16:05 Frankfurt time: 15:05 UTC in winter and
    // 14:05 UTC in summer. Friday leads to Monday, and 24 December leads to the 25th. A day that
    // doesn't read gives distantPast, which lies before any now.
    EXPECT_EQ(ECBRates::next("2026-12-11"), utc(2026, 12, 14, 15, 5));
    EXPECT_EQ(ECBRates::next("2026-07-03"), utc(2026, 7, 6, 14, 5));
    EXPECT_EQ(ECBRates::next("2026-12-24"), utc(2026, 12, 25, 15, 5));
    EXPECT_EQ(ECBRates::next("2026-12"), Date::distantPast());
    EXPECT_EQ(ECBRates::next(""), Date::distantPast());
}

// Each test gets a rates file in a temporary home and a manual clock. The fetcher counts its calls
// and throws the stored error if one is set, else returns text.
class RatesCache : public ::testing::Test {
protected:
    std::optional<std::filesystem::path> file() const { return home.path() / "rates.json"; }
    ECBRates source() {
        return ECBRates(file(), [this](const Patience&, std::stop_token) -> std::string {
            ++fetches;
            if (error) std::rethrow_exception(error);
            return text;
        }, clock);
    }
    void keep(const EuroRates& rates) {
        std::ofstream(*file()) << nlohmann::json(rates).dump();
    }

    testing::TempHome home;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::string text = feed(usual(), "2026-12-14");
    std::exception_ptr error;
    int fetches = 0;
};

TEST_F(RatesCache, everyStateOfTheCache) {
    auto rates = source();
    // None: fetched and kept; then a failure with nothing kept.
    const Date friday = utc(2026, 12, 11, 16, 0);  // 17:00 in Frankfurt
    // With no file, the first call fetches, returns fresh rates and writes the file.
    const auto first = rates.rates(friday, {});
    EXPECT_FALSE(first.stale);
    EXPECT_EQ(fetches, 1);
    ASSERT_TRUE(std::filesystem::exists(*file()));
    std::filesystem::remove(*file());
    // With the file gone and the feed offline there is nothing to fall back on, so the call throws
    // RatesUnreachable.
    error = std::make_exception_ptr(NetError(NetError::offline));
    EXPECT_THROW(rates.rates(friday, {}), RatesUnreachable);

    // These kept rates carry Friday's day and were fetched Friday at 16:00 UTC.
    EuroRates kept = *EuroRates::read(feed(usual()), friday);
    struct Row {
        const char* what;
        Date now;
        bool fails;
        int fetches;
        bool stale;
    };
    // A fetch happens once now reaches the next publication after the kept day, Monday 15:05 UTC,
    // and not one second earlier. A fetched time later than now also forces a fetch. Whenever a
    // due fetch fails, the kept rates come back marked stale.
    const Row rows[] = {
        {"ten minutes on, with a publication between", friday.adding(600), false, 0, false},
        {"Saturday", utc(2026, 12, 12, 10, 0), false, 0, false},
        {"Monday 16:04:59 in Frankfurt", utc(2026, 12, 14, 15, 4).adding(59), false, 0, false},
        {"Monday 16:05 in Frankfurt", utc(2026, 12, 14, 15, 5), false, 1, false},
        {"Monday 16:05, the feed down", utc(2026, 12, 14, 15, 5), true, 1, true},
        {"fetched after now", friday.adding(-60), false, 1, false},
        {"fetched after now, the feed down", friday.adding(-60), true, 1, true},
    };
    for (const auto& row : rows) {
        // The file and the counter are reset for every row, so rows don't depend on each other's
        // writes.
        keep(kept);
        fetches = 0;
        error = row.fails ? std::make_exception_ptr(NetError(NetError::timedOut)) : nullptr;
        const auto answer = rates.rates(row.now, {});
        EXPECT_EQ(fetches, row.fetches) << row.what;
        EXPECT_EQ(answer.stale, row.stale) << row.what;
        // The day shows whose rates came back: the new feed's only after a successful fetch.
        EXPECT_EQ(answer.rates.day, row.fetches && !row.fails ? "2026-12-14" : "2026-12-11") << row.what;
    }

    // A feed that reads as no rates counts as a failure; a broken file as none.
    keep(kept);
    error = nullptr;
    // The feed reads as no rates, so the kept Friday rates come back stale.
    text = "<html>maintenance</html>";
    EXPECT_TRUE(rates.rates(utc(2026, 12, 14, 16, 0), {}).stale);
    // An empty file, non-JSON text, a file missing fetched, or one with wrongly typed fields
    // counts as no cache. With the feed still unreadable, the call throws.
    for (const char* broken : {"", "not json", R"({"day":"2026-12-11","perEuro":{}})", R"({"day":1,"perEuro":{},"fetched":0})"}) {
        std::ofstream(*file()) << broken;
        EXPECT_THROW(rates.rates(friday, {}), RatesUnreachable) << broken;
    }
    // A cached day that does not read is due at once after the hour.
    EuroRates undated = kept;
    // The day "soon" makes next give distantPast, so a fetch happens although the kept rates are
    // only an hour old.
    undated.day = "soon";
    keep(undated);
    text = feed(usual(), "2026-12-14");
    fetches = 0;
    EXPECT_EQ(rates.rates(friday.adding(3600), {}).rates.day, "2026-12-14");
    EXPECT_EQ(fetches, 1);

    // A stop while fetching is a stop, never stale rates.
    keep(kept);
    std::stop_source stop;
    ECBRates stopping(file(), [&](const Patience&, std::stop_token) -> std::string {
        stop.request_stop();
        throw platform::Cancelled{};
    }, clock);
    // Tuesday 10:00 UTC is past Monday's publication, so a fetch is attempted, and its Cancelled
    // comes out as it is.
    EXPECT_THROW(stopping.rates(utc(2026, 12, 15, 10, 0), stop.get_token()), platform::Cancelled);

    // Without a container nothing is kept and every failure is unreachable.
    ECBRates nowhere(std::nullopt, [](const Patience&, std::stop_token) -> std::string { throw NetError(NetError::lost); });
    EXPECT_THROW(nowhere.rates(friday, {}), RatesUnreachable);
    // The second call fails the same way, so nothing left over from the first call changes the
    // answer.
    EXPECT_THROW(nowhere.rates(friday, {}), RatesUnreachable);
}

TEST_F(RatesCache, RatesThatCannotBeKeptAreGivenAndTheRefusalIsReported) {
    testing::CapturedFailures failures;
    // A directory under rates.json makes that path a directory, so writing the file fails.
    std::filesystem::create_directories(*file() / "in the way");
    const auto answer = source().rates(utc(2026, 12, 11, 16, 0), {});
    EXPECT_FALSE(answer.stale);
    EXPECT_EQ(answer.rates.day, "2026-12-14");
    // The fetched rates are still returned fresh, and the failed write is reported exactly once.
    EXPECT_EQ(failures.all().size(), 1u);
}

// The environment key that tells a child process its role.
constexpr const char* rateRole = "VELMORAN_RATES_ROLE";

TEST(RatesChild, fetchesAndKeeps) {
    const std::string role = testing::childSetting(rateRole);
    // The test only runs as a child with a role. Each role writes a different day into the shared
    // container's file.
    if (role.empty()) GTEST_SKIP() << "run by ECBRates.twoProcessesKeepRatesAtOnce";
    const auto container = platform::AppGroup::container();
    ASSERT_TRUE(container);
    const std::string day = role == "first" ? "2026-12-14" : "2026-12-15";
    ECBRates rates(*container / "rates.json",
                   [&](const Patience&, std::stop_token) -> std::string { return feed(usual(), day); });
    // A day apart each time, so every call is due a fetch and writes the file.
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(rates.rates(utc(2027, 1, 1, 12, 0).adding(i * 86400.0), {}).stale);
}

// Both children write the same file at the same time. Afterwards the file still parses whole, with
// ten rates and one of the two days, so writes never interleave within it.
TEST(ECBRates, twoProcessesKeepRatesAtOnce) {
    testing::TempHome home;
    testing::SelfProcess first("RatesChild.fetchesAndKeeps", {{rateRole, "first"}});
    testing::SelfProcess second("RatesChild.fetchesAndKeeps", {{rateRole, "second"}});
    ASSERT_EQ(first.wait(), 0);
    ASSERT_EQ(second.wait(), 0);
    // The file is whole: the last writer's rates.
    std::ifstream in(*platform::AppGroup::container() / "rates.json");
    const auto kept = nlohmann::json::parse(in).get<EuroRates>();
    EXPECT_TRUE(kept.day == "2026-12-14" || kept.day == "2026-12-15");
    EXPECT_EQ(kept.perEuro.size(), 10u);
}

const testing::TlsCertificates& bankCertificates() {
    static const testing::TlsCertificates shared({"www.ecb.europa.eu"});
    return shared;
}

// download requests the daily XML path from the bank's host with Accept "application/xml,
// text/xml" and returns the body unchanged.
TEST(ECBRatesDownload, theFeedFromTheBanksHost) {
    testing::LocalServer server{&bankCertificates()};
    std::string accept;
    int status = 200;
    std::string body = feed(usual());
    server.routes().Get("/stats/eurofxref/eurofxref-daily.xml", [&](const httplib::Request& req, httplib::Response& res) {
        accept = req.get_header_value("Accept");
        res.status = status;
        res.set_content(body, "text/xml");
    });
    server.start();
    const int port = server.port();
    PublicNet::setNet(PublicNet::make([port](platform::Http::Configuration& settings) {
        settings.extraAuthorities = bankCertificates().authorityFile();
        settings.loopbackPorts["www.ecb.europa.eu"] = port;
    }));
    EXPECT_EQ(ECBRates::download(Patience(5s), {}), body);
    EXPECT_EQ(accept, "application/xml, text/xml");

    const auto failure = [&]() -> std::optional<NetError::Case> {
        try {
            ECBRates::download(Patience(5s), {});
        } catch (const NetError& error) {
            return error.value;
        }
        return std::nullopt;
    };
    // A 503 and a body that is not UTF-8 are broken, and a body of 200,001 bytes is tooBig.
    status = 503;
    EXPECT_EQ(failure(), NetError::broken);
    status = 200;
    body = "\xff\xfe<Cube/>";
    EXPECT_EQ(failure(), NetError::broken);
    body = std::string(200'001, 'x');
    EXPECT_EQ(failure(), NetError::tooBig);
    std::stop_source stop;
    // A stop requested before the call makes download throw Cancelled.
    stop.request_stop();
    EXPECT_THROW(ECBRates::download(Patience(5s), stop.get_token()), platform::Cancelled);
    // Clears the shared net so later tests don't reach this server.
    PublicNet::setNet(nullptr);
}

// Rates answered from memory, or a failure.
class FixedRates : public RateSource {
public:
    // Counts every ask, so tests can prove when no rates were needed.
    Answer rates(Date, std::stop_token) override {
        ++asked;
        if (error) std::rethrow_exception(error);
        return {rates_, stale};
    }
    // USD at 1 makes the per-euro values equal per-dollar ones: 1380.5 won and 149.25 yen to the
    // dollar.
    EuroRates rates_ = *EuroRates::read(feed({{"USD", "1"}, {"KRW", "1380.5"}, {"JPY", "149.25"}, {"GBP", "0.8"},
                                              {"CHF", "0.9"}, {"CAD", "1.3"}, {"AUD", "1.5"}, {"CNY", "7.1"},
                                              {"SEK", "10"}, {"NOK", "10"}}),
                                        Date{});
    bool stale = false;
    std::exception_ptr error;
    int asked = 0;
};


class Converting : public ::testing::Test {
protected:
    ConvertFinder finder() { return ConvertFinder(rates, platform::Locale{"en_US"}, calendar); }
    // said is the user's own wording of the amount, and lead is the text before it. Given both,
    // the line keeps them and puts the result in parentheses.
    ConvertFinder::Worked work(Conversion conversion, std::string language = "en", std::string said = "",
                               std::string lead = "") {
        const ConvertAsk ask{std::move(conversion), std::move(said), std::move(lead), std::move(language)};
        return finder().work(ask, now, {});
    }
    std::string refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.text();
        }
        return "no refusal";
    }

    std::shared_ptr<FixedRates> rates = std::make_shared<FixedRates>();
    platform::Calendar calendar{"gregorian", "Asia/Tokyo", "en_US"};
    Date now = utc(2026, 12, 11, 6, 5);  // Friday 15:05 in Tokyo
};

TEST_F(Converting, moneyAndRates) {
    // 20 × 1380.5 = 27,610 won, shown without decimals. Korean puts 원 after the number instead of
    // ₩ before it.
    const auto dollars = work(Conversion{Conversion::Money{20, "USD", "KRW"}});
    EXPECT_EQ(dollars.line, "$20 ≈ ₩27,610");
    EXPECT_EQ(dollars.answer, "₩27,610");
    EXPECT_FALSE(dollars.stale);
    EXPECT_EQ(work(Conversion{Conversion::Money{20, "USD", "KRW"}}, "ko").line, "$20 ≈ 27,610원");
    // 120 × 1380.5 = 165,660.
    EXPECT_EQ(work(Conversion{Conversion::Money{120, "USD", "KRW"}}, "en", "$120", "The room is").line,
              "The room is $120 (≈ ₩165,660)");

    rates->stale = true;
    // Stale rates add their day to the line in the asked language.
    EXPECT_TRUE(work(Conversion{Conversion::Money{20, "USD", "KRW"}}).line.ends_with(" (rates of Dec 11)"));
    EXPECT_TRUE(work(Conversion{Conversion::Money{20, "USD", "KRW"}}, "ko").line.ends_with(" (12월 11일 환율)"));
    EXPECT_TRUE(work(Conversion{Conversion::Money{20, "USD", "KRW"}}, "ja").line.ends_with(" (12月11日のレート)"));
    rates->stale = false;

    // A rate line shows one unit with the target's digits, ₩1,380.50. Yen are shown per 100, since
    // 100 / 149.25 ≈ $0.6700. With 1/0.00072 won to the euro and so to the dollar, 1,000 won make
    // $0.7200.
    EXPECT_EQ(work(Conversion{Conversion::Rate{"USD", "KRW"}}).line, "$1 ≈ ₩1,380.50");
    EXPECT_EQ(work(Conversion{Conversion::Rate{"JPY", "USD"}}).line, "¥100 ≈ $0.6700");
    rates->rates_.perEuro["KRW"] = 1 / 0.00072;
    EXPECT_EQ(work(Conversion{Conversion::Rate{"KRW", "USD"}}).line, "₩1,000 ≈ $0.7200");

    // Refusals: no target, a missing code (the target, else the source), no rates.
    EXPECT_EQ(refusal([&] { work(Conversion{Conversion::Money{20, "USD", std::nullopt}}); }),
              "There's nothing to convert in that.");
    EXPECT_EQ(refusal([&] { work(Conversion{Conversion::Money{20, "USD", "HUF"}}); }),
              "The European Central Bank has no rate for HUF.");
    EXPECT_EQ(refusal([&] { work(Conversion{Conversion::Money{20, "HUF", "USD"}}); }),
              "The European Central Bank has no rate for HUF.");
    rates->error = std::make_exception_ptr(RatesUnreachable{});
    EXPECT_EQ(refusal([&] { work(Conversion{Conversion::Money{20, "USD", "KRW"}}); }),
              "The exchange rates couldn't be fetched. Check the connection and try again.");
    rates->error = std::make_exception_ptr(platform::Cancelled{});
    // Cancelled passes through as it is and is not turned into a refusal.
    EXPECT_THROW(work(Conversion{Conversion::Money{20, "USD", "KRW"}}), platform::Cancelled);
}

TEST_F(Converting, measuresClocksTipsAndDays) {
    // Measures never ask for rates. 168 cm is 66.14 in, which is 5 ft 6.1 in, marked ≈ because it
    // is inexact, while 72 in is exactly 6 ft and gets "=".
    const auto height = work(Conversion{Conversion::Measured{168, "cm", "ft"}});
    EXPECT_EQ(height.line, "168 cm ≈ 5 ft 6.1 in");
    EXPECT_EQ(height.answer, "5 ft 6.1 in");
    EXPECT_EQ(work(Conversion{Conversion::Measured{72, "in", "ft"}}).line, "72 in = 6 ft");
    // The user's own wording replaces the amount at the start of the line.
    EXPECT_TRUE(work(Conversion{Conversion::Measured{70, "in", "cm"}}, "en", "5′10″").line.starts_with("5′10″ "));
    EXPECT_EQ(rates->asked, 0);

    const auto utcZone = Zone::named("utc"), tokyo = Zone::named("tokyo");
    ASSERT_TRUE(utcZone && tokyo);
    // Clock times are minutes after midnight: 20:00 UTC is 05:00 the next day in Tokyo. With no
    // source zone the calendar's zone is "here", so 9:00 in Tokyo is 12 AM UTC.
    const auto clock = work(Conversion{Conversion::Clock{20 * 60, utcZone, tokyo}});
    EXPECT_EQ(clock.line, "8 PM UTC = 5 AM in Tokyo (next day)");
    EXPECT_EQ(clock.answer, "5 AM (next day)");
    EXPECT_TRUE(work(Conversion{Conversion::Clock{20 * 60, utcZone, tokyo}}, "ja").line.ends_with("（翌日）"));
    EXPECT_TRUE(work(Conversion{Conversion::Clock{9 * 60, std::nullopt, utcZone}}).line.ends_with(" here = 12 AM UTC"));

    // Now in a zone gives that zone's clock at now, 15:05 Friday in Tokyo. The Japanese line, with
    // the zone named in Japanese, uses its own date and time layout.
    const auto there = work(Conversion{Conversion::Now{*tokyo}});
    EXPECT_EQ(there.line, "3:05 PM, Friday (Dec 11) in Tokyo");
    EXPECT_EQ(there.answer, "3:05 PM");
    const auto japanese = work(Conversion{Conversion::Now{*Zone::named("東京")}}, "ja");
    EXPECT_EQ(japanese.line, "東京 12月11日(金) 午後3時5分");

    const auto tip = work(Conversion{Conversion::Tip{20, 80, 3, "USD"}});
    // 20% of $80 is $16 and the total is $96, which split three ways is $32 each. The answer is
    // the share, or the tip alone when there is no split.
    EXPECT_EQ(tip.line, "20% tip on $80 = $16.00, total $96.00, $32.00 each for 3");
    EXPECT_EQ(tip.answer, "$32.00 each");
    EXPECT_EQ(work(Conversion{Conversion::Tip{20, 80, std::nullopt, "USD"}}).answer, "$16.00");
    EXPECT_EQ(work(Conversion{Conversion::Tip{10, 100, std::nullopt, std::nullopt}}).answer, "$10.00");  // en_US: dollars

    const Date later = now.adding(3 * 86400.0);
    // Until counts whole days, with the singular at one day. Korean and Japanese answers are the
    // number and its unit alone.
    EXPECT_TRUE(work(Conversion{Conversion::Until{later}}).line.starts_with("3 days until "));
    EXPECT_TRUE(work(Conversion{Conversion::Until{now.adding(86400.0)}}).line.starts_with("1 day until "));
    EXPECT_EQ(work(Conversion{Conversion::Until{later}}, "ko").answer, "3일");
    EXPECT_EQ(work(Conversion{Conversion::Until{later}}, "ja").answer, "3日");
    // As a lead, the said words take a capital and a colon. Words of punctuation only leave just
    // the date, so the line equals the answer.
    EXPECT_TRUE(work(Conversion{Conversion::Day{later}}, "en", "on monday?").line.starts_with("On monday: "));
    EXPECT_EQ(work(Conversion{Conversion::Day{later}}, "en", " ?? ").line, work(Conversion{Conversion::Day{later}}).answer);
    // 03:00 UTC on 5 January 2027 is noon on that Tuesday in Tokyo.
    EXPECT_EQ(ConvertFinder::jaDay(utc(2027, 1, 5, 3, 0), calendar, now), "2027年1月5日(火)");
}

TEST_F(Converting, itemsAndNotes) {
    AskedDraft draft;
    draft.text = "100 dollars in euros";
    draft.language = "en";
    draft.now = now;
    draft.calendar = calendar;
    auto source = finder();
    // reads turns a draft that names currencies into an ask whose words are the two codes, and a
    // draft with nothing to convert into nullopt.
    const auto ask = source.reads(draft);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->words, "USD EUR");
    draft.text = "see you at the station";
    EXPECT_EQ(source.reads(draft), std::nullopt);
    FindAsk nothing = *ask;
    nothing.draft = "see you at the station";
    // find reads the ask's draft again, so a draft with nothing to convert is refused even though
    // the ask's words are set.
    EXPECT_EQ(refusal([&] { source.find(nothing, now, {}); }), "There's nothing to convert in that.");

    rates->stale = true;
    // The item's date is the rates' day at 11:00 UTC, and its id is built from its title.
    const auto items = source.find(*ask, now, {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].app, "convert");
    EXPECT_EQ(items[0].subtitle, "European Central Bank");
    EXPECT_EQ(items[0].state, "stale");
    EXPECT_EQ(items[0].date, utc(2026, 12, 11, 11, 0));
    EXPECT_EQ(items[0].id, "convert/" + items[0].title);
    // The note depends on the state, stale or fresh, and is nullopt for any other app or no item.
    EXPECT_EQ(ConvertFinder::note(items[0]), "The last rates on this iPhone, of Dec 11: newer ones couldn't be fetched.");
    FoundItem fresh = items[0];
    fresh.state.reset();
    EXPECT_EQ(ConvertFinder::note(fresh), "European Central Bank rates of Dec 11. For information only.");
    fresh.app = "weather";
    EXPECT_EQ(ConvertFinder::note(fresh), std::nullopt);
    EXPECT_EQ(ConvertFinder::note(std::nullopt), std::nullopt);

    EuroRates odd;
    odd.day = "2026-13-01";
    // of gives an empty string when the day does not read, whether the month is 13 or the day is
    // missing.
    EXPECT_EQ(ConvertFinder::of(odd, "en"), "");
    odd.day = "2026-12";
    EXPECT_EQ(ConvertFinder::of(odd, "ko"), "");

    ConvertAsk tip{Conversion{Conversion::Tip{}}, "", "", "en"};
    // words gives "tip" for a tip. For money it gives the source code, a space and the target
    // code, so a missing target leaves a trailing space. A worked sum gives "sum".
    EXPECT_EQ(tip.words(), "tip");
    tip.conversion = Conversion{Conversion::Money{1, "USD", std::nullopt}};
    EXPECT_EQ(tip.words(), "USD ");
    tip.conversion = Conversion{Conversion::Worked{}};
    EXPECT_EQ(tip.words(), "sum");
}

}  // namespace
}  // namespace velmoran
