#pragma once
// The records the two histories keep: a finished keyboard run and a
// dictation. Their free texts are cut to 4,000 characters and masked the
// moment a record is made, so no secret reaches a history file; reading a
// file back takes its records as they stand.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"

namespace velmoran {

struct RunRecord {
    enum class Outcome { result, card, list, failed };
    static constexpr std::size_t appsKept = 8;

    std::string id;  // an upper-case UUID
    platform::Date at;
    std::string skillID;
    std::string skillName;
    std::string input;
    std::string output;
    Outcome outcome = Outcome::result;
    std::vector<std::string> apps;
    std::optional<RunTrace> trace;

    RunRecord() = default;
    // Cuts and masks `input` and `output`, keeps the first eight apps.
    RunRecord(std::string id, platform::Date at, std::string skillID, std::string skillName, std::string_view input,
              std::string_view output, Outcome outcome, std::vector<std::string> apps, std::optional<RunTrace> trace);

    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

std::string_view rawValue(RunRecord::Outcome outcome);
std::optional<RunRecord::Outcome> fromRunRecordOutcomeRaw(std::string_view raw);

struct VoiceRecord {
    std::string id;
    platform::Date at;
    std::string heard;
    std::string inserted;
    std::string language;
    std::optional<std::string> translatedTo;

    VoiceRecord() = default;
    // Cuts and masks `heard` and `inserted`.
    VoiceRecord(std::string id, platform::Date at, std::string_view heard, std::string_view inserted,
                std::string language, std::optional<std::string> translatedTo);

    friend bool operator==(const VoiceRecord&, const VoiceRecord&) = default;
};

// The history files' form: dates as seconds since 2001, UUIDs upper case
// (either case is read), optional keys left out and null read as absent.
// Reading throws on a missing key, a wrong type, an id that is not a UUID or
// an unknown outcome.
void to_json(nlohmann::json& json, const RunRecord& record);
void from_json(const nlohmann::json& json, RunRecord& record);
void to_json(nlohmann::json& json, const VoiceRecord& record);
void from_json(const nlohmann::json& json, VoiceRecord& record);

}  // namespace velmoran
