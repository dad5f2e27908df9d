// A Gmail message's body walk on a 60-part message holding a 400 KB HTML
// part, beside decoding and converting that part alone (the walk's own cost),
// and mail search over a mailbox that answers at once with 20 candidates.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/Gmail.hpp"
#include "VelmoranKit/Apps/HTMLText.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {
namespace {

// The snippet is repeated until there are at least 400,000 bytes, then cut to exactly that length.
const std::string& html() {
    static const std::string made = [] {
        std::string out;
        while (out.size() < 400'000) out += "<p style=\"color:#333\">The booking is confirmed &amp; paid.</p><td>x</td>";
        return out.substr(0, 400'000);
    }();
    return made;
}

std::string base64url(std::string_view bytes) {
    std::string out = Base64URL::standard(bytes);
    // Swaps the standard alphabet's "+" and "/" for "-" and "_"; every other character, padding
    // included, stays as it was.
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

// Built once: one HTML part, then 58 short plain parts, all under a multipart/mixed payload.
const Gmail::Message& message() {
    static const Gmail::Message made = [] {
        nlohmann::json parts = nlohmann::json::array();
        parts.push_back({{"mimeType", "text/html"}, {"body", {{"data", base64url(html())}}}});
        for (int i = 0; i < 58; ++i)
            parts.push_back({{"mimeType", "text/plain"}, {"body", {{"data", base64url("part " + std::to_string(i))}}}});
        const nlohmann::json value{{"id", "m"}, {"threadId", "t"},
                                   {"payload", {{"mimeType", "multipart/mixed"}, {"parts", parts}}}};
        // The JSON is dumped to text and read back, then turned into a message; both steps are
        // dereferenced and must succeed.
        return *Gmail::Message::from(*JSON::read(value.dump()));
    }();
    return made;
}

void gmailMessageWords(benchmark::State& state) {
    // Every call walks the whole message, the 400 KB HTML part included.
    for (auto _ : state) benchmark::DoNotOptimize(message().words());
}
BENCHMARK(gmailMessageWords)->Unit(benchmark::kMillisecond);

void theHTMLPartAlone(benchmark::State& state) {
    // Encoded once outside the timed loop, so each pass times only decoding, charset conversion
    // with no declared charset, and HTML to text.
    const std::string data = base64url(html());
    for (auto _ : state) benchmark::DoNotOptimize(HTMLText::text(MIME::string(*Base64URL::decode(data), std::nullopt)));
}
BENCHMARK(theHTMLPartAlone)->Unit(benchmark::kMillisecond);

// A mail box held in memory that answers every call at once, so the timing shows only the search's
// own work.
class InstantBox final : public MailBox {
public:
    InstantBox() {
        // Twenty items; every third one, i = 0, 3, … 18, or seven in all, has its sender's third
        // field set to true.
        for (int i = 0; i < 20; ++i) {
            MailItem item;
            item.id = std::to_string(i);
            item.sender = MailSender{"Acme", "billing@acme.com", i % 3 == 0, false};
            item.subject = "Your invoice";
            item.date = platform::Date{static_cast<double>(i)};
            found.push_back(item);
        }
    }
    const std::string& app() const override { return app_; }
    std::vector<MailItem> look(const MailAsk&, const Account&, const std::optional<std::string>&, const Patience&,
                               std::stop_token) const override {
        // Ignores the question and account and hands back all 20 items on every call.
        return found;
    }
    std::optional<MailItem> read(const MailItem& item, const Account&, const Patience&, std::stop_token) const override {
        MailItem full = item;
        // Each full text carries the item's id, so no two candidates read the same.
        full.text = "Thank you for your order.\nInvoice number: INV-2026-" + item.id + "\nTotal: 12,000 KRW";
        return full;
    }
    std::vector<MailItem> thread(const MailItem&, const Account&, const Patience&, std::stop_token) const override {
        // Threads, drafts and the inbox come back empty.
        return {};
    }
    KeptDraft keep(const MailDraft&, const Account&, const Patience&, std::stop_token) const override { return {}; }
    std::vector<KeptDraft> drafts(platform::Date, const Account&, const Patience&, std::stop_token) const override {
        return {};
    }
    Inbox inbox(const Account&, const Patience&, std::stop_token) const override { return {}; }

private:
    std::string app_ = "gmail";
    std::vector<MailItem> found;
};

void mailSearchOverTwentyCandidates(benchmark::State& state) {
    const InstantBox box;
    for (auto _ : state) {
        // Searches for an invoice with "acme" and an empty third field, a six-second patience and
        // a default stop token.
        benchmark::DoNotOptimize(MailSearch::find({MailAsk::Kind::invoice, "acme", ""}, box, Account{}, std::nullopt,
                                                  Patience(std::chrono::seconds(6)), {}));
    }
}
BENCHMARK(mailSearchOverTwentyCandidates)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmoran
