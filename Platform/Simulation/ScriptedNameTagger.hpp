#pragma once
// A name tagger that labels exactly the words a test tells it to, wherever
// they stand in a text, and records what it was asked.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Intelligence/NameTagger.hpp"

namespace velmoran::platform {

class ScriptedNameTagger : public NameTagger {
public:
    // Labels every occurrence of `name` (matched exactly, at word edges).
    void label(std::string name, Tag tag);
    std::vector<Token> names(std::string_view text, std::string_view language) const override;
    // The (text, language) pairs asked so far.
    std::vector<std::pair<std::string, std::string>> asked() const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, Tag>> labels_;
    mutable std::vector<std::pair<std::string, std::string>> asked_;
};

}  // namespace velmoran::platform
