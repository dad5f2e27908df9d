#pragma once
// The record of every attempt to carry out a confirmed proposal and how it
// ended, "actions.json" in the app group's container, shared by every process
// that confirms actions. It keeps the last hour only: entries an hour or more
// away from the time of a call are neither returned nor written back.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

class ActionLedger {
public:
    struct Entry {
        enum class State { doing, done, undone, failed };

        std::string id;  // the proposal's UUID
        State state = State::doing;
        platform::Date at;
        std::optional<Proposal> proposal;
        std::optional<ActionReceipt> receipt;
        // The last time a running attempt showed it is still at work. "at"
        // stays the first attempt's time.
        std::optional<platform::Date> renewed;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Seconds from `now` within which an entry is kept, either way.
    static constexpr double window = 3600;
    static constexpr std::string_view fileName = "actions.json";

    explicit ActionLedger(const std::filesystem::path& directory);
    // The ledger in the app group's container; nothing without a container.
    static std::shared_ptr<ActionLedger> shared();

    const std::filesystem::path& url() const { return url_; }

    // The entries kept at `now`, in file order; empty when the file cannot be read.
    std::vector<Entry> entries(platform::Date now) const;
    // The same, or nothing when the file exists but cannot be read. A file
    // that does not decode reads as empty.
    std::optional<std::vector<Entry>> read(platform::Date now) const;
    // Reads, changes and writes the file as one step that no other update, in
    // this process or another, comes between. False when nothing could be
    // written: the file cannot be read, coordinated or written. A file that
    // does not decode is set aside beside it before it is replaced.
    bool update(platform::Date now, const std::function<void(std::vector<Entry>&)>& change) const;

private:
    std::filesystem::path url_;
};

std::string_view rawValue(ActionLedger::Entry::State state);
std::optional<ActionLedger::Entry::State> fromStateRaw(std::string_view raw);

// Absent proposal, receipt and renewal are left out. Reading fails
// (nlohmann::json::exception) on a missing or malformed "id", "state" or "at";
// a "renewed" that is not a number is taken as absent.
void to_json(nlohmann::json& json, const ActionLedger::Entry& entry);
void from_json(const nlohmann::json& json, ActionLedger::Entry& entry);

}  // namespace velmoran
