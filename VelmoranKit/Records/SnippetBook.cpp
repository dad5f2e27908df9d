/*
 * Keeps the snippet list as one JSON array file and classifies what is on disk as missing,
 * unreadable, undecodable or a list. readHere and store touch the file without coordination, so
 * they are only called inside a coordinated access: read wraps readHere in a reading access, and
 * update wraps readHere, the caller's change and store in a single writing access. save, remove
 * and reorder all change the list through update; all, seedIfNew and shortcutTaken only read,
 * through read.
 */
#include "VelmoranKit/Records/SnippetBook.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Records/KeptHere.hpp"

namespace velmoran {

namespace {

using platform::FileCoordination;
using ReadStatus = platform::AtomicFile::ReadResult::Status;

}  // namespace

// Only the path is built here; nothing on disk is touched until a call.
SnippetBook::SnippetBook(const std::filesystem::path& directory) : url_(directory / "snippets.json") {}

// No book when the app group's container cannot be had.
std::optional<SnippetBook> SnippetBook::shared() {
    auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return SnippetBook(*container);
}

// The kind starts as missing, so a file that is not there gives an empty list with that kind.
SnippetBook::Contents SnippetBook::readHere() const {
    Contents contents;
    auto file = platform::AtomicFile::read(url_);
    if (file.status == ReadStatus::missing) return contents;
    if (file.status != ReadStatus::ok) {
        contents.kind = Contents::Kind::unreadable;
        return contents;
    }
    // Set before parsing, so every early return and every exception below leaves the file counted
    // as undecodable with no snippets.
    contents.kind = Contents::Kind::undecodable;
    // Input nested deeper than the limit is rejected without being parsed.
    if (platform::nestsDeeperThan(file.bytes, 4)) return contents;
    try {
        const auto json = nlohmann::json::parse(file.bytes);
        // Any top-level value other than an array, an object for one, is undecodable.
        if (!json.is_array()) return contents;
        std::vector<Snippet> snippets;
        snippets.reserve(json.size());
        // Each element decodes through Snippet's from_json, which throws on a missing field or an
        // unknown kind; the catch below then discards the whole list.
        for (const auto& element : json) snippets.push_back(element.get<Snippet>());
        contents.snippets = std::move(snippets);
        contents.kind = Contents::Kind::list;
    } catch (const std::exception&) {
        // One element that does not decode makes the whole file undecodable.
    }
    return contents;
}

// Empty only when the file cannot be read; a missing or undecodable file gives an empty list,
// because the snippets are moved in only on a full decode.
std::optional<std::vector<Snippet>> SnippetBook::read() const {
    std::optional<std::vector<Snippet>> result;
    FileCoordination::coordinate(url_, FileCoordination::Access::reading, [&] {
        auto contents = readHere();
        if (contents.kind != Contents::Kind::unreadable) result = std::move(contents.snippets);
    });
    return result;
}

// Serializes before touching the disk, so a failed dump leaves the file as it was. The caller must
// hold a writing access; the file is only left out of backups after a write succeeded.
bool SnippetBook::store(const std::vector<Snippet>& snippets) const {
    std::string bytes;
    try {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& snippet : snippets) list.push_back(snippet);
        bytes = list.dump();
    } catch (const std::exception&) {
        return false;
    }
    platform::makePrivateDirectory(url_.parent_path());
    try {
        platform::AtomicFile::write(url_, bytes);
    } catch (const std::exception&) {
        return false;
    }
    KeptHere::leaveOutOfBackups(url_);
    return true;
}

// False when the file cannot be read, when an undecodable file cannot be set aside, or when the
// write fails. A missing file lets the change start from an empty list.
bool SnippetBook::update(const std::function<void(std::vector<Snippet>&)>& change) const {
    bool written = false;
    platform::makePrivateDirectory(url_.parent_path());
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        auto contents = readHere();
        if (contents.kind == Contents::Kind::unreadable) return;
        // Entries that could not be read are kept aside, never written over.
        if (contents.kind == Contents::Kind::undecodable &&
            !platform::AtomicFile::moveAside(url_, platform::AtomicFile::asideName(url_)))
            return;
        // The change sees the list as read under this same writing access, so a change made
        // meanwhile by another process is part of what it changes and is not written over.
        change(contents.snippets);
        written = store(contents.snippets);
    });
    return written;
}

// An unreadable file shows as no snippets.
std::vector<Snippet> SnippetBook::all() const { return read().value_or(std::vector<Snippet>{}); }

// When the existence check itself fails, nothing is seeded and the stored list is returned as far
// as it reads.
std::vector<Snippet> SnippetBook::seedIfNew() const {
    std::error_code error;
    if (!std::filesystem::exists(url_, error) && !error) {
        platform::makePrivateDirectory(url_.parent_path());
        FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
            // Another process may have made the file meanwhile.
            if (!std::filesystem::exists(url_, error)) store(Snippet::starters());
        });
    }
    return all();
}

// Cutting and tidying happen before the update, so the stored copy is always the normalized one.
// With duplicate ids only the first match in stored order is replaced.
bool SnippetBook::save(const Snippet& snippet) const {
    Snippet copy = snippet;
    copy.text = std::string(platform::prefixCharacters(copy.text, Snippet::maxCharacters));
    copy.shortcut = Snippet::tidy(copy.shortcut);
    return update([&copy](std::vector<Snippet>& snippets) {
        auto same = std::find_if(snippets.begin(), snippets.end(), [&copy](const Snippet& s) { return s.id == copy.id; });
        if (same != snippets.end()) {
            *same = copy;
        } else {
            snippets.push_back(copy);
        }
    });
}

// Removes every entry with that id; an id that is not there still rewrites the file, and a missing
// file becomes an empty array.
bool SnippetBook::remove(const std::string& id) const {
    return update([&id](std::vector<Snippet>& snippets) {
        std::erase_if(snippets, [&id](const Snippet& s) { return s.id == id; });
    });
}

// emplace keeps the first position of an id listed twice. Example: stored a, b, c, d with ids c, a
// gives c, a, b, d, as b and d share the largest position and the stable sort keeps their order;
// listed ids that are not stored have no effect.
bool SnippetBook::reorder(const std::vector<std::string>& ids) const {
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < ids.size(); ++i) first.emplace(ids[i], i);
    return update([&first](std::vector<Snippet>& snippets) {
        const auto position = [&first](const Snippet& s) {
            auto it = first.find(s.id);
            return it == first.end() ? std::numeric_limits<std::size_t>::max() : it->second;
        };
        std::stable_sort(snippets.begin(), snippets.end(),
                         [&position](const Snippet& a, const Snippet& b) { return position(a) < position(b); });
    });
}

// The query is tidied the same way save tidies a stored shortcut, so "  SG" finds a snippet stored
// with "sg". A shortcut that tidies to nothing is never taken. The first match in stored order is
// returned, and an unreadable file finds none.
std::optional<Snippet> SnippetBook::shortcutTaken(std::string_view shortcut, const std::string& by) const {
    const std::string tidied = Snippet::tidy(shortcut);
    if (tidied.empty()) return std::nullopt;
    for (auto& snippet : all()) {
        if (snippet.id != by && snippet.shortcut == tidied) return std::move(snippet);
    }
    return std::nullopt;
}

}  // namespace velmoran
