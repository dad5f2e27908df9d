#pragma once
// Shared pieces of the keyboard data generator: reading inputs (each one
// recorded with its SHA-256 for SOURCES.md), packing, and the output files.
#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kbdata {

namespace fs = std::filesystem;

// A run that cannot give sound data ends with one of these, naming what failed.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every input file read, by the name SOURCES.md shows, with its SHA-256.
struct Inputs {
    fs::path npm;       // the node_modules folder of the pinned packages
    fs::path authored;  // tools/keyboard-data
    std::map<std::string, std::string> hashes;

    // Reads a file and records it; fails naming `what` when it is missing.
    std::string read(const fs::path& path, std::string_view shown, std::string_view what);
    std::string readNpm(std::string_view relative, std::string_view what);
    std::string readAuthored(std::string_view name);
    // The "version" of an npm package's package.json.
    std::string packageVersion(std::string_view package);
};

std::string sha256(std::string_view bytes);
// Raw DEFLATE at the best compression, no header, no checksum.
std::string deflated(std::string_view text);
std::string base64(std::string_view bytes);
// Broken into lines of `width` characters by "\n"; 0 keeps one line.
std::string wrapped(std::string_view text, std::size_t width);
// Lines without their "\r", without empty ones and without "#" comments.
std::vector<std::string> lines(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);

// A C++ string literal of a text as adjacent literals, one a line: cut after
// each line break, and a line longer than `width` (ASCII only) every `width`
// bytes, so that no piece grows large.
std::string literal(std::string_view text, std::string_view indent, std::size_t width = 0);

// Packed texts by name for a generated file: names sharing a text share one
// entry.
struct Texts {
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::size_t>> names;

    void add(const std::string& name, const std::string& text);
    // The file's content: `texts` and `names` (of a `Named` the including
    // file defines).
    std::string file(std::string_view about) const;
};

// The output files, written to temporary names and renamed only once every
// step of the run has passed its checks.
class Outputs {
public:
    explicit Outputs(fs::path folder) : folder_(std::move(folder)) {}
    void add(std::string name, std::string content) { files_[std::move(name)] = std::move(content); }
    void commit() const;

private:
    fs::path folder_;
    std::map<std::string, std::string> files_;
};

// The lines of SOURCES.md each step contributes, in the order of the steps.
struct Report {
    std::vector<std::string> sections;
};

}  // namespace kbdata
