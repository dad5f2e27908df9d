/*
 * Turns the diagnostics journal's records into one-line JSON texts and back. Encoding goes through
 * the to_json functions: required numbers pass through finite(), which throws, and put() leaves
 * out unset fields and non-finite measures; encodeRecord catches any throw and gives nothing for
 * that record. Decoding goes through from_json: required() throws Undecodable when a key is
 * absent, null or of the wrong type, while optional() resets the field. readRecords applies this
 * line by line and passes over every line that throws.
 */
#include "VelmoranKit/Records/DiagnosticSession.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/JsonNesting.hpp"

namespace velmoran {

namespace {

using nlohmann::json;

// Thrown only by finite(); encodeRecord catches it as a std::exception, so one bad required number
// drops the whole record, not just the field.
struct Unencodable : std::runtime_error {
    Unencodable() : std::runtime_error("a number that is not finite") {}
};

// Used for required doubles only, because JSON has no form for NaN or infinity and the key cannot
// simply be left out.
double finite(double value) {
    if (!std::isfinite(value)) throw Unencodable();
    return value;
}

// Writes an optional field only when set; for doubles a non-finite value is also left out, so a
// bad measure costs that key and not the record.
template <typename T>
void put(json& json, const char* key, const std::optional<T>& value) {
    if (!value) return;
    if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(*value)) return;
    }
    json[key] = *value;
}

// The message is the key being read; readRecords catches it and skips the line.
struct Undecodable : std::runtime_error {
    explicit Undecodable(const char* key) : std::runtime_error(key) {}
};

// A null counts as absent: an optional field written as null decodes as unset, and a required one
// written as null makes the line fail.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

void read(const json& value, const char* key, double& out) {
    if (!value.is_number()) throw Undecodable(key);
    out = value.get<double>();
}
void read(const json& value, const char* key, bool& out) {
    if (!value.is_boolean()) throw Undecodable(key);
    out = value.get<bool>();
}
void read(const json& value, const char* key, std::string& out) {
    if (!value.is_string()) throw Undecodable(key);
    out = value.get<std::string>();
}
void read(const json& value, const char* key, std::int64_t& out) {
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return;
    }
    // A whole number written as a float ("3.0") is still an integer.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bound stays just under 2^53, where every double is still an exact whole number and
        // the cast fits in int64; so 3.0 gives 3, while 3.5 or 1e16 throws.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            out = static_cast<std::int64_t>(d);
            return;
        }
    }
    throw Undecodable(key);
}
void read(const json& value, const char* key, std::int32_t& out) {
    // Widens first, then range-checks, so 3000000000 throws instead of wrapping to a negative pid.
    std::int64_t wide = 0;
    read(value, key, wide);
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
        throw Undecodable(key);
    out = static_cast<std::int32_t>(wide);
}
void read(const json& value, const char* key, std::map<std::string, double>& out) {
    if (!value.is_object()) throw Undecodable(key);
    // Every member must be a number; one string value fails the whole map and with it the record.
    for (const auto& [name, number] : value.items()) read(number, key, out[name]);
}
void read(const json& value, const char* key, std::map<std::string, std::string>& out) {
    if (!value.is_object()) throw Undecodable(key);
    for (const auto& [name, text] : value.items()) read(text, key, out[name]);
}
// The nested memory object is decoded by from_json below, so its three required figures must be
// present too.
void read(const json& value, const char*, DiagnosticMemory& out) { from_json(value, out); }

template <typename T>
void required(const json& object, const char* key, T& out) {
    const json* value = member(object, key);
    if (!value) throw Undecodable(key);
    read(*value, key, out);
}

template <typename T>
void optional(const json& object, const char* key, std::optional<T>& out) {
    const json* value = member(object, key);
    if (!value) {
        out.reset();
        return;
    }
    // Decodes into a temporary so the field is assigned only after read() succeeds.
    T decoded{};
    read(*value, key, decoded);
    out = std::move(decoded);
}

void mustBeObject(const json& json) {
    if (!json.is_object()) throw Undecodable("object");
}

}  // namespace

void to_json(json& json, const DiagnosticMemory& memory) {
    // Replaces whatever the json held; the three required figures go through finite(), so any NaN
    // here makes an enclosing session unencodable.
    json = json::object();
    json["appear"] = finite(memory.appear);
    json["peak"] = finite(memory.peak);
    json["last"] = finite(memory.last);
    put(json, "lifetimePeak", memory.lifetimePeak);
    put(json, "limit", memory.limit);
}

void from_json(const json& json, DiagnosticMemory& memory) {
    mustBeObject(json);
    required(json, "appear", memory.appear);
    required(json, "peak", memory.peak);
    required(json, "last", memory.last);
    optional(json, "lifetimePeak", memory.lifetimePeak);
    optional(json, "limit", memory.limit);
}

void to_json(json& json, const DiagnosticSession& s) {
    json = json::object();
    // Fields without an optional wrapper are written unconditionally; they are the ones from_json
    // reads with required().
    json["n"] = s.n;
    json["at"] = s.at;
    json["build"] = s.build;
    json["os"] = s.os;
    json["pid"] = s.pid;
    put(json, "processStart", s.processStart);
    json["cold"] = s.cold;
    put(json, "fullAccess", s.fullAccess);
    put(json, "loaded", s.loaded);
    put(json, "loadMs", s.loadMs);
    put(json, "willAppear", s.willAppear);
    put(json, "willAppearMs", s.willAppearMs);
    put(json, "frame", s.frame);
    put(json, "frameFromAppearMs", s.frameFromAppearMs);
    put(json, "frameFromLoadMs", s.frameFromLoadMs);
    put(json, "frameFromStartMs", s.frameFromStartMs);
    put(json, "didAppear", s.didAppear);
    put(json, "willDisappear", s.willDisappear);
    put(json, "ended", s.ended);
    // Nested through the to_json above; a non-finite appear, peak or last makes the whole session
    // encode to nothing.
    if (s.memory) json["memory"] = *s.memory;
    put(json, "last", s.last);
    put(json, "lastAt", s.lastAt);
    put(json, "mainLateMs", s.mainLateMs);
    put(json, "waitingMs", s.waitingMs);
    put(json, "field", s.field);
    put(json, "web", s.web);
    put(json, "host", s.host);
    put(json, "end", s.end);
    put(json, "sameProcess", s.sameProcess);
    put(json, "cpuS", s.cpuS);
    put(json, "wakeups", s.wakeups);
    put(json, "idleWakeups", s.idleWakeups);
    put(json, "sinceTouchS", s.sinceTouchS);
    put(json, "touched", s.touched);
    put(json, "sinceFieldS", s.sinceFieldS);
    put(json, "windowNil", s.windowNil);
    put(json, "endField", s.endField);
    put(json, "pace", s.pace);
    put(json, "traitChanges", s.traitChanges);
    put(json, "traits", s.traits);
    put(json, "sizeChanges", s.sizeChanges);
    put(json, "width", s.width);
    put(json, "height", s.height);
    put(json, "memoryWarnings", s.memoryWarnings);
}

// Mirrors to_json key for key; a field added on one side only would either be lost on reading or
// make every written line fail to decode.
void from_json(const json& json, DiagnosticSession& s) {
    mustBeObject(json);
    required(json, "n", s.n);
    required(json, "at", s.at);
    required(json, "build", s.build);
    required(json, "os", s.os);
    required(json, "pid", s.pid);
    optional(json, "processStart", s.processStart);
    required(json, "cold", s.cold);
    optional(json, "fullAccess", s.fullAccess);
    optional(json, "loaded", s.loaded);
    optional(json, "loadMs", s.loadMs);
    optional(json, "willAppear", s.willAppear);
    optional(json, "willAppearMs", s.willAppearMs);
    optional(json, "frame", s.frame);
    optional(json, "frameFromAppearMs", s.frameFromAppearMs);
    optional(json, "frameFromLoadMs", s.frameFromLoadMs);
    optional(json, "frameFromStartMs", s.frameFromStartMs);
    optional(json, "didAppear", s.didAppear);
    optional(json, "willDisappear", s.willDisappear);
    optional(json, "ended", s.ended);
    optional(json, "memory", s.memory);
    optional(json, "last", s.last);
    optional(json, "lastAt", s.lastAt);
    optional(json, "mainLateMs", s.mainLateMs);
    optional(json, "waitingMs", s.waitingMs);
    optional(json, "field", s.field);
    optional(json, "web", s.web);
    optional(json, "host", s.host);
    optional(json, "end", s.end);
    optional(json, "sameProcess", s.sameProcess);
    optional(json, "cpuS", s.cpuS);
    optional(json, "wakeups", s.wakeups);
    optional(json, "idleWakeups", s.idleWakeups);
    optional(json, "sinceTouchS", s.sinceTouchS);
    optional(json, "touched", s.touched);
    optional(json, "sinceFieldS", s.sinceFieldS);
    optional(json, "windowNil", s.windowNil);
    optional(json, "endField", s.endField);
    optional(json, "pace", s.pace);
    optional(json, "traitChanges", s.traitChanges);
    optional(json, "traits", s.traits);
    optional(json, "sizeChanges", s.sizeChanges);
    optional(json, "width", s.width);
    optional(json, "height", s.height);
    optional(json, "memoryWarnings", s.memoryWarnings);
}

void to_json(json& json, const DiagnosticEvent& e) {
    json = json::object();
    // The clock time is required, so a non-finite t drops the event.
    json["t"] = finite(e.t);
    json["at"] = e.at;
    json["pid"] = e.pid;
    put(json, "s", e.s);
    json["e"] = e.e;
    // Entries that are not finite are dropped one by one; "v" is still written, possibly as an
    // empty object, whenever the map is set.
    if (e.v) {
        auto values = json::object();
        for (const auto& [name, value] : *e.v) {
            if (std::isfinite(value)) values[name] = value;
        }
        json["v"] = std::move(values);
    }
    if (e.tag) json["tag"] = *e.tag;
    put(json, "p", e.p);
}

void from_json(const json& json, DiagnosticEvent& e) {
    mustBeObject(json);
    required(json, "t", e.t);
    required(json, "at", e.at);
    required(json, "pid", e.pid);
    optional(json, "s", e.s);
    required(json, "e", e.e);
    optional(json, "v", e.v);
    optional(json, "tag", e.tag);
    optional(json, "p", e.p);
}

namespace DiagnosticLines {

namespace {

template <typename Record>
std::optional<std::string> encodeRecord(const Record& record) {
    try {
        // Keys come out sorted (the object is a map) and "/" is not escaped.
        return json(record).dump();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <typename Record>
std::vector<Record> readRecords(const std::filesystem::path& file) {
    std::vector<Record> records;
    // Any status other than ok, missing file included, yields an empty list.
    auto contents = platform::AtomicFile::read(file);
    if (contents.status != platform::AtomicFile::ReadResult::Status::ok) return records;
    std::string_view rest = contents.bytes;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line with no trailing line feed is still read; npos in substr takes the rest of
        // the text.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // No record nests past a few levels; a deeper line is not parsed at all.
        if (line.empty() || platform::nestsDeeperThan(line, 4)) continue;
        try {
            // get<Record>() reaches the from_json overloads above through argument-dependent
            // lookup.
            records.push_back(json::parse(line).template get<Record>());
        } catch (const std::exception&) {
            // A line that does not decode is passed over.
        }
    }
    return records;
}

}  // namespace

// Thin wrappers that fix the record type for the templates above.
std::optional<std::string> encode(const DiagnosticSession& session) { return encodeRecord(session); }
std::optional<std::string> encode(const DiagnosticEvent& event) { return encodeRecord(event); }
std::vector<DiagnosticSession> readSessions(const std::filesystem::path& file) {
    return readRecords<DiagnosticSession>(file);
}
std::vector<DiagnosticEvent> readEvents(const std::filesystem::path& file) {
    return readRecords<DiagnosticEvent>(file);
}

}  // namespace DiagnosticLines

}  // namespace velmoran
