/*
 * A name tagger that finds each labelled name in a text by plain substring search, keeps only hits
 * bounded by non-word bytes, and returns them sorted by offset. Every (text, language) pair it is
 * asked is recorded.
 */
#include "Platform/Simulation/ScriptedNameTagger.hpp"

#include <algorithm>

namespace velmoran::platform {

namespace {

bool wordByte(char c) {
    // Any byte with the high bit set counts as a word byte, so a name directly next to a non-ASCII
    // letter is not at a word edge. Punctuation, spaces and underscore are edges.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (static_cast<unsigned char>(c) & 0x80) != 0;
}

}  // namespace

void ScriptedNameTagger::label(std::string name, Tag tag) {
    std::lock_guard guard(lock_);
    labels_.emplace_back(std::move(name), tag);
}

std::vector<NameTagger::Token> ScriptedNameTagger::names(std::string_view text, std::string_view language) const {
    std::lock_guard guard(lock_);
    asked_.emplace_back(std::string(text), std::string(language));
    std::vector<Token> out;
    for (const auto& [name, tag] : labels_) {
        // find("") would match at every position.
        if (name.empty()) continue;
        // The search restarts one byte past each hit, so overlapping occurrences are also tried.
        for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if (at > 0 && wordByte(text[at - 1])) continue;
            if (end < text.size() && wordByte(text[end])) continue;
            out.push_back({name, at, tag});
        }
    }
    // The sort is not stable, so tokens at the same offset, such as "New" and "New York", or one
    // name with two tags, come out in unspecified order.
    std::sort(out.begin(), out.end(), [](const Token& a, const Token& b) { return a.offset < b.offset; });
    return out;
}

std::vector<std::pair<std::string, std::string>> ScriptedNameTagger::asked() const {
    std::lock_guard guard(lock_);
    return asked_;
}

}  // namespace velmoran::platform
