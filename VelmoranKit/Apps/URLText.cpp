#include "VelmoranKit/Apps/URLText.hpp"
#include "Platform/Foundation/Url.hpp"

#include <cctype>

namespace velmoran {

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Bytes no part of a URL holds as written.
bool isURLByte(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return false;
        default:
            return true;
    }
}

bool percentsWellFormed(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
    }
    return true;
}

bool isScheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::optional<URLParts> URLParts::parse(std::string_view url) {
    for (unsigned char c : url) {
        if (!isURLByte(c) && c != '#') return std::nullopt;
    }
    auto colon = url.find(':');
    if (colon == std::string_view::npos || !isScheme(url.substr(0, colon))) return std::nullopt;
    URLParts parts;
    parts.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        if (parts.fragment->find('#') != std::string::npos) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        parts.query = std::string(rest.substr(mark + 1));
        rest = rest.substr(0, mark);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view info = authority.substr(0, at);
            authority = authority.substr(at + 1);
            if (auto c = info.find(':'); c != std::string_view::npos) {
                parts.user = std::string(info.substr(0, c));
                parts.password = std::string(info.substr(c + 1));
            } else {
                parts.user = std::string(info);
            }
        }
        std::string_view host = authority;
        std::string_view port;
        if (authority.starts_with('[')) {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                port = after.substr(1);
                if (port.empty()) return std::nullopt;
            }
        } else if (auto c = authority.find(':'); c != std::string_view::npos) {
            host = authority.substr(0, c);
            port = authority.substr(c + 1);
            if (port.empty()) return std::nullopt;
        }
        if (!port.empty()) {
            if (port.size() > 5) return std::nullopt;
            int value = 0;
            for (char c : port) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
                value = value * 10 + (c - '0');
            }
            if (value > 65535) return std::nullopt;
            parts.port = value;
        }
        parts.host = std::string(host);
    }
    parts.path = std::string(rest);
    for (const auto* piece : {&parts.path}) {
        if (!percentsWellFormed(*piece)) return std::nullopt;
    }
    if (parts.query && !percentsWellFormed(*parts.query)) return std::nullopt;
    if (parts.fragment && !percentsWellFormed(*parts.fragment)) return std::nullopt;
    if (parts.host && !percentsWellFormed(*parts.host)) return std::nullopt;
    return parts;
}

std::string URLParts::text() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (user) {
            out += *user;
            if (password) out += ":" + *password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

namespace URLText {

bool isQueryText(std::string_view text) {
    for (unsigned char c : text) {
        if (!isURLByte(c) || c == '#') return false;
    }
    return percentsWellFormed(text);
}

std::string encoded(std::string_view text) { return platform::percentEncoded(text, "!$'()*,;:@/?"); }

std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::optional<Items> items(std::string_view query) {
    if (!isQueryText(query)) return std::nullopt;
    Items out;
    if (query.empty()) return out;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view item = query.substr(start, end - start);
        auto eq = item.find('=');
        auto name = decoded(item.substr(0, eq));
        if (!name) return std::nullopt;
        std::optional<std::string> value;
        if (eq != std::string_view::npos) {
            value = decoded(item.substr(eq + 1));
            if (!value) return std::nullopt;
        }
        out.emplace_back(std::move(*name), std::move(value));
        start = end + 1;
    }
    return out;
}

std::string query(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string out;
    for (const auto& [name, value] : items) {
        if (!out.empty()) out += '&';
        out += encoded(name) + "=" + encoded(value);
    }
    return out;
}

}  // namespace URLText

}  // namespace velmoran
