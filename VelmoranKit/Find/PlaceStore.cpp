/*
 * Keeps the saved places as one JSON array in a file. readFile turns the file into a status and a
 * list. all reads it under reading coordination; update reads it, hands the list to a change and
 * writes the result back atomically, all inside one writing coordination. save, remove and
 * removeAll are each a single change passed to update. A missing file reads as an empty list, an
 * unreadable one blocks every write, and an undecodable one is moved aside before a new list
 * replaces it.
 */
#include "VelmoranKit/Find/PlaceStore.hpp"

#include <algorithm>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

namespace {

using nlohmann::json;
using platform::AtomicFile::ReadResult;
using Coordination = platform::FileCoordination;

constexpr std::string_view fileName = "places.json";
// Fifty places are a few tens of kilobytes; a file far beyond that is not
// one this store wrote, and is not parsed.
constexpr std::size_t largestFile = 4 * 1024 * 1024;

// ok covers a missing file as well as a decoded one; places is empty for every other status.
struct FileState {
    enum class Status { ok, unreadable, undecodable } status = Status::ok;
    std::vector<SavedPlace> places;
};

FileState readFile(const std::filesystem::path& url) {
    FileState state;
    const ReadResult read = platform::AtomicFile::read(url);
    if (read.status == ReadResult::Status::missing) return state;
    if (read.status != ReadResult::Status::ok) {
        state.status = FileState::Status::unreadable;
        return state;
    }
    try {
        // Bytes too large or too deeply nested go to the same catch as bad JSON, so they count as
        // undecodable, not unreadable.
        if (read.bytes.size() > largestFile || platform::nestsDeeperThan(read.bytes)) throw std::invalid_argument("");
        const json parsed = json::parse(read.bytes);
        if (!parsed.is_array()) throw std::invalid_argument("");
        // Any element that does not convert throws too, so one bad entry drops the whole list.
        state.places = parsed.get<std::vector<SavedPlace>>();
    } catch (const std::exception&) {
        state.places.clear();
        state.status = FileState::Status::undecodable;
    }
    return state;
}

}  // namespace

PlaceStore::PlaceStore(const std::filesystem::path& directory) : url_(directory / fileName) {}

std::shared_ptr<PlaceStore> PlaceStore::shared() {
    const auto container = AppGroup::container();
    if (!container) return nullptr;
    return std::make_shared<PlaceStore>(*container);
}

std::vector<SavedPlace> PlaceStore::all() const {
    std::vector<SavedPlace> places;
    Coordination::coordinate(url_, Coordination::Access::reading, [&] { places = readFile(url_).places; });
    return places;
}

bool PlaceStore::update(const std::function<bool(std::vector<SavedPlace>&)>& change) const {
    bool written = false;
    Coordination::coordinate(url_, Coordination::Access::writing, [&] {
        FileState state = readFile(url_);
        // Neither the change nor a write happens over an unreadable file, and update reports
        // false.
        if (state.status == FileState::Status::unreadable) return;
        if (!change(state.places)) return;
        std::string bytes;
        try {
            bytes = json(state.places).dump();
        } catch (const json::exception&) {
            return;
        }
        // What cannot be decoded is kept beside the list, not overwritten.
        if (state.status == FileState::Status::undecodable &&
            !platform::AtomicFile::moveAside(url_, platform::AtomicFile::asideName(url_))) {
            return;
        }
        try {
            platform::AtomicFile::write(url_, bytes);
            written = true;
        } catch (const platform::FileError&) {
        }
    });
    return written;
}

bool PlaceStore::save(const SavedPlace& place) const {
    SavedPlace saved = place;
    saved.name = FoundItem::line(place.name, longestName);
    const std::string name = SavedPlace::normal(saved.name);
    return update([&](std::vector<SavedPlace>& places) {
        // The entry with the same id is kept here so it is replaced in place and keeps its
        // position; e.g. saving a new home with a new id drops the old home.
        std::erase_if(places, [&](const SavedPlace& p) {
            if (p.id == saved.id) return false;
            if (p.kind == saved.kind && saved.kind != SavedPlace::Kind::other) return true;
            // A name of emoji or signs alone normalises to nothing; it names
            // no place, so it must not erase the others that do the same.
            return !name.empty() && SavedPlace::normal(p.name) == name;
        });
        const auto same = std::find_if(places.begin(), places.end(), [&](const SavedPlace& p) { return p.id == saved.id; });
        if (same != places.end()) {
            *same = saved;
            return true;
        }
        // A place past the limit is not stored, and saying so must be true.
        if (places.size() >= limit) return false;
        places.push_back(saved);
        return true;
    });
}

bool PlaceStore::remove(std::string_view id) const {
    return update([&](std::vector<SavedPlace>& places) {
        // The change always returns true, so the file is written even when no place had this id.
        std::erase_if(places, [&](const SavedPlace& p) { return p.id == id; });
        return true;
    });
}

bool PlaceStore::removeAll() const {
    return update([](std::vector<SavedPlace>& places) {
        places.clear();
        return true;
    });
}

}  // namespace velmoran
