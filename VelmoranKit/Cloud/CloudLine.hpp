#pragma once
// Turns a gateway tool's answer into the one line a look-up shows and
// inserts, in the question's language. An answer that lacks what its line
// needs (or holds it as the wrong kind of value) gives no line.
#include <optional>
#include <string>

#include "VelmoranKit/Cloud/CloudGrammar.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"

namespace velmoran::CloudLine {

std::optional<std::string> make(const CloudAnswer& answer, const CloudAsk& ask);
std::optional<std::string> weather(const CloudAnswer& answer, int day, bool korean);
// An amount of a currency, in the style of the currency's home locale.
std::string money(double value, const std::string& code);
// The time of an internet date-time in the user's short style, locale and zone.
std::optional<std::string> time(const std::string& iso);
// The first `count` sentences, at most 400 characters, trimmed.
std::string firstSentences(const std::string& text, int count);
// A weather condition code in words.
std::string condition(const std::optional<std::string>& code, bool korean);

}  // namespace velmoran::CloudLine
