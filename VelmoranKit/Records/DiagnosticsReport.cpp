/*
 * Reads the diagnostics journal's files back into one report, clears them, and renders a report as
 * text. read merges the keyboard's and the app's event files into one timeline by their wall-clock
 * stamps and takes the keyboard's sessions as they stand. The two counters feed the text's header.
 * clear deletes the record files and leaves a fresh clear stamp for the writers. An absent folder
 * gives an empty report and makes clear do nothing.
 */
#include "VelmoranKit/Records/DiagnosticsReport.hpp"

#include <algorithm>
#include <string_view>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"

namespace velmoran {

DiagnosticsReport DiagnosticsReport::read(const std::optional<std::filesystem::path>& folder) {
    DiagnosticsReport report;
    if (!folder) return report;
    report.events = DiagnosticLines::readEvents(*folder / "keyboard-events.jsonl");
    auto app = DiagnosticLines::readEvents(*folder / "app-events.jsonl");
    // Keyboard events come before app events here, so the stable sort below keeps that order for
    // equal stamps.
    report.events.insert(report.events.end(), std::make_move_iterator(app.begin()), std::make_move_iterator(app.end()));
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(report.events.size());
    // Each event's stamp becomes seconds since 1970, paired with its index; an unparseable stamp
    // gives 0. Sorting the pairs and then moving events by index parses each stamp only once.
    for (std::size_t i = 0; i < report.events.size(); ++i) order.emplace_back(Diagnostics::wall(report.events[i].at), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DiagnosticEvent> sorted;
    sorted.reserve(order.size());
    for (const auto& [wall, i] : order) sorted.push_back(std::move(report.events[i]));
    report.events = std::move(sorted);
    report.sessions = DiagnosticLines::readSessions(*folder / "keyboard-sessions.jsonl");
    return report;
}

void DiagnosticsReport::clear(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return;
    std::error_code ignored;
    // Removal errors are ignored, so a file that is already gone does not stop the clear stamp
    // from being written.
    for (const char* name : {"keyboard-sessions.jsonl", "keyboard-events.jsonl", "app-events.jsonl"})
        std::filesystem::remove(*folder / name, ignored);
    platform::makePrivateDirectory(*folder);
    try {
        platform::AtomicFile::write(*folder / "cleared", Diagnostics::stamp(platform::Date::now()));
    } catch (const std::exception&) {
        // The journal keeps its records until a clear can be written.
    }
}

int DiagnosticsReport::endedWithoutNotice() const {
    return static_cast<int>(std::count_if(sessions.begin(), sessions.end(), [](const DiagnosticSession& s) {
        return s.end == DiagnosticSession::withoutNotice;
    }));
}

int DiagnosticsReport::voiceFailures() const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const DiagnosticEvent& e) {
        const std::string_view name = e.e;
        // Only this exact name is excluded: "voice.stop.timeout" or "voice.need.mic" count, while
        // "voice.start" does not.
        if (name == "voice.stop.left") return false;
        return name.starts_with("voice.need.") || name.starts_with("voice.stop.");
    }));
}

std::string DiagnosticsReport::text(const std::string& app, const std::string& device,
                                    const std::string& fullAccess) const {
    std::string text;
    const auto line = [&text](std::string_view piece) {
        text += piece;
        text += '\n';
    };
    line("# Velmoran diagnostics");
    line("# made " + Diagnostics::stamp(platform::Date::now()) + ", app build " + app + ", iOS " +
         Diagnostics::system() + ", " + device + ", Full Access " + fullAccess);
    // These counts cover every session and event held, including any that fail to encode and are
    // left out below.
    line("# " + std::to_string(sessions.size()) + " sessions, " + std::to_string(endedWithoutNotice()) +
         " ended without notice, " + std::to_string(voiceFailures()) + " voice failures");
    line("# times are system uptime in seconds, memory in MB (phys_footprint); nothing typed, copied or said is in it");
    line("");
    line("# sessions");
    for (const auto& session : sessions) {
        if (auto encoded = DiagnosticLines::encode(session)) line(*encoded);
    }
    line("");
    line("# events");
    for (const auto& event : events) {
        if (auto encoded = DiagnosticLines::encode(event)) line(*encoded);
    }
    return text;
}

}  // namespace velmoran
