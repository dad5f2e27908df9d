#pragma once
// The user's snippets, kept as one JSON array in "snippets.json" in the app
// group's container, shared by the keyboard and its app. The book holds no
// list: every call reads the file afresh under a reading access, and every
// change is one writing access around the read, the change and an atomic
// write, so another process's change shows at the next call and none is lost.
//
// A file that cannot be read refuses every change. A file that reads but
// does not decode counts as an empty list; before a change writes over it,
// it is set aside whole beside it ("snippets-unread-…json"), so no stored
// entry is lost.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Records/Snippet.hpp"

namespace velmoran {

class SnippetBook {
public:
    explicit SnippetBook(const std::filesystem::path& directory);
    // A new book over the app group's container; none without one.
    static std::optional<SnippetBook> shared();

    const std::filesystem::path& url() const { return url_; }

    std::vector<Snippet> all() const;
    // Writes the starters when there is no file yet; then the stored list.
    std::vector<Snippet> seedIfNew() const;
    // Stores the snippet as new (at the end) or in place of the one with its
    // id, its text cut to 4,000 characters and its shortcut tidied. True
    // when the file was written.
    bool save(const Snippet& snippet) const;
    bool remove(const std::string& id) const;
    // The listed snippets first, in the order given; the rest keep theirs.
    bool reorder(const std::vector<std::string>& ids) const;
    // Another snippet than `by` that already uses the shortcut (tidied).
    std::optional<Snippet> shortcutTaken(std::string_view shortcut, const std::string& by) const;

private:
    struct Contents {
        enum class Kind { missing, unreadable, undecodable, list } kind = Kind::missing;
        std::vector<Snippet> snippets;
    };
    Contents readHere() const;
    std::optional<std::vector<Snippet>> read() const;
    bool store(const std::vector<Snippet>& snippets) const;
    bool update(const std::function<void(std::vector<Snippet>&)>& change) const;

    std::filesystem::path url_;
};

}  // namespace velmoran
