#include "VelmoranKit/Find/OpenHandoff.hpp"

#include <system_error>
#include <unistd.h>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "VelmoranKit/Find/OpenLinks.hpp"

namespace velmoran {

namespace {

// A hand-off holds one short request; anything larger is no hand-off, and is
// never read into memory whole.
constexpr std::uintmax_t mostBytes = 64 * 1024;

// A kept request may be acted on while its age is in [-30 s, 120 s): a clock
// a little behind the keeper's still counts.
constexpr double earliestAge = -30;
constexpr double staleAge = 120;

struct Kept {
    platform::Date at;
    OpenRequest request;
};

enum class Read { missing, unreadable, kept };

// The file as it stands: missing (or not a file that can be read), malformed,
// or a kept request.
std::pair<Read, std::optional<Kept>> readKept(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > mostBytes) return {Read::unreadable, std::nullopt};
    const auto read = platform::AtomicFile::read(file);
    if (read.status != platform::AtomicFile::ReadResult::Status::ok) return {Read::missing, std::nullopt};
    try {
        const auto json = nlohmann::json::parse(read.bytes);
        const auto& at = json.at("at");
        if (!at.is_number()) return {Read::unreadable, std::nullopt};
        return {Read::kept, Kept{platform::Date{at.get<double>()}, json.at("request").get<OpenRequest>()}};
    } catch (const nlohmann::json::exception&) {
        return {Read::unreadable, std::nullopt};
    }
}

bool isFresh(const Kept& kept, platform::Date now) {
    const double age = now.since(kept.at);
    return age >= earliestAge && age < staleAge;
}

// Never a directory put in the file's place: that was not ours to remove.
void discard(const std::filesystem::path& file) { ::unlink(file.c_str()); }

}  // namespace

std::optional<OpenHandoff> OpenHandoff::shared() {
    const auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return OpenHandoff(*container);
}

std::string OpenHandoff::page(const OpenRequest& request) { return "open/" + request.id; }

bool OpenHandoff::keep(const OpenRequest& request, platform::Date now) const {
    if (!OpenLinks::allows(request.url, request.app)) return false;
    std::string bytes;
    try {
        bytes = nlohmann::json{{"at", now.secondsSince2001}, {"request", request}}.dump();
    } catch (const nlohmann::json::exception&) {
        return false;  // a title or link that is not UTF-8
    }
    try {
        platform::AtomicFile::write(file(), bytes);
    } catch (const platform::FileError&) {
        return false;
    }
    return true;
}

std::optional<OpenRequest> OpenHandoff::take(std::string_view id, platform::Date now) const {
    const auto [state, kept] = readKept(file());
    discard(file());
    if (state != Read::kept || kept->request.id != id || !isFresh(*kept, now)) return std::nullopt;
    if (!kept->request.isAllowed()) return std::nullopt;
    return kept->request;
}

void OpenHandoff::tidy(platform::Date now) const {
    const auto [state, kept] = readKept(file());
    if (state == Read::missing) return;
    if (state == Read::kept && isFresh(*kept, now)) return;
    discard(file());
}

}  // namespace velmoran
