#pragma once
// The Google OAuth scopes the Google connectors ask for and request tokens by:
// Google's published scope URIs.
#include <string>

namespace velmoran::GoogleScope {

extern const std::string events;
extern const std::string calendars;
extern const std::string eventsWrite;
extern const std::string tasks;
extern const std::string driveFiles;
extern const std::string mail;
extern const std::string drafts;
extern const std::string meetRecords;

}  // namespace velmoran::GoogleScope
