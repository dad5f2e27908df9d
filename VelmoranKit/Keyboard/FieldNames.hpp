#pragma once
// The texts of a proposal's field values: the day and hours of a span, a
// due, a field's name, a zone's short name, a day, a time of day and a
// length, in the interface locale (`Words::locale`) and the value's zone
// (the device's zone for an identifier that names none). The ICU formatters
// are made once per locale, zone and style and shared under one short lock,
// so any thread may ask.
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran::FieldNames {

// The start's day; for a whole-day span of more than one day, the first and
// last days joined by " – ".
std::string day(const Proposal::Span& span);
// The span's times: a range within one day, else the start's time, " – "
// and the end's day and time.
std::string hours(const Proposal::Span& span);
// The due's day, and its time when it has one.
std::string due(const Proposal::Due& due);
// The field's label, else the name of a known id, else the id itself.
std::string name(const Proposal::Field& field);
// The zone's abbreviation at that moment ("EST", "GMT+5:45"); the
// identifier when the locale data gives none.
std::string zone(const std::string& identifier, platform::Date at);
// Abbreviated weekday, month and day, in the locale's order.
std::string day(platform::Date date, const std::string& zone);
// The short time of day.
std::string time(platform::Date date, const std::string& zone);
// Hours and minutes, abbreviated, units of zero left out.
std::string length(double seconds);

// Lets go of every cached formatter.
void dropCache();

}  // namespace velmoran::FieldNames
