#pragma once
// The diagnostics journal read back as one plain-text report, and its clear.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Records/DiagnosticSession.hpp"

namespace velmoran {

struct DiagnosticsReport {
    std::vector<DiagnosticSession> sessions;
    std::vector<DiagnosticEvent> events;

    // The keyboard's and the app's events by their stamps (a stamp that does
    // not parse sorts first), the keyboard's sessions in file order.
    static DiagnosticsReport read(const std::optional<std::filesystem::path>& folder);
    // Removes the record files and writes the clear stamp that each writer
    // applies at its next write.
    static void clear(const std::optional<std::filesystem::path>& folder);

    int endedWithoutNotice() const;
    int voiceFailures() const;
    std::string text(const std::string& app, const std::string& device, const std::string& fullAccess) const;
};

}  // namespace velmoran
