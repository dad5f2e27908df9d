#pragma once
// A phone pasteboard for tests of the clipboard watch: items set by the
// test, every requirement asked recorded by name, reads of content refused
// on demand, and a change count that can move while content is read.
#include <map>
#include <string>
#include <vector>

#include "VelmoranKit/Records/Pasteboard.hpp"

namespace velmoran::testing {

class ScriptedPasteboard : public Pasteboard {
public:
    // A new copy: the change count moves.
    void copy(std::optional<std::string> text, std::map<std::string, std::string> data = {},
              std::vector<std::string> types = {});
    void clear();

    std::int64_t changeCount() const override;
    bool isEmpty() const override;
    bool contains(const std::vector<std::string>& types) const override;
    bool hasText() const override;
    std::optional<std::string> string() const override;
    std::vector<std::string> allTypes() const override;
    std::optional<std::string> data(const std::string& type) const override;
    void put(const std::string& data, const std::string& type) override;

    // Which requirements were asked, in order ("changeCount", "string", ...).
    mutable std::vector<std::string> asked;
    bool refuseReads = false;
    bool moveDuringReads = false;
    std::int64_t count = 1;
    std::vector<std::string> types;
    std::optional<std::string> text;
    std::map<std::string, std::string> bytes;
    bool textOffered = false;

private:
    void moved() const;
};

}  // namespace velmoran::testing
