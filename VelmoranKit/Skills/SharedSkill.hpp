#pragma once
// Sharing a skill through the backend: the shareable part of a skill, the
// user's own shares, shares as anyone sees them, pages of the public
// gallery, and the share code read out of a share link. Each record has the
// backend's JSON form (from_json throws APIDecodingError).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

// What is shared of a skill: no id, placement, flags, stamp or deletion.
struct SharedSkill {
    std::string name;
    SkillColor color = SkillColor::graphite;
    std::string icon = "pencil";
    std::string instructions;
    std::vector<std::string> apps;

    SharedSkill() = default;
    explicit SharedSkill(const Skill& skill);
    // A new user skill from the shared part; the brand colour becomes red.
    // Nothing is cut to the skill limits.
    Skill skill(std::string id, std::string at) const;

    friend bool operator==(const SharedSkill&, const SharedSkill&) = default;
};

enum class GalleryState { off, pending, listed, removed };
std::string_view rawValue(GalleryState state);
// Any other text is `off`.
GalleryState galleryStateFromRaw(std::string_view raw);

enum class ReportReason : int { spam, offensive, harmful, other };
std::string_view rawValue(ReportReason reason);
std::optional<ReportReason> fromReportReasonRaw(std::string_view raw);

// A share of the signed-in user's.
struct Share {
    std::string code;
    std::string url;
    SharedSkill skill;
    std::int64_t imports = 0;
    std::string skillId;
    GalleryState gallery = GalleryState::off;
    std::string updatedAt;
    friend bool operator==(const Share&, const Share&) = default;
};

// A share as any user sees it.
struct PublicShare {
    std::string code;
    std::string url;
    SharedSkill skill;
    std::string author;
    std::int64_t imports = 0;
    bool listed = false;
    std::string updatedAt;
    friend bool operator==(const PublicShare&, const PublicShare&) = default;
};

struct GalleryPage {
    std::vector<PublicShare> skills;  // entries that do not decode are dropped
    std::optional<std::string> next;  // the next page's cursor
    friend bool operator==(const GalleryPage&, const GalleryPage&) = default;
};

namespace ShareLinks {
// The product's web domain of https share links.
inline constexpr std::string_view domain = "velmoran.app";
// The code of "velmoran://skill/<code>" or "https://[sub.]velmoran.app/s/<code>":
// ten ASCII letters and digits. None for any other URL.
std::optional<std::string> code(std::string_view url);
}  // namespace ShareLinks

void to_json(nlohmann::json& json, const SharedSkill& skill);
void from_json(const nlohmann::json& json, SharedSkill& skill);
void to_json(nlohmann::json& json, const Share& share);
void from_json(const nlohmann::json& json, Share& share);
void to_json(nlohmann::json& json, const PublicShare& share);
void from_json(const nlohmann::json& json, PublicShare& share);
void to_json(nlohmann::json& json, const GalleryPage& page);
void from_json(const nlohmann::json& json, GalleryPage& page);

}  // namespace velmoran
