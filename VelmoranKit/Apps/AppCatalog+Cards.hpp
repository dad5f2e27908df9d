#pragma once
// What an app's page and a run's access panel tell the user when a connected
// app cannot be used: a title and one sentence in the user's language, and
// the one button to offer, both from the app's current trouble. Part of the
// catalogue: the texts name the app by its catalogue row, and the catalogue's
// answers show them.
#include <string>
#include <utility>

#include "VelmoranKit/Apps/AppCatalog.hpp"

namespace velmoran {

class Connections;

namespace AppCards {

// (title, why), localized. Without a trouble: the "isn't connected" card for
// an app with no connected account, else the "can't reach" one.
std::pair<std::string, std::string> card(const Connections& hub, const std::string& app);
// Try again after a trouble that may pass by itself; open otherwise.
AppCatalog::Remedy remedy(const Connections& hub, const std::string& app);

}  // namespace AppCards

}  // namespace velmoran
