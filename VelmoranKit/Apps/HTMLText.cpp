/*
 * Turns HTML into plain text in one pass over at most 400,000 bytes. Scanner copies text between
 * tags, skips comments, and drops the content of elements a reader never sees or whose attributes
 * hide them; block tags become newlines and table cells spaces. Hiding is judged by isHidden() on
 * a tag's attribute text and hidesStyle() on its style, with verdicts cached per conversion. The
 * output is cut at 60,000 bytes, UTF-8 is repaired, and entities() then decodes character
 * references.
 */
#include "VelmoranKit/Apps/HTMLText.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"

namespace velmoran::HTMLText {

namespace {

constexpr std::size_t inputMost = 400'000;   // bytes
constexpr std::size_t outputMost = 60'000;   // bytes
// The loop runs while the count is at most this, so the 20,000th tag is the last one read.
constexpr std::int64_t tagsMost = 19'999;    // tags read before the scan stops
constexpr std::size_t attributesMost = 2000;  // bytes of a tag's attribute text examined
constexpr std::size_t verdictsMost = 400;
constexpr std::size_t tagNameMost = 20;      // bytes
// Counted in UTF-8 scalars, not bytes, so "&hellip;" fits and a stray "&" in long text is not
// matched with a far ";".
constexpr std::size_t referenceReach = 12;   // characters after "&" where its ";" may stand

using Names = std::unordered_set<std::string_view>;

// Elements whose content is never text a reader sees.
const Names& dropped() {
    static const Names names{"script", "style", "head",   "title",  "noscript", "template", "svg",
                             "math",   "object", "iframe", "select", "textarea", "button"};
    return names;
}

// Elements that never have content, so never start a dropped stretch.
const Names& voids() {
    static const Names names{"br",  "hr",    "img",    "input", "meta", "link", "area",
                             "base", "col", "embed", "source", "track", "wbr",  "param"};
    return names;
}

// Tags that stand on a line of their own.
const Names& lines() {
    static const Names names{"p",  "div", "br", "tr", "li", "ul", "ol", "table", "h1", "h2", "h3", "h4",
                             "h5", "h6", "blockquote", "section", "article", "header", "footer", "hr",
                             "dt", "dd", "pre"};
    return names;
}

// The joiners and the soft hyphen map to nothing, so they vanish from the text.
const std::unordered_map<std::string_view, std::string_view>& named() {
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"amp", "&"},           {"lt", "<"},           {"gt", ">"},          {"quot", "\""},
        {"apos", "'"},          {"nbsp", " "},         {"copy", "\u00A9"},   {"reg", "\u00AE"},
        {"trade", "\u2122"},    {"hellip", "\u2026"},  {"mdash", "\u2014"},  {"ndash", "\u2013"},
        {"lsquo", "\u2018"},    {"rsquo", "\u2019"},   {"ldquo", "\u201C"},  {"rdquo", "\u201D"},
        {"middot", "\u00B7"},   {"bull", "\u2022"},    {"euro", "\u20AC"},   {"pound", "\u00A3"},
        {"yen", "\u00A5"},      {"won", "\u20A9"},     {"deg", "\u00B0"},    {"times", "\u00D7"},
        {"laquo", "\u00AB"},    {"raquo", "\u00BB"},   {"ensp", " "},        {"emsp", " "},
        {"thinsp", " "},        {"zwnj", ""},          {"zwj", ""},          {"shy", ""}};
    return table;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Every byte at or below 0x20: ASCII controls and the space.
bool isControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

// A CSS value's leading number and the unit after it.
struct Size {
    double number = 0;
    std::string_view unit;
};

// Reads the run of digits, points and signs at the start, then parses it: "-120px" gives -120 with
// unit px, ".5em" gives 0.5 with em, while "1.2.3" or "+-1" give none. An exponent is not read, so
// "1e3" gives 1 with unit e3.
std::optional<Size> size(std::string_view value) {
    std::size_t end = 0;
    while (end < value.size() &&
           (isAsciiDigit(value[end]) || value[end] == '.' || value[end] == '-' || value[end] == '+'))
        ++end;
    const std::string_view run = value.substr(0, end);
    // A decimal number: a sign, digits, at most one point, no exponent.
    std::size_t i = 0;
    bool negative = false;
    // Only a leading sign counts; a sign later in the run fails the digit test below.
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
    double number = 0;
    double scale = 0;
    bool digits = run.starts_with('.');  // ".5" reads as "0.5"
    bool point = false;
    for (; i < run.size(); ++i) {
        if (run[i] == '.') {
            if (point) return std::nullopt;
            point = true;
            scale = 1;
        } else if (isAsciiDigit(run[i])) {
            digits = true;
            if (point) {
                scale /= 10;
                number += (run[i] - '0') * scale;
            } else {
                number = number * 10 + (run[i] - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return Size{negative ? -number : number, value.substr(end)};
}

// The key two colours are compared by. A functional notation keeps its
// arguments, so black text on a white background never reads as one colour.
std::optional<std::string> colour(std::string_view value) {
    std::size_t end = 0;
    while (end < value.size()) {
        std::size_t next = end;
        const char32_t c = platform::Utf8::next(value, next);
        const bool letter = c < 0x80 ? isAsciiLetter(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c)) || c == '#'
                                     : u_isalpha(static_cast<UChar32>(c)) != 0;
        if (!letter) break;
        end = next;
    }
    if (end == 0) return std::nullopt;
    const std::string_view run = value.substr(0, end);
    if (run == "white" || run == "#fff") return "#ffffff";
    if (run == "black" || run == "#000") return "#000000";
    if (end < value.size() && value[end] == '(') {
        const std::size_t close = value.find(')', end);
        // Without a closing parenthesis the rest of the value is kept.
        return std::string(value.substr(0, close == std::string_view::npos ? value.size() : close + 1));
    }
    return std::string(run);
}

// CSS comments removed, as if the first "/*" were taken out through the
// first "*/" after it, again and again: one that a removal brings together
// counts too.
std::string withoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*' && !out.empty() && out.back() == '/') {
            out.pop_back();
            const std::size_t close = text.find("*/", i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Removes every byte at or below 0x20, so "display : none" compares as display and none.
std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!isControlOrSpace(c)) out.push_back(c);
    }
    return out;
}

bool hidesStyle(std::string_view bytes) {
    // Entities are decoded before judging, so "&#58;" reads as a colon; any backslash, a CSS
    // escape this code does not read, counts as hidden.
    std::string style = platform::lowercased(platform::repairUtf8(bytes));
    if (style.find('&') != std::string::npos) style = entities(style);
    if (style.find('\\') != std::string::npos) return true;
    style = withoutComments(style);
    std::optional<std::string> text;
    std::optional<std::string> background;
    std::size_t start = 0;
    // Running start up to the size inclusive reads a last declaration with no ";"; the loop ends
    // once start passes the size.
    while (start <= style.size()) {
        const std::size_t end = std::min(style.find(';', start), style.size());
        const std::string_view declaration = std::string_view(style).substr(start, end - start);
        start = end + 1;
        const std::size_t colon = declaration.find(':');
        if (declaration.empty() || colon == std::string_view::npos) continue;
        const std::string property = withoutControls(declaration.substr(0, colon));
        const std::string value = withoutControls(declaration.substr(colon + 1));
        const auto number = [&] { return HTMLText::size(value); };
        if (property == "display") {
            if (value.starts_with("none")) return true;
        } else if (property == "visibility") {
            if (value.starts_with("hidden") || value.starts_with("collapse")) return true;
        } else if (property == "mso-hide") {
            if (value.starts_with("all")) return true;
        } else if (property == "opacity" || property == "max-height" || property == "max-width" ||
                   property == "line-height") {
            // Zero in any unit hides: opacity:0 or max-height:0px.
            if (const auto read = number(); read && read->number == 0) return true;
        } else if (property == "font-size") {
            if (const auto read = number()) {
                // The least readable size depends on the unit: below 0.15 for em or rem, below 15
                // for %, below 2 for anything else, so font-size:1px and font-size:10% both hide.
                const double least = read->unit.starts_with("em") || read->unit.starts_with("rem") ? 0.15
                                     : read->unit.starts_with("%")                                 ? 15
                                                                                                    : 2;
                if (read->number < least) return true;
            }
        } else if (property == "text-indent" || property == "left" || property == "top" || property == "right" ||
                   property == "margin-left" || property == "margin-top") {
            // An offset of -100 or less in any unit, such as text-indent:-9999px, counts as
            // hidden.
            if (const auto read = number(); read && read->number <= -100) return true;
        } else if (property == "clip") {
            if (value.starts_with("rect(0")) return true;
        } else if (property == "color") {
            if (value.starts_with("transparent")) return true;
            // A later color or background declaration replaces an earlier one.
            text = colour(value);
        } else if (property == "background" || property == "background-color") {
            background = colour(value);
        }
    }
    // Text and background with the same key hide: color:#fff with background:white both read
    // #ffffff.
    return text && background && *text == *background;
}

// Walks name=value pairs, quoted or not; an unclosed quote runs the value to the end. Names are
// compared without case. The first hidden or style attribute settles the answer, so attributes
// after a style attribute are not read.
bool isHidden(std::string_view attributes) {
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    while (i < n) {
        while (i < n && (isControlOrSpace(attributes[i]) || attributes[i] == '/')) ++i;
        if (i >= n) break;
        const std::size_t nameStart = i;
        while (i < n && !isControlOrSpace(attributes[i]) && attributes[i] != '/' && attributes[i] != '=') ++i;
        const std::string_view name = attributes.substr(nameStart, i - nameStart);
        while (i < n && isControlOrSpace(attributes[i])) ++i;
        std::string_view value;
        if (i < n && attributes[i] == '=') {
            ++i;
            while (i < n && isControlOrSpace(attributes[i])) ++i;
            if (i < n && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i];
                const std::size_t close = std::min(attributes.find(quote, i + 1), n);
                value = attributes.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < n && !isControlOrSpace(attributes[i])) ++i;
                value = attributes.substr(valueStart, i - valueStart);
            }
        } else if (name.empty()) {
            ++i;
        }
        const std::string lowered = asciiLower(name);
        if (lowered == "hidden") return true;
        if (lowered == "style") return hidesStyle(value);
    }
    return false;
}

// Transparent, so the verdict map can be searched with a string_view of the input without building
// a string.
struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const noexcept { return std::hash<std::string_view>{}(bytes); }
};

// One conversion's state; nothing in it is shared with another conversion.
struct Scanner {
    std::string_view input;
    std::string output;
    std::int64_t tags = 0;
    // The name of the element whose content is being dropped, and below it how many same-named
    // elements are open inside it.
    std::optional<std::string> dropping;
    std::int64_t depth = 0;
    // Attribute text already judged, mapped to whether it hides.
    std::unordered_map<std::string, bool, BytesHash, std::equal_to<>> verdicts;

    void write(std::string_view bytes) {
        // The output never passes its bound, cut where a scalar starts.
        output += platform::Utf8::prefix(bytes, outputMost - std::min(output.size(), outputMost));
    }

    void run() {
        std::size_t p = 0;
        const std::size_t n = input.size();
        // Stops at the end of input, at a full output or once the tag limit is passed; text runs
        // are copied in one piece up to the next "<".
        while (p < n && output.size() < outputMost && tags <= tagsMost) {
            if (input[p] != '<') {
                const std::size_t next = std::min(input.find('<', p), n);
                if (!dropping) write(input.substr(p, next - p));
                p = next;
                continue;
            }
            // A comment runs to the first "-->" searched from its second byte, so "<!-->" ends at
            // once; an unclosed comment swallows the rest.
            if (input.substr(p, 4) == "<!--") {
                const std::size_t close = input.find("-->", p + 2);
                p = close == std::string_view::npos ? n : close + 3;
                continue;
            }
            if (p + 1 < n) {
                const char c = input[p + 1];
                // Only "<" followed by !, /, ? or a letter opens a tag; "a < b" keeps its "<" as
                // text.
                if (c == '!' || c == '/' || c == '?' || isAsciiLetter(c)) {
                    p = tag(p + 1);
                    continue;
                }
            }
            if (!dropping) write("<");
            ++p;
        }
    }

    std::size_t tag(std::size_t q) {
        ++tags;
        const std::size_t n = input.size();
        std::size_t e = q;
        char quote = 0;
        // The tag ends at the first ">" outside quotes, and a quote opens only right after "=", so
        // title="x>y" does not end it while the apostrophe in don't starts no quote. With no ">"
        // the tag runs to the end and the returned position passes it.
        for (; e < n; ++e) {
            const char c = input[e];
            if (quote) {
                if (c == quote) quote = 0;
            } else if ((c == '"' || c == '\'') && input[e - 1] == '=') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const bool closing = q < n && input[q] == '/';
        const std::size_t nameStart = std::min(closing ? q + 1 : q, e);
        std::size_t nameEnd = nameStart;
        // The name is letters and digits, at most 20, lowercased; "<!DOCTYPE" and "<?xml" get an
        // empty name.
        while (nameEnd < e && nameEnd - nameStart < tagNameMost &&
               (isAsciiLetter(input[nameEnd]) || isAsciiDigit(input[nameEnd])))
            ++nameEnd;
        const std::string name = asciiLower(input.substr(nameStart, nameEnd - nameStart));
        const bool selfClosing = e > q && input[e - 1] == '/';

        // While dropping, only tags of the dropped name count: an opening one deepens, a closing
        // one leaves a level or, at depth zero, ends the drop; everything else, line tags
        // included, is skipped. "<div hidden><div></div>x</div>" drops x too.
        if (dropping) {
            if (name == *dropping) {
                if (closing) {
                    if (depth > 0) {
                        --depth;
                    } else {
                        dropping.reset();
                        depth = 0;
                    }
                } else if (!selfClosing) {
                    ++depth;
                }
            }
            return e + 1;
        }
        // Closing, self-closing and void tags never start a drop, since they hold no content.
        if (!closing && !selfClosing && !voids().contains(name)) {
            if (dropped().contains(name) || hides(nameEnd, e)) {
                dropping = name;
                depth = 0;
                return e + 1;
            }
        }
        // Block tags write a newline whether opening or closing, so "<p>a</p><p>b</p>" gives a and
        // b on lines of their own.
        if (lines().contains(name)) {
            write("\n");
        } else if (name == "td" || name == "th") {
            write(" ");
        }
        return e + 1;
    }

    bool hides(std::size_t start, std::size_t end) {
        // Attribute text under six bytes cannot hold "hidden", so it is not examined; only the
        // first 2000 bytes are judged, and up to 400 distinct texts are cached, so a repeated
        // attribute text is judged once.
        if (end < start + 6) return false;
        const std::string_view attributes = input.substr(start, std::min(end - start, attributesMost));
        if (const auto known = verdicts.find(attributes); known != verdicts.end()) return known->second;
        const bool verdict = isHidden(attributes);
        if (verdicts.size() < verdictsMost) verdicts.emplace(std::string(attributes), verdict);
        return verdict;
    }
};

// The scalar a numeric reference names ("#169", "#x1F600"), or none.
std::optional<char32_t> numeric(std::string_view reference) {
    // "#169" gives 169 and "#x1F600" gives 0x1F600; one leading "+" after the base is skipped.
    // Values past 0xFFFFFFFF stop the digit loop, and surrogates or values above 0x10FFFF give
    // none.
    std::string_view digits = reference.substr(1);
    unsigned base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        unsigned digit = 0;
        if (isAsciiDigit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

std::string entities(std::string_view text) {
    // Text with no "&" is returned as a copy without scanning.
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, amp - i);
        std::size_t semi = std::string_view::npos;
        std::size_t at = amp + 1;
        // Looks for ";" within 12 scalars after "&"; if none is found, "&" stays as text and the
        // scan goes on after it.
        for (std::size_t seen = 0; seen < referenceReach && at < text.size(); ++seen) {
            if (text[at] == ';') {
                semi = at;
                break;
            }
            platform::Utf8::next(text, at);
        }
        if (semi == std::string_view::npos) {
            out.push_back('&');
            i = amp + 1;
            continue;
        }
        const std::string_view reference = text.substr(amp + 1, semi - amp - 1);
        if (reference.starts_with('#')) {
            // A numeric reference that names no valid scalar is removed along with its ";".
            if (const auto scalar = numeric(reference)) out += platform::fromScalar(*scalar);
            i = semi + 1;
            continue;
        }
        auto found = named().find(reference);
        // An exact name is tried first, then its lowercase, so "&AMP;" gives "&"; an unknown name
        // leaves the whole reference as text.
        if (found == named().end()) found = named().find(asciiLower(reference));
        if (found == named().end()) {
            out.push_back('&');
            i = amp + 1;
            continue;
        }
        out += found->second;
        // Decoding is one pass: "&amp;lt;" gives "&lt;", not "<", since the scan resumes after the
        // ";".
        i = semi + 1;
    }
    return out;
}

std::string text(std::string_view html) {
    Scanner scanner;
    // The byte cap may cut a scalar, so the output is repaired before entities are decoded;
    // decoding last means "&lt;b&gt;" stays text, not a tag.
    scanner.input = html.substr(0, std::min(html.size(), inputMost));
    scanner.run();
    return entities(platform::repairUtf8(scanner.output));
}

}  // namespace velmoran::HTMLText
