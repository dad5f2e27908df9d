// The records of shared skills, shares and the gallery in the backend's JSON
// form, and the share code read out of a share link.
#include "VelmoranKit/Skills/SharedSkill.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Skills/APIClient.hpp"

namespace velmoran {

using nlohmann::json;

namespace {

// Every decoder below reaches fields through this function. A non-object or a missing key throws
// APIDecodingError naming the key, not a JSON library exception.
const json& required(const json& object, const char* key) {
    if (!object.is_object()) throw APIDecodingError("not an object");
    auto found = object.find(key);
    if (found == object.end()) throw APIDecodingError(std::string("missing ") + key);
    return *found;
}

std::string text(const json& object, const char* key) {
    const auto& value = required(object, key);
    // A null or number under the key is rejected, not converted to text.
    if (!value.is_string()) throw APIDecodingError(std::string("no text under ") + key);
    return value.get<std::string>();
}

std::int64_t integer(const json& object, const char* key) {
    const auto& value = required(object, key);
    // A float, even 3.0, and any non-number throw.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    throw APIDecodingError(std::string("no whole number under ") + key);
}

// A link as a URL reader takes it: something there, no blanks or controls.
std::string link(const json& object, const char* key) {
    auto value = text(object, key);
    // For example, a url containing a space, tab, newline or DEL throws. Bytes of 0x80 and above,
    // as in UTF-8 text, pass.
    const bool broken = value.empty() || std::any_of(value.begin(), value.end(), [](char c) {
                            const auto byte = static_cast<unsigned char>(c);
                            return byte <= 0x20 || byte == 0x7F;
                        });
    if (broken) throw APIDecodingError(std::string("no link under ") + key);
    return value;
}

// Only a complete %XX escape is decoded: "a%2Fb" becomes "a/b", while "%zz" and a trailing "%4"
// are copied as they are. `code` splits on '/' before calling this, so an encoded slash stays
// inside one component.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// ---- records

SharedSkill::SharedSkill(const Skill& skill)
    : name(skill.name), color(skill.color), icon(skill.icon), instructions(skill.instructions), apps(skill.apps) {}

// builtIn and deleted are forced false, so the new skill counts as live for refinements. runsFrom
// and any member not set here keep Skill's defaults.
Skill SharedSkill::skill(std::string id, std::string at) const {
    Skill out;
    out.id = std::move(id);
    out.name = name;
    out.color = color == SkillColor::brand ? SkillColor::red : color;
    out.icon = icon;
    out.instructions = instructions;
    out.apps = apps;
    out.builtIn = false;
    out.updatedAt = std::move(at);
    out.deleted = false;
    return out;
}

std::string_view rawValue(GalleryState state) {
    switch (state) {
        case GalleryState::pending: return "pending";
        case GalleryState::listed: return "listed";
        case GalleryState::removed: return "removed";
        // off shares the fall-through, so a value outside the named cases is also written as
        // "off".
        case GalleryState::off: break;
    }
    return "off";
}

GalleryState galleryStateFromRaw(std::string_view raw) {
    // off is not searched, so "off" and any unrecognised text both come back as off instead of
    // throwing.
    for (auto state : {GalleryState::pending, GalleryState::listed, GalleryState::removed}) {
        if (rawValue(state) == raw) return state;
    }
    return GalleryState::off;
}

std::string_view rawValue(ReportReason reason) {
    switch (reason) {
        case ReportReason::spam: return "spam";
        case ReportReason::offensive: return "offensive";
        case ReportReason::harmful: return "harmful";
        case ReportReason::other: break;
    }
    return "other";
}

std::optional<ReportReason> fromReportReasonRaw(std::string_view raw) {
    // Unlike the gallery state, unrecognised text gives nothing here.
    for (auto reason : {ReportReason::spam, ReportReason::offensive, ReportReason::harmful, ReportReason::other}) {
        if (rawValue(reason) == raw) return reason;
    }
    return std::nullopt;
}

void to_json(json& j, const SharedSkill& skill) {
    // Every field is always written, and the colour is written by its name.
    j = json{{"name", skill.name},
             {"color", rawValue(skill.color)},
             {"icon", skill.icon},
             {"instructions", skill.instructions},
             {"apps", skill.apps}};
}

void from_json(const json& j, SharedSkill& skill) {
    skill.name = text(j, "name");
    skill.instructions = text(j, "instructions");
    // color, icon and apps are optional. A missing or wrong-typed value, or an unknown colour
    // name, falls back to graphite, "pencil" or an empty list, matching the member defaults.
    skill.color = SkillColor::graphite;
    if (auto found = j.find("color"); found != j.end() && found->is_string()) {
        skill.color = fromSkillColorRaw(found->get<std::string>()).value_or(SkillColor::graphite);
    }
    skill.icon = "pencil";
    if (auto found = j.find("icon"); found != j.end() && found->is_string()) skill.icon = found->get<std::string>();
    skill.apps.clear();
    if (auto found = j.find("apps"); found != j.end() && found->is_array()) {
        // apps is taken whole or not at all: ["a", 1] leaves the list empty rather than keeping
        // "a".
        const bool allTexts = std::all_of(found->begin(), found->end(), [](const json& v) { return v.is_string(); });
        if (allTexts) skill.apps = found->get<std::vector<std::string>>();
    }
}

void to_json(json& j, const Share& share) {
    j = json{{"code", share.code},       {"url", share.url},         {"skill", share.skill},
             {"imports", share.imports}, {"skillId", share.skillId}, {"gallery", rawValue(share.gallery)},
             {"updatedAt", share.updatedAt}};
}

void from_json(const json& j, Share& share) {
    share.code = text(j, "code");
    share.url = link(j, "url");
    // This runs the SharedSkill from_json above, so a faulty nested skill throws APIDecodingError
    // too.
    share.skill = required(j, "skill").get<SharedSkill>();
    share.imports = integer(j, "imports");
    share.skillId = text(j, "skillId");
    // gallery must be text, but text that is not a known state decodes as off.
    share.gallery = galleryStateFromRaw(text(j, "gallery"));
    share.updatedAt = text(j, "updatedAt");
}

void to_json(json& j, const PublicShare& share) {
    j = json{{"code", share.code},       {"url", share.url},       {"skill", share.skill},
             {"author", share.author},   {"imports", share.imports}, {"listed", share.listed},
             {"updatedAt", share.updatedAt}};
}

void from_json(const json& j, PublicShare& share) {
    share.code = text(j, "code");
    share.url = link(j, "url");
    share.skill = required(j, "skill").get<SharedSkill>();
    share.author = text(j, "author");
    share.imports = integer(j, "imports");
    // listed must be a JSON boolean; 0, 1 or "true" throws.
    const auto& listed = required(j, "listed");
    if (!listed.is_boolean()) throw APIDecodingError("no yes or no under listed");
    share.listed = listed.get<bool>();
    share.updatedAt = text(j, "updatedAt");
}

void to_json(json& j, const GalleryPage& page) {
    j = json{{"skills", page.skills}};
    // next is written only when present, so decoding an empty cursor gives nullopt back.
    if (page.next) j["next"] = *page.next;
}

void from_json(const json& j, GalleryPage& page) {
    const auto& skills = required(j, "skills");
    if (!skills.is_array()) throw APIDecodingError("no list of skills");
    page.skills.clear();
    for (const auto& entry : skills) {
        // A faulty entry drops only itself. A non-array skills list above, or a non-text cursor
        // below, fails the whole page.
        try {
            page.skills.push_back(entry.get<PublicShare>());
        } catch (const APIDecodingError&) {
            // Dropped; the others keep their order.
        }
    }
    page.next.reset();
    // An absent cursor and a null cursor both mean there is no next page.
    if (auto found = j.find("next"); found != j.end() && !found->is_null()) {
        if (!found->is_string()) throw APIDecodingError("the next cursor is not text");
        page.next = found->get<std::string>();
    }
}

// ---- links

std::optional<std::string> ShareLinks::code(std::string_view url) {
    const auto parts = platform::parseUrl(url);
    // A URL that fails to parse, or has no scheme, gives nothing.
    if (!parts || parts->scheme.empty()) return std::nullopt;
    std::vector<std::string> components;
    std::string_view path = parts->path;
    // The path is split on '/' and empty pieces are skipped, so "//s///Ab3dE5gH9k" gives ["s",
    // "Ab3dE5gH9k"]. Each piece is percent-decoded after splitting.
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto piece = path.substr(0, slash);
        if (!piece.empty()) components.push_back(percentDecoded(piece));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // The scheme is compared case-insensitively. The velmoran host is compared exactly below, so
    // "Skill" is refused.
    const auto scheme = platform::lowercased(parts->scheme);
    std::string candidate;
    if (scheme == "velmoran") {
        if (parts->host != "skill" || components.size() != 1) return std::nullopt;
        candidate = components[0];
    } else if (scheme == "https") {
        const auto host = platform::lowercased(parts->host);
        const std::string dotted = "." + std::string(domain);
        const bool ours = host == domain || (host.size() > dotted.size() && host.ends_with(dotted));
        // "s" is compared after decoding and is case-sensitive.
        if (!ours || components.size() != 2 || components[0] != "s") return std::nullopt;
        candidate = components[1];
    } else {
        return std::nullopt;
    }
    // The check applies to the decoded text. For example, "%41bcdefghij" decodes to "Abcdefghij",
    // which is ten characters and passes; a non-ASCII byte fails the range test.
    if (candidate.size() != 10) return std::nullopt;
    for (const char c : candidate) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    }
    return candidate;
}

}  // namespace velmoran
