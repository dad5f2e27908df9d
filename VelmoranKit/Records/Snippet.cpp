/*
 * Defines the snippet kinds' stored names, shown labels and symbol images, the starter snippets a
 * new book is seeded with, and the JSON form of one snippet. Both JSON flavours share one encoder,
 * so a snippet written with either has the same five keys. Reading goes through the shared
 * record-field helpers and maps the stored kind name back through the same table that writing
 * uses.
 */
#include "VelmoranKit/Records/Snippet.hpp"

#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Records/RecordFields.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// The one table between each kind and its stored name; rawValue and fromSnippetKindRaw both search
// it, so a new kind needs a row here or it is written as "reply" and never read back.
constexpr std::array<std::pair<Snippet::Kind, std::string_view>, 3> kindNames{{
    {Snippet::Kind::reply, "reply"},
    {Snippet::Kind::template_, "template"},
    {Snippet::Kind::prompt, "prompt"},
}};

// A character is white space by its first scalar, line breaks included.
bool isWhiteCharacter(std::string_view character) {
    // An empty string has no first scalar and so is not white space.
    const auto scalars = platform::toUtf32(character);
    return !scalars.empty() && platform::isWhitespaceOrNewline(scalars.front());
}

// One seed snippet as literals; the name and text are looked up for the interface language when
// the starters are made, the shortcut is used as written.
struct Starter {
    const char* name;
    const char* shortcut;
    Snippet::Kind kind;
    const char* text;
};

// The English texts are the strings tables' keys.
constexpr Starter starterTable[] = {
    {"Running late", "rlate", Snippet::Kind::reply, "Running about 10 minutes late, sorry! I'll be there soon."},
    {"Sounds good", "sg", Snippet::Kind::reply, "Sounds good, see you then!"},
    {"Meeting follow-up", "fup", Snippet::Kind::template_,
     "Hi {cursor},\n\nThanks for your time today. Here's a quick recap:\n\n- \n\nNext steps:\n\n- \n\nBest,"},
    {"Out of office", "ooo", Snippet::Kind::template_,
     "Thanks for your message. I'm out of the office until {cursor} and will reply when I'm back."},
    {"Here's the link", "lnk", Snippet::Kind::reply, "Here's the link: {clipboard}"},
    {"Summarize this", "psum", Snippet::Kind::prompt,
     "Summarize the text below in three short bullet points, in plain language:\n\n{clipboard}"},
};

// A template so the plain and the ordered JSON writers share one body; with ordered_json the keys
// come out as id, name, text, shortcut, kind, in that order, and the kind as its stored name.
template <class Json>
void encode(Json& json, const Snippet& snippet) {
    json = Json::object();
    json["id"] = snippet.id;
    json["name"] = snippet.name;
    json["text"] = snippet.text;
    json["shortcut"] = snippet.shortcut;
    json["kind"] = rawValue(snippet.kind);
}

}  // namespace

// A value outside the table falls back to "reply", the same default a new snippet has.
std::string_view rawValue(Snippet::Kind kind) {
    for (const auto& [value, name] : kindNames) {
        if (value == kind) return name;
    }
    return "reply";
}

// Exact and case-sensitive: "Reply" or "template_" give no kind.
std::optional<Snippet::Kind> fromSnippetKindRaw(std::string_view raw) {
    for (const auto& [value, name] : kindNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

// The fallback after the switch covers a value outside the enum's named cases.
std::string label(Snippet::Kind kind) {
    switch (kind) {
        case Snippet::Kind::reply: return Words::shown("Reply");
        case Snippet::Kind::template_: return Words::shown("snippet.kind.template", "Template");
        case Snippet::Kind::prompt: return Words::shown("snippet.kind.prompt", "Prompt");
    }
    return Words::shown("Reply");
}

// Names of symbol images, not interface text, so they are not looked up for the language.
std::string_view symbol(Snippet::Kind kind) {
    switch (kind) {
        case Snippet::Kind::reply: return "arrowshape.turn.up.left";
        case Snippet::Kind::template_: return "doc.text";
        case Snippet::Kind::prompt: return "text.bubble";
    }
    return "arrowshape.turn.up.left";
}

// A name of only spaces or line breaks counts as blank and falls back to the text.
std::string Snippet::shownName() const {
    const auto trimmed = platform::trimWhitespaceAndNewlines(name);
    if (!trimmed.empty()) return std::string(trimmed);
    return FoundItem::line(text, 40);
}

// White space is dropped before the cut, so 16 characters remain after it: "Out Of Office Reply"
// becomes "outofofficereply" with 16 characters kept, not a cut through a space.
std::string Snippet::tidy(std::string_view shortcut) {
    std::string kept;
    for (const auto character : platform::characters(shortcut)) {
        if (!isWhiteCharacter(character)) kept += character;
    }
    return std::string(platform::prefixCharacters(platform::lowercased(kept), maxShortcut));
}

// Each call makes new ids, so two calls give six different snippets each, in table order.
std::vector<Snippet> Snippet::starters() {
    std::vector<Snippet> made;
    for (const auto& starter : starterTable) {
        made.push_back(Snippet{platform::uuidString(), Words::shown(starter.name), Words::shown(starter.text),
                               starter.shortcut, starter.kind});
    }
    return made;
}

void to_json(nlohmann::json& json, const Snippet& snippet) { encode(json, snippet); }
void to_json(nlohmann::ordered_json& json, const Snippet& snippet) { encode(json, snippet); }

// A missing or wrongly typed field, or a kind name that is not in the table, refuses the whole
// record; the kind must match its stored name exactly.
void from_json(const nlohmann::json& json, Snippet& snippet) {
    using namespace RecordFields;
    snippet.id = uuid(json);
    snippet.name = text(json, "name");
    snippet.text = text(json, "text");
    snippet.shortcut = text(json, "shortcut");
    auto kind = fromSnippetKindRaw(text(json, "kind"));
    if (!kind) refuse(json, "unknown kind");
    snippet.kind = *kind;
}

}  // namespace velmoran
