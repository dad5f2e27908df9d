#pragma once
// The remote MCP servers and fixed request headers of the connected apps
// that the sign-in's identity look-ups need before any connector runs.
#include "VelmoranKit/Apps/GitHubApp.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
