/*
 * Builds the run and dictation history records and converts them to and from JSON. The
 * constructors pass free texts through HistoryGuard::kept and cap the app list. from_json reads
 * through the strict RecordFields accessors and stores texts as read, without guarding them again.
 * Outcome names map through one table in both directions, so a new outcome needs a pair there.
 */
#include "VelmoranKit/Records/RunRecord.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Records/HistoryGuard.hpp"
#include "VelmoranKit/Records/RecordFields.hpp"

namespace velmoran {

namespace {

using nlohmann::json;
using namespace RecordFields;

// The one table both rawValue and fromRunRecordOutcomeRaw search linearly.
constexpr std::array<std::pair<RunRecord::Outcome, std::string_view>, 4> outcomes{{
    {RunRecord::Outcome::result, "result"},
    {RunRecord::Outcome::card, "card"},
    {RunRecord::Outcome::list, "list"},
    {RunRecord::Outcome::failed, "failed"},
}};

std::string guarded(std::string_view text) { return HistoryGuard::kept(text); }

}  // namespace

std::string_view rawValue(RunRecord::Outcome outcome) {
    for (const auto& [value, raw] : outcomes) {
        if (value == outcome) return raw;
    }
    // Reached only for a value outside the table; it falls back to the result name.
    return "result";
}

std::optional<RunRecord::Outcome> fromRunRecordOutcomeRaw(std::string_view raw) {
    for (const auto& [value, name] : outcomes) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

RunRecord::RunRecord(std::string id, platform::Date at, std::string skillID, std::string skillName,
                     std::string_view input, std::string_view output, Outcome outcome, std::vector<std::string> apps,
                     std::optional<RunTrace> trace)
    : id(std::move(id)),
      at(at),
      skillID(std::move(skillID)),
      skillName(std::move(skillName)),
      input(guarded(input)),
      output(guarded(output)),
      outcome(outcome),
      apps(std::move(apps)),
      trace(std::move(trace)) {
    // this-> is needed because the parameter apps shadows the member and has been moved from; ten
    // apps become the first eight.
    if (this->apps.size() > appsKept) this->apps.resize(appsKept);
}

VoiceRecord::VoiceRecord(std::string id, platform::Date at, std::string_view heard, std::string_view inserted,
                         std::string language, std::optional<std::string> translatedTo)
    : id(std::move(id)),
      at(at),
      heard(guarded(heard)),
      inserted(guarded(inserted)),
      language(std::move(language)),
      translatedTo(std::move(translatedTo)) {}

void to_json(json& json, const RunRecord& record) {
    json = json::object();
    json["id"] = record.id;
    // Dates go out as plain seconds-since-2001 numbers, the form date() reads back.
    json["at"] = record.at.secondsSince2001;
    json["skillID"] = record.skillID;
    json["skillName"] = record.skillName;
    json["input"] = record.input;
    json["output"] = record.output;
    json["outcome"] = rawValue(record.outcome);
    json["apps"] = record.apps;
    // The trace key is left out when there is none, matching the reader's absent-or-null rule.
    if (record.trace) json["trace"] = *record.trace;
}

void from_json(const json& json, RunRecord& record) {
    // The id comes from uuid's default key and is stored upper-cased.
    record.id = uuid(json);
    record.at = date(json, "at");
    record.skillID = text(json, "skillID");
    record.skillName = text(json, "skillName");
    record.input = text(json, "input");
    record.output = text(json, "output");
    // An outcome name missing from the table refuses the whole record rather than falling back.
    auto outcome = fromRunRecordOutcomeRaw(text(json, "outcome"));
    if (!outcome) refuse(json, "unknown outcome");
    record.outcome = *outcome;
    const auto& apps = member(json, "apps");
    if (!apps.is_array()) refuse(json, "apps is not a list");
    // Elements that are not strings make get throw nlohmann's type error.
    record.apps = apps.get<std::vector<std::string>>();
    // Absent or null clears the trace, so a reused record does not keep an old one.
    auto trace = json.find("trace");
    if (trace == json.end() || trace->is_null()) {
        record.trace.reset();
    } else {
        record.trace = trace->get<RunTrace>();
    }
}

void to_json(json& json, const VoiceRecord& record) {
    json = json::object();
    json["id"] = record.id;
    json["at"] = record.at.secondsSince2001;
    json["heard"] = record.heard;
    json["inserted"] = record.inserted;
    json["language"] = record.language;
    if (record.translatedTo) json["translatedTo"] = *record.translatedTo;
}

void from_json(const json& json, VoiceRecord& record) {
    record.id = uuid(json);
    record.at = date(json, "at");
    record.heard = text(json, "heard");
    record.inserted = text(json, "inserted");
    record.language = text(json, "language");
    auto translated = json.find("translatedTo");
    if (translated == json.end() || translated->is_null()) {
        record.translatedTo.reset();
    } else {
        // A translatedTo that is present but not text is refused; absent or null means no
        // translation.
        if (!translated->is_string()) refuse(json, "translatedTo is not a text");
        record.translatedTo = translated->get<std::string>();
    }
}

}  // namespace velmoran
