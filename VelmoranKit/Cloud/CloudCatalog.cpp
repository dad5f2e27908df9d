/*
 * Holds two constant tables, one row per tool group and one per cloud tool, and turns rows into
 * CloudToolEntry values on demand. The group table is indexed by the enum's numeric value, so its
 * order must match CloudToolGroup's declaration. Every lookup builds fresh entries through made.
 * Names and descriptions pass through Words::shown at call time, while ids, symbols and sources
 * are copied unchanged. Lookups by raw group value or by tool id are linear scans in table order.
 */
#include "VelmoranKit/Cloud/CloudCatalog.hpp"

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// raw is the stored key that fromCloudToolGroupRaw matches, title is shown through Words::shown,
// and symbol is copied as it is.
struct GroupRow {
    CloudToolGroup group;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Row i must describe the enum case whose value is i, because rowOf indexes this array with
// static_cast; adding a case or reordering rows means changing both together.
constexpr std::array<GroupRow, 5> groupRows{{
    {CloudToolGroup::search, "search", "Search", "magnifyingglass"},
    {CloudToolGroup::entertainment, "entertainment", "Entertainment", "popcorn"},
    {CloudToolGroup::finance, "finance", "Finance", "chart.line.uptrend.xyaxis"},
    {CloudToolGroup::travel, "travel", "Travel", "airplane"},
    {CloudToolGroup::sports, "sports", "Sports", "sportscourt"},
}};

// One tool as it is stored; made turns it into a CloudToolEntry with owned strings.
struct ToolRow {
    std::string_view id;
    CloudToolGroup group;
    std::string_view name;
    bool properName;  // shown as it is in every language
    std::string_view symbol;
    std::string_view does;
    std::string_view source;
};

using G = CloudToolGroup;
// The row order here is the order that all() and group() return. For example, group(G::finance)
// yields stock_quote, prediction_markets, crypto_price, wallet, financial_news and exchange_rate
// in that order. Ids must stay distinct because entry stops at the first match.
constexpr std::array<ToolRow, 35> rows{{
    {"web_search", G::search, "Web search", false, "globe", "Search the web", "Brave Search"},
    {"advanced_search", G::search, "Advanced search", false, "text.magnifyingglass",
     "Search deeper, with a short answer", "Tavily"},
    {"read_page", G::search, "Read a page", false, "doc.text.magnifyingglass", "Read a web page you name", "Velmoran"},
    {"knowledge_graph", G::search, "Knowledge graph", false, "point.3.connected.trianglepath.dotted",
     "Who or what something is", "Wikidata"},
    {"wikipedia", G::search, "Wikipedia", true, "book.closed", "The start of an article", "Wikipedia"},
    {"fact_check", G::search, "Fact check", false, "checkmark.seal", "What fact-checkers said about a claim",
     "Google Fact Check Tools"},
    {"linkedin_lookup", G::search, "LinkedIn lookup", false, "person.text.rectangle",
     "A public profile, from a web search", "Brave Search"},
    {"movies", G::entertainment, "Movies and TV", false, "film", "A film or show, when it came out, what it's about",
     "TMDB"},
    {"books", G::entertainment, "Books", false, "books.vertical", "A book, who wrote it and when", "Open Library"},
    {"youtube_search", G::entertainment, "YouTube search", false, "play.rectangle", "Videos and their links",
     "YouTube"},
    {"x_post", G::entertainment, "Post on X", false, "text.bubble", "The words of a post you link", "X"},
    {"stock_quote", G::finance, "Stocks", false, "chart.xyaxis.line", "A share's price and today's change",
     "Finnhub"},
    {"prediction_markets", G::finance, "Prediction markets", false, "percent", "The odds a market gives",
     "Polymarket"},
    {"crypto_price", G::finance, "Crypto", false, "bitcoinsign.circle", "A coin's price and its last 24 hours",
     "CoinGecko"},
    {"wallet", G::finance, "Wallet", false, "wallet.bifold", "What a wallet address holds", "Etherscan"},
    {"financial_news", G::finance, "Financial news", false, "newspaper", "Today's markets, or a company's news",
     "Finnhub"},
    {"exchange_rate", G::finance, "Exchange rates", false, "arrow.left.arrow.right", "An amount in another currency",
     "European Central Bank"},
    {"place_search", G::travel, "Places", false, "mappin.and.ellipse", "A place and its address", "Google Maps"},
    {"route", G::travel, "Routes", false, "point.topleft.down.to.point.bottomright.curvepath",
     "How long it takes, by car, on foot or by bike", "Google Maps"},
    {"weather", G::travel, "Weather", false, "cloud.sun", "Now and the next days, in a place you name",
     "Apple Weather"},
    {"flight_status", G::travel, "Flight status", false, "airplane.departure",
     "When a flight leaves and lands, and its gate", "FlightAware"},
    {"hotels", G::travel, "Hotels", false, "bed.double", "Hotels with a night's price", "Google Hotels"},
    {"attractions", G::travel, "Attractions", false, "building.columns", "What's worth seeing near a place",
     "Wikipedia"},
    {"transit", G::travel, "Transit", false, "tram", "Which bus or train, and how long", "Google Maps"},
    {"nba", G::sports, "NBA", true, "basketball", "Today's games and scores", "API-SPORTS"},
    {"football", G::sports, "Football", false, "soccerball", "Today's games and scores", "API-SPORTS"},
    {"f1", G::sports, "F1", true, "flag.checkered", "The next races", "API-SPORTS"},
    {"mma", G::sports, "MMA", true, "figure.martial.arts", "Today's fights", "API-SPORTS"},
    {"nfl", G::sports, "NFL", true, "football", "Today's games and scores", "API-SPORTS"},
    {"baseball", G::sports, "Baseball", false, "baseball", "Today's games and scores", "API-SPORTS"},
    {"hockey", G::sports, "Hockey", false, "hockey.puck", "Today's games and scores", "API-SPORTS"},
    {"rugby", G::sports, "Rugby", false, "figure.rugby", "Today's games and scores", "API-SPORTS"},
    {"handball", G::sports, "Handball", false, "figure.handball", "Today's games and scores", "API-SPORTS"},
    {"volleyball", G::sports, "Volleyball", false, "volleyball", "Today's games and scores", "API-SPORTS"},
    {"afl", G::sports, "AFL", true, "figure.australian.football", "Today's games and scores", "API-SPORTS"},
}};

// No range check: the argument must be one of the five enum values, each of which has a row.
const GroupRow& rowOf(CloudToolGroup group) { return groupRows[static_cast<std::size_t>(group)]; }

// A properName row keeps its name as written, such as "NBA" or "Wikipedia", while every other name
// goes through Words::shown. The description is always shown through Words::shown, whatever
// properName says.
CloudToolEntry made(const ToolRow& row) {
    return CloudToolEntry{std::string(row.id),
                          row.group,
                          row.properName ? std::string(row.name) : Words::shown(row.name),
                          std::string(row.symbol),
                          Words::shown(row.does),
                          std::string(row.source)};
}

}  // namespace

std::string_view rawValue(CloudToolGroup group) { return rowOf(group).raw; }

// The match is exact and case-sensitive: "finance" gives the finance group, but "Finance" or an
// unknown key gives nullopt.
std::optional<CloudToolGroup> fromCloudToolGroupRaw(std::string_view raw) {
    for (const auto& row : groupRows)
        if (row.raw == raw) return row.group;
    return std::nullopt;
}

namespace CloudToolGroups {
// The title is looked up through Words::shown on every call, so callers should not keep it past a
// language change.
std::string title(CloudToolGroup group) { return Words::shown(rowOf(group).title); }
std::string symbol(CloudToolGroup group) { return std::string(rowOf(group).symbol); }
}  // namespace CloudToolGroups

namespace CloudCatalog {

// Reserves the full table size, since every row is kept. A caller that caches this vector freezes
// the texts in the language of the moment.
std::vector<CloudToolEntry> all() {
    std::vector<CloudToolEntry> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(made(row));
    return out;
}

// An id that matches no row, including an empty one, gives nullopt.
std::optional<CloudToolEntry> entry(std::string_view id) {
    for (const auto& row : rows)
        if (row.id == id) return made(row);
    return std::nullopt;
}

// Filters in table order without reserving, since the group's count isn't stored. A group with no
// rows would give an empty vector.
std::vector<CloudToolEntry> group(CloudToolGroup group) {
    std::vector<CloudToolEntry> out;
    for (const auto& row : rows)
        if (row.group == group) out.push_back(made(row));
    return out;
}

}  // namespace CloudCatalog

}  // namespace velmoran
