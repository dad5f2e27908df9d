#pragma once
// The records of the diagnostics journal, as its files keep them: one JSON
// object per line, keys sorted, optional fields left out when unset. A line
// that lacks a required field, or holds one of the wrong type, does not
// decode (the reader skips it). Times marked "clock" are seconds of system
// uptime; stamps are wall-clock ISO 8601 texts with the zone offset.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

// Memory figures of a session, in MB (2^20 bytes).
struct DiagnosticMemory {
    double appear = 0;
    double peak = 0;
    double last = 0;
    std::optional<double> lifetimePeak;
    std::optional<double> limit;

    friend bool operator==(const DiagnosticMemory&, const DiagnosticMemory&) = default;
};

// One appearance of the keyboard, from load to disappearance.
struct DiagnosticSession {
    static constexpr const char* clean = "clean";
    static constexpr const char* released = "released";
    static constexpr const char* neverUp = "never up";
    static constexpr const char* withoutNotice = "without notice";

    std::int64_t n = 0;
    std::string at;
    std::string build;
    std::string os;
    std::int32_t pid = 0;
    std::optional<double> processStart;
    bool cold = false;
    std::optional<bool> fullAccess;
    std::optional<double> loaded;
    std::optional<double> loadMs;
    std::optional<double> willAppear;
    std::optional<double> willAppearMs;
    std::optional<double> frame;
    std::optional<double> frameFromAppearMs;
    std::optional<double> frameFromLoadMs;
    std::optional<double> frameFromStartMs;
    std::optional<double> didAppear;
    std::optional<double> willDisappear;
    std::optional<double> ended;
    std::optional<DiagnosticMemory> memory;
    std::optional<std::string> last;
    std::optional<double> lastAt;
    std::optional<double> mainLateMs;
    std::optional<double> waitingMs;
    std::optional<std::string> field;
    std::optional<bool> web;
    std::optional<std::string> host;
    std::optional<std::string> end;
    std::optional<bool> sameProcess;
    std::optional<double> cpuS;
    std::optional<double> wakeups;
    std::optional<double> idleWakeups;
    std::optional<double> sinceTouchS;
    std::optional<bool> touched;
    std::optional<double> sinceFieldS;
    std::optional<bool> windowNil;
    std::optional<std::string> endField;
    std::optional<std::string> pace;
    std::optional<std::int64_t> traitChanges;
    std::optional<std::string> traits;
    std::optional<std::int64_t> sizeChanges;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::int64_t> memoryWarnings;

    friend bool operator==(const DiagnosticSession&, const DiagnosticSession&) = default;
};

// One named occurrence with its measures and tags.
struct DiagnosticEvent {
    double t = 0;  // clock
    std::string at;
    std::int32_t pid = 0;
    std::optional<std::int64_t> s;
    std::string e;
    std::optional<std::map<std::string, double>> v;
    std::optional<std::map<std::string, std::string>> tag;
    std::optional<std::string> p;

    friend bool operator==(const DiagnosticEvent&, const DiagnosticEvent&) = default;
};

// What the keyboard knows as it is about to disappear; not stored as such.
struct DiagnosticLeaving {
    std::optional<double> sinceTouch;
    bool touched = false;
    std::optional<double> sinceField;
    bool windowNil = false;
    std::optional<std::string> field;
    std::optional<std::string> pace;
};

// Numbers that are not finite are left out (a measure) or make the record
// unencodable (a required one), so no line is ever invalid JSON.
void to_json(nlohmann::json& json, const DiagnosticMemory& memory);
void from_json(const nlohmann::json& json, DiagnosticMemory& memory);
void to_json(nlohmann::json& json, const DiagnosticSession& session);
void from_json(const nlohmann::json& json, DiagnosticSession& session);
void to_json(nlohmann::json& json, const DiagnosticEvent& event);
void from_json(const nlohmann::json& json, DiagnosticEvent& event);

namespace DiagnosticLines {
// One record as its line (without the line feed); nothing when it cannot be
// encoded.
std::optional<std::string> encode(const DiagnosticSession& session);
std::optional<std::string> encode(const DiagnosticEvent& event);
// A record file read back: split at line feeds, empty lines and lines that
// do not decode skipped. A missing or unreadable file reads as empty.
std::vector<DiagnosticSession> readSessions(const std::filesystem::path& file);
std::vector<DiagnosticEvent> readEvents(const std::filesystem::path& file);
}  // namespace DiagnosticLines

}  // namespace velmoran
