/*
 * Builds each scope as the Google API host's URL joined with its scope path; the values are
 * namespace-scope strings set once at program start.
 */
#include "VelmoranKit/Apps/GoogleScope.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran::GoogleScope {

const std::string events = ServiceHosts::url(HostKind::googleAPI, "/auth/calendar.events.readonly");
const std::string calendars = ServiceHosts::url(HostKind::googleAPI, "/auth/calendar.calendarlist.readonly");
// The writable form of the events scope; `events` above is its read-only counterpart.
const std::string eventsWrite = ServiceHosts::url(HostKind::googleAPI, "/auth/calendar.events");
const std::string tasks = ServiceHosts::url(HostKind::googleAPI, "/auth/tasks");
const std::string driveFiles = ServiceHosts::url(HostKind::googleAPI, "/auth/drive.metadata.readonly");
const std::string mail = ServiceHosts::url(HostKind::googleAPI, "/auth/gmail.readonly");
const std::string drafts = ServiceHosts::url(HostKind::googleAPI, "/auth/gmail.compose");
const std::string meetRecords = ServiceHosts::url(HostKind::googleAPI, "/auth/meetings.space.readonly");

}  // namespace velmoran::GoogleScope
