#include "VelmoranKit/Apps/MIME.hpp"

#include <array>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MIME {

const Find::Pattern encodedWord{R"(=\?([^?\s]{1,60})\?([bBqQ])\?([^?]{0,2000})\?=)", true};

namespace {

constexpr std::size_t headerMost = 8000;          // characters
constexpr std::size_t contentTypeMost = 2000;     // characters
constexpr std::size_t textMost = 400'000;         // bytes
constexpr std::size_t base64Most = 800'000;       // bytes
constexpr std::size_t quotedMost = 1'200'000;     // bytes
constexpr std::size_t passedMost = 400'000;       // bytes

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

std::string_view trimmed(std::string_view text, std::string_view set) {
    const std::size_t start = text.find_first_not_of(set);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(set) - start + 1);
}

bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The last two or three base64 characters, padded and decoded; a lone one
// carries no whole byte.
std::string tail(std::string_view characters) {
    if (characters.size() < 2 || characters.size() > 3) return {};
    std::string padded(characters);
    padded.append(4 - characters.size(), '=');
    return Base64URL::decode(padded).value_or("");
}

// Strict UTF-8, allowing a character cut at the end.
std::optional<std::string> utf8(std::string_view bytes) {
    if (platform::isValidUtf8(bytes)) return std::string(bytes);
    for (std::size_t drop = 1; drop <= 3 && drop < bytes.size(); ++drop) {
        const std::string_view kept = bytes.substr(0, bytes.size() - drop);
        if (platform::isValidUtf8(kept)) return std::string(kept);
    }
    return std::nullopt;
}

// A charset name handed to ICU: its converter names are letters, digits and
// a few marks. Anything else (a path, ICU's ",option" syntax) is no charset.
bool plainName(std::string_view name) {
    if (name.empty() || name.size() > 60) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                        c == ':';
        if (!ok) return false;
    }
    return true;
}

// The Korean names all mean Microsoft's code page 949, a superset of EUC-KR;
// ICU's own "cp949" is IBM's code page of that number, so Microsoft's is
// opened by its ICU name.
constexpr std::array<std::string_view, 10> koreanNames{
    "euc-kr", "ks_c_5601-1987", "ks_c_5601", "ksc5601", "korean", "cseuckr", "windows-949", "ms949", "cp949", "uhc"};

struct Converter {
    UConverter* converter = nullptr;
    ~Converter() {
        if (converter) ucnv_close(converter);
    }
};

// The bytes decoded as a whole by one converter; nothing when a byte does
// not belong to the charset or the text ends inside a character.
std::optional<std::string> convert(const char* name, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    Converter open{ucnv_open(name, &status)};
    if (U_FAILURE(status) || !open.converter) return std::nullopt;
    ucnv_setToUCallBack(open.converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::u16string out(bytes.size() * 2 + 16, u'\0');
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    std::size_t written = 0;
    for (;;) {
        UChar* target = reinterpret_cast<UChar*>(out.data()) + written;
        UChar* const targetEnd = reinterpret_cast<UChar*>(out.data()) + out.size();
        status = U_ZERO_ERROR;
        ucnv_toUnicode(open.converter, &target, targetEnd, &source, sourceEnd, nullptr, true, &status);
        written = static_cast<std::size_t>(target - reinterpret_cast<UChar*>(out.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        break;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(written);
    return platform::fromUtf16(out);
}

std::optional<std::string> named(std::string_view name, std::string_view bytes) {
    std::string icuName(name);
    for (std::string_view korean : koreanNames) {
        if (name == korean) icuName = "windows-949";
    }
    if (!plainName(icuName)) return std::nullopt;
    if (auto text = convert(icuName.c_str(), bytes)) return text;
    if (bytes.size() >= 2) return convert(icuName.c_str(), bytes.substr(0, bytes.size() - 1));
    return std::nullopt;
}

std::size_t alphanumerics(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = platform::Utf8::next(text, i);
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) ++count;
    }
    return count;
}

bool isBlankBetween(std::u16string_view text) {
    for (char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    }
    return true;
}

}  // namespace

std::string header(std::string_view value) {
    if (value.find("=?") == std::string_view::npos) return std::string(value);
    const std::string_view head = platform::prefixCharacters(value, headerMost);
    // Ranges come in UTF-16 units of the (repaired) text.
    const std::u16string units = platform::toUtf16(head);
    std::string out;
    out.reserve(head.size());
    std::size_t last = 0;
    bool afterWord = false;
    for (const Find::Match& match : Find::ranges(encodedWord, head)) {
        const std::size_t start = match.range.location;
        const std::size_t end = start + match.range.length;
        if (start < last || end > units.size() || match.groups.size() < 4) break;
        const std::u16string_view between = std::u16string_view(units).substr(last, start - last);
        if (!(afterWord && isBlankBetween(between))) out += platform::fromUtf16(between);
        const std::string& charsetField = match.groups[1].value_or("");
        const std::string charset = charsetField.substr(0, charsetField.find('*'));
        const std::string& encoded = match.groups[3].value_or("");
        const char letter = match.groups[2].value_or("q").front();
        const std::string bytes = (letter == 'b' || letter == 'B') ? decode(encoded, std::string("base64"))
                                                                   : quotedPrintable(encoded, true);
        out += string(bytes, charset.empty() ? std::nullopt : std::optional<std::string>(charset));
        last = end;
        afterWord = true;
    }
    out += platform::fromUtf16(std::u16string_view(units).substr(std::min(last, units.size())));
    return out;
}

ContentType contentType(const std::optional<std::string>& value) {
    if (!value) return {"text/plain", {}};
    const std::string_view head = platform::prefixCharacters(*value, contentTypeMost);
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (char c : head) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    ContentType out;
    out.type = platform::lowercased(platform::trimWhitespace(pieces.front()));
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        out.parameters[platform::lowercased(platform::trimWhitespace(piece.substr(0, equals)))] =
            std::string(platform::trimWhitespace(piece.substr(equals + 1)));
    }
    return out;
}

std::string string(std::string_view bytes, const std::optional<std::string>& charset) {
    bytes = bytes.substr(0, std::min(bytes.size(), textMost));
    const std::string name = lower(trimmed(charset.value_or(""), " '\""));
    const bool escaped = bytes.find('\x1B') != std::string_view::npos;
    const bool iso2022 = name.starts_with("iso-2022");
    if (escaped) {
        if (auto text = named(iso2022 ? std::string_view(name) : "iso-2022-jp", bytes)) return *text;
    }
    if (auto text = utf8(bytes)) return *text;
    if (!name.empty() && name != "utf-8" && name != "us-ascii") {
        if (auto text = named(name, bytes)) return *text;
    }
    for (std::string_view fallback : {"euc-kr", "shift_jis", "windows-1252"}) {
        if (auto text = named(fallback, bytes)) return *text;
    }
    return platform::repairUtf8(bytes);
}

std::string decode(std::string_view bytes, const std::optional<std::string>& transferEncoding) {
    if (!transferEncoding) return std::string(bytes.substr(0, std::min(bytes.size(), passedMost)));
    const std::string name = lower(trimmed(*transferEncoding, " \t\r\n"));
    if (name == "base64") {
        bytes = bytes.substr(0, std::min(bytes.size(), base64Most));
        std::string kept;
        kept.reserve(bytes.size());
        for (char c : bytes) {
            if (isBase64(c)) kept.push_back(c);
        }
        const std::size_t whole = kept.size() - kept.size() % 4;
        std::string out = Base64URL::decode(std::string_view(kept).substr(0, whole)).value_or("");
        out += tail(std::string_view(kept).substr(whole));
        return out;
    }
    if (name == "quoted-printable") return quotedPrintable(bytes.substr(0, std::min(bytes.size(), quotedMost)), false);
    return std::string(bytes.substr(0, std::min(bytes.size(), passedMost)));
}

std::string quotedPrintable(std::string_view bytes, bool underscoreIsSpace) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '=') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                i += 1;
                continue;
            }
            if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
                i += 2;
                continue;
            }
            if (i + 2 < bytes.size()) {
                const int high = hexValue(bytes[i + 1]);
                const int low = hexValue(bytes[i + 2]);
                if (high >= 0 && low >= 0) {
                    out.push_back(static_cast<char>(high * 16 + low));
                    i += 2;
                    continue;
                }
            }
            out.push_back('=');
        } else if (c == '_' && underscoreIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> best(const std::vector<Part>& parts, bool alternative) {
    if (!alternative) {
        if (parts.empty()) return std::nullopt;
        std::string out;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) out.push_back('\n');
            out += parts[i].text;
        }
        return out;
    }
    const Part* plain = nullptr;
    const Part* other = nullptr;
    for (const Part& part : parts) {
        if (part.type == "text/plain") {
            if (!plain) plain = &part;
        } else if (!other) {
            other = &part;
        }
    }
    if (!other) return plain ? std::optional<std::string>(plain->text) : std::nullopt;
    if (!plain) return other->text;
    const std::size_t plainCount = alphanumerics(plain->text);
    if (plainCount >= 40 && alphanumerics(other->text) <= 4 * plainCount) return plain->text;
    return other->text;
}

}  // namespace velmoran::MIME
