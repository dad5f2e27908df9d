#pragma once
// Reads a short typed question that one of the gateway's live-data tools
// answers (an exchange rate, a coin's price, the weather, a share, a flight,
// a league's games, a film or book, a web search, an encyclopedia entry) and
// turns it into that tool's call. Pure rules over English and Korean: no
// model. Nothing here throws; a question it cannot read gives nothing.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VelmoranKit/Cloud/CloudRecords.hpp"

namespace velmoran {

// One call of a gateway tool, read from a question.
struct CloudAsk {
    std::string tool;
    CloudInput input;
    bool korean = false;  // the answer line follows the question's language
    int day = 0;          // the day asked about: 0 today, 1 tomorrow, 2 the day after

    friend bool operator==(const CloudAsk&, const CloudAsk&) = default;
};

namespace StockNames {
// Company names as Korean users type them, to the names the gateway knows.
const std::map<std::string, std::string>& english();
}  // namespace StockNames

namespace CloudGrammar {

// The tool call a question asks for, or nothing when it is no live-data question.
std::optional<CloudAsk> read(std::string_view text);

// The readers, tried by `read` in this order on the trimmed question.
std::optional<CloudAsk> fx(const std::string& text, bool korean);
std::optional<CloudAsk> crypto(const std::string& text, bool korean);
std::optional<CloudAsk> weather(const std::string& text, bool korean);
std::optional<CloudAsk> stock(const std::string& text, bool korean);
std::optional<CloudAsk> flight(const std::string& text, bool korean);
std::optional<CloudAsk> sports(const std::string& text, bool korean);
std::optional<CloudAsk> media(const std::string& text, bool korean);
std::optional<CloudAsk> markets(const std::string& text, bool korean);
std::optional<CloudAsk> search(const std::string& text, bool korean);
std::optional<CloudAsk> wikipedia(const std::string& text, bool korean);

// A typed amount with its optional multiplier word ("만", "천", "k"). Only
// one decimal point is read: "1.2.3" is no amount.
std::optional<double> amount(const std::optional<std::string>& number, const std::optional<std::string>& unit);

// Words never taken as a place or a company's name (compared exactly).
const std::set<std::string, std::less<>>& notPlaces();

}  // namespace CloudGrammar

}  // namespace velmoran
