// The drafts the planner hands to the tool box's readers, and the place ask
// and layout fix both planning paths share.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/JobPlan+Planning.hpp"

#include <vector>

#include "VelmoranKit/Engine/Reads.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/WrongKeys.hpp"

namespace velmoran::Planning {

namespace {

// Pieces of the text between single spaces, as the layout fix splits it; the
// runs of spaces between them are kept apart.
struct Spaced {
    std::vector<std::string_view> words;
    std::vector<std::string_view> gaps;  // gaps[i] precedes words[i + 1]
};

Spaced spaced(std::string_view text) {
    Spaced out;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        out.words.push_back(text.substr(i, end - i));
        std::size_t next = end;
        while (next < text.size() && text[next] == ' ') ++next;
        if (next < text.size()) out.gaps.push_back(text.substr(end, next - end));
        i = next;
    }
    return out;
}

// A reader that breaks down has read nothing: planning goes on with the
// next one rather than failing the run over one source's fault (the failure
// is still reported).
template <class Reader, class Read>
auto firstRead(const std::vector<std::shared_ptr<Reader>>& readers, const AskedDraft& draft, Read read)
    -> decltype(read(*readers.front(), draft)) {
    for (const auto& reader : readers) {
        if (!reader) continue;
        if (auto ask = read(*reader, draft)) return ask;
    }
    return std::nullopt;
}

}  // namespace

AskedDraft asked(std::string_view text, const RunRequest& request, const std::optional<std::string>& copied,
                 bool isSure) {
    return AskedDraft{std::string(text), Lang::detect(text, request.languages), request.now, request.calendar,
                      request.recent, copied, isSure};
}

std::optional<ActionAsk> firstAction(const Known& known, const AskedDraft& draft) {
    return firstRead(known.actions, draft,
                     [](const ActionPerformer& performer, const AskedDraft& d) { return Reads::action(performer, d); });
}

std::optional<FindAsk> firstFind(const Known& known, const AskedDraft& draft) {
    return firstRead(known.finders, draft,
                     [](const FindSource& source, const AskedDraft& d) { return Reads::find(source, d); });
}

std::optional<PlaceAsk> placeAsked(std::string_view text, const Known& known, const RunRequest& request) {
    std::string t = AskText::trimmedOf(text, U" \n!.~");
    t = platform::replacedAll(t, "\u2019", "'");
    const std::size_t n = AskText::count(t);
    if (n < 2 || n > 60 || t.find('\n') != std::string::npos) return std::nullopt;
    if (auto ask = PlaceAsk::korean(t, known.saved, request.recent)) return ask;
    if (auto ask = PlaceAsk::english(t, known.saved, request.recent)) return ask;
    return PlaceAsk::others(t, known.saved);
}

std::string fixedLayout(std::string_view prepared) {
    std::string fixed = WrongKeys::fixed(prepared);
    // The fix joins words with single spaces; put back the spacing the user
    // typed so that only converted words change.
    const Spaced before = spaced(prepared);
    const Spaced after = spaced(fixed);
    if (before.words.size() != after.words.size()) return fixed;
    std::string out;
    out.reserve(fixed.size() + prepared.size() / 8);
    for (std::size_t i = 0; i < after.words.size(); ++i) {
        if (i > 0) out += before.gaps[i - 1];
        out += after.words[i];
    }
    return out;
}

}  // namespace velmoran::Planning
