#include "VelmoranKit/Doing/ActionLedger.hpp"

#include <array>
#include <cmath>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Random.hpp"

namespace velmoran {

using nlohmann::json;
using platform::AtomicFile::ReadResult;

namespace {

constexpr std::array<std::string_view, 4> states = {"doing", "done", "undone", "failed"};

// An hour of entries is a few kilobytes; a file far beyond that is not one
// this ledger wrote, and is not parsed.
constexpr std::size_t largestFile = 16 * 1024 * 1024;

struct FileState {
    enum class Status { ok, unreadable, undecodable } status = Status::ok;
    std::vector<ActionLedger::Entry> entries;
};

FileState readFile(const std::filesystem::path& url, platform::Date now) {
    FileState state;
    const ReadResult read = platform::AtomicFile::read(url);
    if (read.status == ReadResult::Status::missing) return state;
    if (read.status != ReadResult::Status::ok) {
        state.status = FileState::Status::unreadable;
        return state;
    }
    std::vector<ActionLedger::Entry> all;
    try {
        if (read.bytes.size() > largestFile || platform::nestsDeeperThan(read.bytes)) throw std::invalid_argument("");
        const json parsed = json::parse(read.bytes);
        if (!parsed.is_array()) throw std::invalid_argument("");
        all = parsed.get<std::vector<ActionLedger::Entry>>();
    } catch (const std::exception&) {
        state.status = FileState::Status::undecodable;
        return state;
    }
    for (auto& entry : all)
        if (std::fabs(now.since(entry.at)) < ActionLedger::window) state.entries.push_back(std::move(entry));
    return state;
}

}  // namespace

std::string_view rawValue(ActionLedger::Entry::State state) { return states[static_cast<std::size_t>(state)]; }

std::optional<ActionLedger::Entry::State> fromStateRaw(std::string_view raw) {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] == raw) return static_cast<ActionLedger::Entry::State>(i);
    return std::nullopt;
}

void to_json(json& out, const ActionLedger::Entry& entry) {
    out = json{{"id", entry.id}, {"state", rawValue(entry.state)}, {"at", entry.at.secondsSince2001}};
    if (entry.proposal) out["proposal"] = *entry.proposal;
    if (entry.receipt) out["receipt"] = *entry.receipt;
    if (entry.renewed) out["renewed"] = entry.renewed->secondsSince2001;
}

void from_json(const json& in, ActionLedger::Entry& entry) {
    ActionLedger::Entry read;
    const auto id = platform::uuidFromString(in.at("id").get<std::string>());
    if (!id) throw json::other_error::create(501, "id is not a UUID", &in);
    read.id = *id;
    const auto state = fromStateRaw(in.at("state").get<std::string>());
    if (!state) throw json::other_error::create(501, "unknown state", &in);
    read.state = *state;
    const json& at = in.at("at");
    if (!at.is_number()) throw json::type_error::create(302, "at is not a number", &at);
    read.at = platform::Date{at.get<double>()};
    if (auto it = in.find("proposal"); it != in.end() && !it->is_null()) read.proposal = it->get<Proposal>();
    if (auto it = in.find("receipt"); it != in.end() && !it->is_null()) read.receipt = it->get<ActionReceipt>();
    // Renewals are a hint for takeovers; a malformed one must not make the
    // whole ledger unreadable, which would forget what was done.
    if (auto it = in.find("renewed"); it != in.end() && it->is_number())
        read.renewed = platform::Date{it->get<double>()};
    entry = std::move(read);
}

ActionLedger::ActionLedger(const std::filesystem::path& directory) : url_(directory / fileName) {}

std::shared_ptr<ActionLedger> ActionLedger::shared() {
    const auto container = AppGroup::container();
    if (!container) return nullptr;
    return std::make_shared<ActionLedger>(*container);
}

std::optional<std::vector<ActionLedger::Entry>> ActionLedger::read(platform::Date now) const {
    std::optional<std::vector<Entry>> result;
    platform::FileCoordination::coordinate(url_, platform::FileCoordination::Access::reading, [&] {
        FileState state = readFile(url_, now);
        if (state.status != FileState::Status::unreadable) result = std::move(state.entries);
    });
    return result;
}

std::vector<ActionLedger::Entry> ActionLedger::entries(platform::Date now) const {
    return read(now).value_or(std::vector<Entry>{});
}

bool ActionLedger::update(platform::Date now, const std::function<void(std::vector<Entry>&)>& change) const {
    bool written = false;
    platform::FileCoordination::coordinate(url_, platform::FileCoordination::Access::writing, [&] {
        FileState state = readFile(url_, now);
        if (state.status == FileState::Status::unreadable) return;
        change(state.entries);
        std::string bytes;
        try {
            bytes = json(state.entries).dump();
        } catch (const json::exception&) {
            return;
        }
        // What cannot be read is kept beside the ledger, not overwritten.
        if (state.status == FileState::Status::undecodable &&
            !platform::AtomicFile::moveAside(url_, platform::AtomicFile::asideName(url_)))
            return;
        try {
            platform::AtomicFile::write(url_, bytes);
            written = true;
        } catch (const platform::FileError&) {
        }
    });
    return written;
}

}  // namespace velmoran
