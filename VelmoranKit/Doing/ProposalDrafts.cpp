/*
 * Keeps at most one proposal, in a single file under the given directory, wrapped as {"at":
 * seconds since 2001, "proposal": …}. keep overwrites it through AtomicFile. take and tidy read it
 * back through decode, which treats any size, nesting, parse or shape failure as no proposal.
 * Freshness compares the stored time with the caller's now in either direction.
 */
#include "VelmoranKit/Doing/ProposalDrafts.hpp"

#include <cmath>
#include <unistd.h>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Random.hpp"

namespace velmoran {

using nlohmann::json;
using platform::AtomicFile::ReadResult;

namespace {

struct Kept {
    platform::Date at;
    Proposal proposal;
};

// A kept proposal is a few kilobytes; far more is not one.
constexpr std::size_t largestFile = 4 * 1024 * 1024;

// Size and nesting depth are checked before parsing, so the parser is never handed oversized or
// deeply nested bytes. Catching std::exception turns both json errors and refusals from Proposal's
// from_json into nothing.
std::optional<Kept> decode(const std::string& bytes) {
    if (bytes.size() > largestFile || platform::nestsDeeperThan(bytes)) return std::nullopt;
    try {
        const json parsed = json::parse(bytes);
        const json& at = parsed.at("at");
        if (!at.is_number()) return std::nullopt;
        return Kept{platform::Date{at.get<double>()}, parsed.at("proposal").get<Proposal>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// fabs makes a stored time after now count the same as one before it. Example: kept at 1000 and
// now 1599 is fresh, but now 1600 is not, because the comparison is strict.
bool isFresh(const Kept& kept, platform::Date now) {
    return std::fabs(now.since(kept.at)) < ProposalDrafts::freshFor;
}

// The result of unlink is ignored, so a file that is already gone is not an error.
void removeFile(const std::filesystem::path& file) { ::unlink(file.c_str()); }

}  // namespace

ProposalDrafts::ProposalDrafts(const std::filesystem::path& directory) : directory_(directory) {}

std::shared_ptr<ProposalDrafts> ProposalDrafts::shared() {
    const auto container = AppGroup::container();
    if (!container) return nullptr;
    return std::make_shared<ProposalDrafts>(*container);
}

// Serialising happens before writing, so a dump failure returns false and leaves the earlier file
// in place.
bool ProposalDrafts::keep(const Proposal& proposal, platform::Date now) const {
    std::string bytes;
    try {
        bytes = json{{"at", now.secondsSince2001}, {"proposal", proposal}}.dump();
    } catch (const json::exception&) {
        return false;
    }
    try {
        platform::AtomicFile::write(directory_ / fileName, bytes);
    } catch (const platform::FileError&) {
        return false;
    }
    return true;
}

// The id is parsed before comparing, so text that is not a UUID never matches. The file is removed
// after any outcome, including a failed read, so a second take finds nothing.
std::optional<Proposal> ProposalDrafts::take(std::string_view id, platform::Date now) const {
    const auto file = directory_ / fileName;
    const ReadResult read = platform::AtomicFile::read(file);
    std::optional<Proposal> result;
    if (read.status == ReadResult::Status::ok) {
        auto kept = decode(read.bytes);
        const auto wanted = platform::uuidFromString(id);
        if (kept && wanted && kept->proposal.id == *wanted && isFresh(*kept, now)) result = std::move(kept->proposal);
    }
    removeFile(file);
    return result;
}

void ProposalDrafts::tidy(platform::Date now) const {
    const auto file = directory_ / fileName;
    const ReadResult read = platform::AtomicFile::read(file);
    if (read.status != ReadResult::Status::ok) return;
    const auto kept = decode(read.bytes);
    if (!kept || !isFresh(*kept, now)) removeFile(file);
}

}  // namespace velmoran
