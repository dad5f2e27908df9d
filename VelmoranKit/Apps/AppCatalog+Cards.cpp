/*
 * Picks the title, sentence and button for an app's trouble from a fixed table keyed by
 * ConnectionError case. card() settles on a case: the hub's recorded trouble, else unreachable for
 * a connected app, else notConnected. It takes that case's row, swaps in the calendar or Google
 * sentence where one applies, and passes both texts through Words for the user's language.
 * remedy() reads the same table but gives open when there is no trouble.
 */
#include "VelmoranKit/Apps/AppCatalog+Cards.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran::AppCards {

namespace {

struct Row {
    ConnectionError::Case trouble;
    std::string_view title;  // its key: the English title with "%@" for the app's name
    std::string_view line;
    std::optional<std::string_view> google;  // the line when the app speaks for Google
    AppCatalog::Remedy remedy;
};

using AppCatalog::Remedy;

// Order matters only for rowOf's fallback: the first row, notConnected, answers for any case
// missing from the table.
constexpr std::array<Row, 11> rows{{
    {ConnectionError::notConnected, "%@ isn't connected", "Connect it in the app, and skills can use it.",
     std::nullopt, Remedy::open},
    {ConnectionError::signInAgain, "Connect %@ again", "The sign-in has ended. You can connect it again in the app.",
     "Google has ended the sign-in. You can connect it again in the app.", Remedy::open},
    {ConnectionError::permissionMissing, "%@ wasn't allowed",
     "Connect it again in the app, and allow what it asks for.",
     "Connect it again in the app, and tick its box on Google's page.", Remedy::open},
    {ConnectionError::unreachable, "Can't reach %@", "Check your connection and try again.", std::nullopt,
     Remedy::tryAgain},
    {ConnectionError::busy, "%@ is busy", "It is answering too many requests. Try again in a minute.",
     "Google is answering too many requests. Try again in a minute.", Remedy::tryAgain},
    {ConnectionError::refused, "%@ isn't allowed", "Whoever manages this account doesn't let Velmoran use it.",
     "Whoever manages your Google account doesn't let Velmoran use it.", Remedy::open},
    {ConnectionError::locked, "%@ is locked", "Unlock your iPhone once, then try again.", std::nullopt,
     Remedy::tryAgain},
    {ConnectionError::noFullAccess, "%@ needs Full Access",
     "iOS lets this keyboard use the internet only with Full Access: Settings \u203A General \u203A Keyboard \u203A "
     "Keyboards \u203A Velmoran.",
     "iOS lets this keyboard reach Google only with Full Access: Settings \u203A General \u203A Keyboard \u203A "
     "Keyboards \u203A Velmoran.",
     Remedy::open},
    {ConnectionError::broken, "%@ didn't answer as expected", "Try again in a minute, or connect it again in the app.",
     std::nullopt, Remedy::tryAgain},
    {ConnectionError::declined, "%@ turned the request down",
     "Your connection is fine. Try again, or connect it again in the app.", std::nullopt, Remedy::tryAgain},
    {ConnectionError::changed, "%@ has changed",
     "Open it in the app, under Apps, to bring Velmoran up to date with it.", std::nullopt, Remedy::open},
}};

constexpr std::string_view calendarsLine =
    "Check your connection, or skip it and use this iPhone's calendars alone.";

// A linear search over the rows; a case not in the table gets the notConnected row.
const Row& rowOf(ConnectionError::Case trouble) {
    for (const auto& row : rows)
        if (row.trouble == trouble) return row;
    return rows.front();
}

bool speaksForGoogle(const Connections& hub, const std::string& app) {
    // True only when the app has a keeper and that keeper's provider id is google.
    const auto keeper = hub.keeper(app);
    return keeper && keeper->provider().id == "google";
}

}  // namespace

std::pair<std::string, std::string> card(const Connections& hub, const std::string& app) {
    const std::string name = AppCatalog::info(app).name;
    const auto trouble = hub.trouble(app);
    // Example: no recorded trouble on a connected app gives unreachable, so the calendar app's
    // card reads Can't reach with the calendar sentence.
    const ConnectionError::Case which = trouble ? trouble->value
                                        : hub.isConnected(app) ? ConnectionError::unreachable
                                                               : ConnectionError::notConnected;
    const Row& row = rowOf(which);
    std::string_view line = row.line;
    // The unreachable row has no Google sentence, so only the calendar replacement is checked
    // there. Every other case uses the Google sentence when its row has one and the keeper is
    // Google's.
    if (which == ConnectionError::unreachable) {
        if (app == Connections::calendarApp) line = calendarsLine;
    } else if (row.google && speaksForGoogle(hub, app)) {
        line = *row.google;
    }
    // The title gets the catalogue name in place of %@, and the sentence is only localized.
    return {Words::filled(row.title, {name}), Words::shown(line)};
}

AppCatalog::Remedy remedy(const Connections& hub, const std::string& app) {
    const auto trouble = hub.trouble(app);
    // With no recorded trouble this gives open, although card() shows a connected app in that
    // state with the unreachable row, whose own remedy is tryAgain.
    return trouble ? rowOf(trouble->value).remedy : Remedy::open;
}

}  // namespace velmoran::AppCards
