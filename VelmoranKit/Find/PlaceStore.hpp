#pragma once
// The user's saved places, kept in "places.json" in the app-group container
// that the keyboard, its app and the helper share. Every read and change runs
// inside file coordination, so no process sees half a list or loses another's
// change; a file that exists but cannot be read is never overwritten.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace velmoran {

class PlaceStore : public SavedPlaces {
public:
    static constexpr std::size_t limit = 50;
    static constexpr std::size_t longestName = 40;

    explicit PlaceStore(const std::filesystem::path& directory);
    // A store over the app-group container; nullptr without one.
    static std::shared_ptr<PlaceStore> shared();

    const std::filesystem::path& url() const { return url_; }

    // In file order; empty when the file is missing, unreadable or undecodable.
    std::vector<SavedPlace> all() const override;
    // Adds or replaces a place; no other place keeps its kind (unless
    // `other`) or its name. A new place past the 50th is not stored, and
    // then nothing is written. True when the file was written.
    bool save(const SavedPlace& place) const;
    bool remove(std::string_view id) const;
    bool removeAll() const;

private:
    // The change is told whether it changed anything worth writing.
    bool update(const std::function<bool(std::vector<SavedPlace>&)>& change) const;
    std::filesystem::path url_;
};

}  // namespace velmoran
