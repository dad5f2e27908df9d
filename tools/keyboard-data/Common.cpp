#include "tools/keyboard-data/Common.hpp"

#include <fstream>
#include <sstream>
#include <utility>

#include "Platform/Foundation/Json.hpp"
#include <zlib.h>

#include "Platform/Foundation/Digest.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace kbdata {

std::string Inputs::read(const fs::path& path, std::string_view shown, std::string_view what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(std::string(what) + ": the input " + std::string(shown) + " is missing");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    hashes[std::string(shown)] = sha256(text);
    return text;
}

std::string Inputs::readNpm(std::string_view relative, std::string_view what) {
    return read(npm / relative, "npm: " + std::string(relative), what);
}

std::string Inputs::readAuthored(std::string_view name) {
    return read(authored / name, "tools/keyboard-data/" + std::string(name), name);
}

std::string Inputs::packageVersion(std::string_view package) {
    const auto text = readNpm(std::string(package) + "/package.json", package);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("version") || !json["version"].is_string())
        throw Failure(std::string(package) + ": package.json has no version");
    return json["version"].get<std::string>();
}

std::string sha256(std::string_view bytes) { return velmoran::platform::sha256Hex(bytes); }

std::string deflated(std::string_view text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Failure("zlib refused to start");
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw Failure("zlib could not compress a table");
    return out;
}

std::string base64(std::string_view bytes) { return velmoran::Base64URL::standard(bytes); }

std::string wrapped(std::string_view text, std::size_t width) {
    if (width == 0) return std::string(text);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += width) {
        if (at > 0) out += '\n';
        out.append(text.substr(at, width));
    }
    return out;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    for (auto& line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        out.push_back(std::move(line));
    }
    return out;
}

std::string literal(std::string_view text, std::string_view indent, std::size_t width) {
    std::string out;
    auto piece = [&](std::string_view part) {
        if (!out.empty()) out += "\n";
        out += indent;
        out += '"';
        for (char c : part) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
            }
        }
        out += '"';
    };
    if (text.empty()) piece({});
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (width > 0 && end - start > width) end = start + width;
        piece(text.substr(start, end - start));
        start = end;
    }
    return out;
}

void Texts::add(const std::string& name, const std::string& text) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) {
            names.emplace_back(name, i);
            return;
        }
    texts.push_back(text);
    names.emplace_back(name, texts.size() - 1);
}

std::string Texts::file(std::string_view about) const {
    std::ostringstream out;
    out << "// Written by tools/keyboard-data from its pinned inputs (see SOURCES.md); edit the\n"
        << "// generator, not this file. " << about << "\n"
        << "// The packed texts, then each name with the index of its text.\n"
        << "const std::string_view texts[] = {\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string shown;
        for (const auto& [name, text] : names)
            if (text == i) shown += (shown.empty() ? "" : ", ") + name;
        out << "    // " << shown << "\n" << literal(texts[i], "    ") << ",\n";
    }
    out << "};\nconst Named names[] = {\n";
    for (const auto& [name, text] : names) out << "    {\"" << name << "\", " << text << "},\n";
    out << "};\n";
    return out.str();
}

void Outputs::commit() const {
    fs::create_directories(folder_);
    std::vector<std::pair<fs::path, fs::path>> renames;
    for (const auto& [name, content] : files_) {
        const auto target = folder_ / name;
        auto temporary = target;
        temporary += ".new";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) throw Failure("could not write " + temporary.string());
        renames.emplace_back(temporary, target);
    }
    for (const auto& [from, to] : renames) fs::rename(from, to);
}

}  // namespace kbdata
