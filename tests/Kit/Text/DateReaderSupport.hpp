#pragma once
// Shared by the date reader's tests: local days in a zone, and a finding
// written as one short line so that a table row can state what it expects.
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Text/DateReader.hpp"

namespace velmoran::testing_dates {

inline platform::Calendar zone(const std::string& id, const std::string& locale = "en_US_POSIX") {
    return platform::Calendar{"gregorian", id, locale};
}

// "2026-03-04" or "2026-03-04 10:30", local to the zone.
inline platform::Date at(const std::string& zoneId, const std::string& stamp) {
    const platform::CalendarMath cal(zone(zoneId));
    int y = 0, m = 0, d = 0, hour = 0, minute = 0;
    std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &hour, &minute);
    const auto day = cal.date(y, m, d);
    if (!day) return platform::Date{};
    return cal.settingTime(hour, minute, *day).value_or(*day);
}

inline std::string ymd(const platform::CalendarMath& cal, platform::Date date) {
    const auto c = cal.components(date);
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", c.year, c.month, c.day);
    std::string text = out;
    if (c.hour != 0 || c.minute != 0) text += "T" + std::to_string(c.hour) + ":" + std::to_string(c.minute);
    return text;
}

// "day 2026-03-05 abs yl", "week 2026-03-04..2026-03-08 (5)",
// "range 2026-03-05..2026-03-06 (2) said 2026-03-05,2026-03-06".
inline std::string describe(const Dates::Found& f, const std::string& zoneId) {
    const platform::CalendarMath cal(zone(zoneId));
    std::string out(rawValue(f.kind));
    if (f.days.empty()) {
        out += " none";
    } else {
        out += " " + ymd(cal, f.days.front());
        if (f.days.size() > 1) out += ".." + ymd(cal, f.days.back()) + " (" + std::to_string(f.days.size()) + ")";
    }
    if (f.absolute) out += " abs";
    if (f.yearless) out += " yl";
    if (!f.said.empty()) {
        out += " said ";
        for (std::size_t i = 0; i < f.said.size(); ++i) out += (i ? "," : "") + ymd(cal, f.said[i]);
    }
    return out;
}

inline std::string describe(const std::vector<Dates::Found>& list, const std::string& zoneId) {
    std::string out;
    for (const auto& f : list) out += (out.empty() ? "" : "; ") + describe(f, zoneId);
    return out;
}

struct Row {
    const char* text;
    const char* now;  // local to the zone
    const char* zone;
    bool past;
    const char* marks;  // describe() of the marks, "" for none
    bool unsure;
};

inline void PrintTo(const Row& row, std::ostream* os) {
    *os << "'" << row.text << "' at " << row.now << " " << row.zone << (row.past ? " past" : "");
}

}  // namespace velmoran::testing_dates
