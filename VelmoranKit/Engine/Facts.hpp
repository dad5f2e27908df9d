#pragma once
// The hard facts of a text that a rewrite must keep and must not invent:
// numbers, literals (links, code spans, e-mail addresses, mentions, emoji
// codes), order and reference codes, and emoji; and the tests that compare
// them between a draft or sources and a model's result. Pure functions; every
// pattern goes through Find.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Text/Numbers.hpp"

namespace velmoran::Facts {

// Links, code spans, e-mail addresses, @mentions and :emoji: codes, in order, repeats kept.
std::vector<std::string> literals(std::string_view in);
// Order, ticket and phone-menu codes, in order, repeats kept.
std::vector<std::string> codes(std::string_view in);
// The characters that hold an emoji-presentation scalar or U+FE0F, in order, repeats kept.
std::vector<std::string> emoji(std::string_view in);

// Numbers of `from` that `in` lacks, thousands commas forgiven both ways.
std::vector<std::string> missing(std::string_view from, std::string_view in);
// Numbers of `in` that no source supports.
std::vector<std::string> invented(std::string_view in, const std::vector<std::string>& from);
// Links and e-mail addresses of `in` that no source contains.
std::vector<std::string> inventedLinks(std::string_view in, const std::vector<std::string>& from);
// Whether `in` has the numbers it shares with `from` in exactly reverse order.
bool swapped(std::string_view from, std::string_view in);
// Whether `in` turns the first "from X to Y" change of `from` around.
bool turned(std::string_view from, std::string_view in);
// Whether `in` keeps `literal`, an @mention also as a place phrase.
bool keeps(std::string_view literal, std::string_view in);

// --- day words -------------------------------------------------------------
// The relative and named days a text mentions, by one of fifteen keys that are
// the same in every language: "mon" … "sun", "tomorrow", "yesterday", "after"
// (the day after tomorrow), "before" (the day before yesterday), "three" (in
// three days), "week2" (the week after next), "weekAgo2" (the week before
// last) and "month2" (the month after next).

struct Days {
    std::set<std::string> sure;   // named unambiguously
    std::set<std::string> maybe;  // named in a form that may mean something else
    friend bool operator==(const Days&, const Days&) = default;
};

// One row of a language's day-word table; an empty pattern means the
// language has no such form.
struct DayEntry {
    std::string key;
    std::string sure;
    std::string maybe;
};

// Base language code -> its entries in reading order. Built once.
const std::map<std::string, std::vector<DayEntry>>& tables();
// Day key -> English name ("fri" -> "Friday", "after" -> "the day after tomorrow").
const std::map<std::string, std::string>& dayNames();
// The maybe pattern of a short weekday form ("fr", "lun"): it counts only
// before a date or a time.
std::string shortDay(std::string_view form);

// The day keys a text names, read with the table of the language's base code.
Days days(std::string_view in, std::string_view language);
// The day keys a text names in its detected language, in Korean or in English, united.
Days anyDays(std::string_view in);
// English names of the days `from` names surely and `in` (written in
// `language`) does not name at all, sorted by key.
std::vector<std::string> missingDays(std::string_view from, std::string_view in, std::string_view language);
// Keys of the days `in` (written in `language`) names surely and no source
// names in any way, sorted.
std::vector<std::string> inventedDays(std::string_view in, std::string_view language,
                                      const std::vector<std::string>& from);
// Whether the result puts two weekdays in the opposite order although the
// draft has a sentence end between them.
bool daysTurned(std::string_view from, std::string_view fromLanguage, std::string_view in,
                std::string_view inLanguage);

}  // namespace velmoran::Facts
