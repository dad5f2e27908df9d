#pragma once
// The hand-off of one proposal from the keyboard to the app: the keyboard
// keeps it in "proposal.json" in the app group's container and opens the app
// at "do/<id>", and the app takes it out by that id, once, within ten minutes.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

class ProposalDrafts {
public:
    static constexpr std::string_view fileName = "proposal.json";
    // Seconds, either way, within which a kept proposal is fresh.
    static constexpr double freshFor = 600;

    explicit ProposalDrafts(const std::filesystem::path& directory);
    // The drafts in the app group's container; nothing without a container.
    static std::shared_ptr<ProposalDrafts> shared();

    const std::filesystem::path& directory() const { return directory_; }

    // Replaces whatever was kept; false when it could not be written.
    bool keep(const Proposal& proposal, platform::Date now) const;
    // The kept proposal when it is the one asked for and still fresh. The
    // file goes in every case.
    std::optional<Proposal> take(std::string_view id, platform::Date now) const;
    // Removes a stale or undecodable file; a fresh one, or one that cannot
    // be read, stays.
    void tidy(platform::Date now) const;

private:
    std::filesystem::path directory_;
};

}  // namespace velmoran
