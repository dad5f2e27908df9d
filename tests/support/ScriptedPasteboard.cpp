#include "tests/support/ScriptedPasteboard.hpp"

#include <algorithm>

namespace velmoran::testing {

void ScriptedPasteboard::copy(std::optional<std::string> newText, std::map<std::string, std::string> data,
                              std::vector<std::string> newTypes) {
    ++count;
    text = std::move(newText);
    bytes = std::move(data);
    types = std::move(newTypes);
    textOffered = text.has_value();
    if (text && std::find(types.begin(), types.end(), "public.utf8-plain-text") == types.end())
        types.insert(types.begin(), "public.utf8-plain-text");
    for (const auto& [type, value] : bytes) {
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
}

void ScriptedPasteboard::clear() {
    ++count;
    text.reset();
    bytes.clear();
    types.clear();
    textOffered = false;
}

void ScriptedPasteboard::moved() const {
    if (moveDuringReads) ++const_cast<ScriptedPasteboard*>(this)->count;
}

std::int64_t ScriptedPasteboard::changeCount() const {
    asked.push_back("changeCount");
    return count;
}

bool ScriptedPasteboard::isEmpty() const {
    asked.push_back("isEmpty");
    return types.empty();
}

bool ScriptedPasteboard::contains(const std::vector<std::string>& wanted) const {
    asked.push_back("contains");
    return std::any_of(wanted.begin(), wanted.end(),
                       [this](const std::string& type) { return std::find(types.begin(), types.end(), type) != types.end(); });
}

bool ScriptedPasteboard::hasText() const {
    asked.push_back("hasText");
    return textOffered;
}

std::optional<std::string> ScriptedPasteboard::string() const {
    asked.push_back("string");
    moved();
    if (refuseReads) return std::nullopt;
    return text;
}

std::vector<std::string> ScriptedPasteboard::allTypes() const {
    asked.push_back("allTypes");
    return types;
}

std::optional<std::string> ScriptedPasteboard::data(const std::string& type) const {
    asked.push_back("data");
    moved();
    if (refuseReads) return std::nullopt;
    auto it = bytes.find(type);
    if (it == bytes.end()) return std::nullopt;
    return it->second;
}

void ScriptedPasteboard::put(const std::string& data, const std::string& type) {
    asked.push_back("put");
    copy(std::nullopt, {{type, data}}, {type});
}

}  // namespace velmoran::testing
