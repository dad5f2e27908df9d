#pragma once
// The hard facts of a text that a rewrite must keep and must not invent:
// numbers, literals (links, code spans, e-mail addresses, mentions, emoji
// codes), order and reference codes, and emoji; and the tests that compare
// them between a draft or sources and a model's result. Pure functions; every
// pattern goes through Find.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Facts {

// The distinct maximal runs of ASCII digits (full-width digits read as ASCII),
// in order of first appearance. "07" and "7" are different numbers.
std::vector<std::string> numbers(std::string_view in);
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

}  // namespace velmoran::Facts
