// Mail decoding on hostile and large input, each beside the bare work it
// cannot beat: HTML to text beside a scan for "<", base64 bodies beside the
// plain decoder, EUC-KR bodies beside one ICU conversion, and the body and
// quote clean-up on 40000 characters.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include "VelmoranKit/Apps/HTMLText.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {
namespace {

// 400 KB: 20000 tags, 400 distinct styles, long attributes, dropped and hidden elements.
const std::string& hostileHTML() {
    // Built once and kept; the loop cycles through five kinds of element by i % 5 until there are
    // at least 400,000 bytes.
    static const std::string made = [] {
        std::string out;
        for (int i = 0; out.size() < 400'000; ++i) {
            switch (i % 5) {
                // i % 400 gives 400 distinct style strings, repeated over the run.
                case 0: out += "<span style=\"color:#" + std::to_string(i % 400) + ";font-size:12px\">word </span>"; break;
                case 1: out += "<div title=\"" + std::string(1500, 'x') + "\">text</div>"; break;
                case 2: out += "<td>&amp;&#x1F600;</td>"; break;
                // The script holds a "<" that opens no tag.
                case 3: out += "<script>if (a < b) x()</script>"; break;
                default: out += "<p hidden>gone</p>plain text"; break;
            }
        }
        // Cut to exactly 400,000 bytes, which can end in the middle of an element.
        return out.substr(0, 400'000);
    }();
    return made;
}

void htmlTextOnHostileHTML(benchmark::State& state) {
    const auto& html = hostileHTML();
    // Reported as throughput over the 400,000 input bytes of each pass.
    for (auto _ : state) benchmark::DoNotOptimize(HTMLText::text(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(htmlTextOnHostileHTML)->Unit(benchmark::kMillisecond);

void bareScanForTagOpeners(benchmark::State& state) {
    const auto& html = hostileHTML();
    for (auto _ : state) {
        std::size_t count = 0;
        // Each find moves p one past the "<" it found; the loop ends when memchr finds none in the
        // rest, so every "<" is counted and nothing is parsed.
        for (const char* p = html.data(); (p = static_cast<const char*>(std::memchr(p, '<', html.data() + html.size() - p)));
             ++p)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(bareScanForTagOpeners)->Unit(benchmark::kMillisecond);

// 800 KB of base64 in lines of 76.
const std::string& base64Body() {
    static const std::string made = [] {
        // 600,000 bytes encode to 800,000 base64 characters, since every 3 bytes become 4.
        const std::string clean = Base64URL::standard(std::string(600'000, 'm'));
        std::string out;
        // Each line of 76 characters gains CRLF, 78 bytes in all, so the text exceeds 800,000
        // bytes.
        for (std::size_t i = 0; i < clean.size(); i += 76) out += clean.substr(i, 76) + "\r\n";
        // The cut keeps 10,256 whole lines and part of the next, so the body ends mid-line.
        return out.substr(0, 800'000);
    }();
    return made;
}

void mimeDecodeBase64(benchmark::State& state) {
    const auto& body = base64Body();
    // The decoder has to step over the CRLF after every line.
    for (auto _ : state) benchmark::DoNotOptimize(MIME::decode(body, std::string("base64")));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(mimeDecodeBase64)->Unit(benchmark::kMillisecond);

void plainBase64Decode(benchmark::State& state) {
    // The same payload with no line breaks, encoded once outside the timed loop.
    const std::string clean = Base64URL::standard(std::string(600'000, 'm'));
    for (auto _ : state) benchmark::DoNotOptimize(Base64URL::decode(clean));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * clean.size()));
}
BENCHMARK(plainBase64Decode)->Unit(benchmark::kMillisecond);

// 400 KB of EUC-KR ("한국어 " repeated), undeclared: UTF-8 fails first.
const std::string& eucKR() {
    static const std::string made = [] {
        std::string out;
        while (out.size() + 7 <= 400'000) out += "\xC7\xD1\xB1\xB9\xBE\xEE ";
        return out;
    }();
    return made;
}

void mimeStringOfEUCKR(benchmark::State& state) {
    const auto& bytes = eucKR();
    for (auto _ : state) benchmark::DoNotOptimize(MIME::string(bytes, std::nullopt));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(mimeStringOfEUCKR)->Unit(benchmark::kMillisecond);

void bareICUConversion(benchmark::State& state) {
    const auto& bytes = eucKR();
    // Sized once outside the timed loop, at one UTF-16 unit per input byte plus 16.
    std::u16string out(bytes.size() + 16, u'\0');
    for (auto _ : state) {
        // Reset on every pass, because ICU calls do nothing when the status they are given already
        // holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        // The converter is opened and closed inside the loop, so that work counts in this line's
        // time.
        UConverter* converter = ucnv_open("windows-949", &status);
        const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()),
                                             static_cast<int32_t>(out.size()), bytes.data(),
                                             static_cast<int32_t>(bytes.size()), &status);
        ucnv_close(converter);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(bareICUConversion)->Unit(benchmark::kMillisecond);

// 40000 characters of a reply: short lines, blank runs, a quoted tail.
const std::string& reply() {
    static const std::string made = [] {
        std::string out;
        // Numbered lines with runs of spaces and two blank lines after each, until there are at
        // least 30,000 bytes; then one attribution line and "> " lines up to 40,000.
        for (int i = 0; out.size() < 30'000; ++i) out += "Line " + std::to_string(i) + " of the answer,   with  spaces\n\n\n";
        out += "On Mon, 4 May 2026 at 10:00, Pat <pat@example.com> wrote:\n";
        while (out.size() < 40'000) out += "> quoted earlier text\n";
        return out;
    }();
    return made;
}

void mailTextBody(benchmark::State& state) {
    // reply() is built once and kept; body is given 20,000 as its second argument, half the
    // reply's length.
    for (auto _ : state) benchmark::DoNotOptimize(MailText::body(reply(), 20'000));
}
BENCHMARK(mailTextBody)->Unit(benchmark::kMillisecond);

void mailTextWithoutQuoted(benchmark::State& state) {
    // The same reply, with the quoted tail to find after 30,000 bytes of answer.
    for (auto _ : state) benchmark::DoNotOptimize(MailText::withoutQuoted(reply()));
}
BENCHMARK(mailTextWithoutQuoted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran
