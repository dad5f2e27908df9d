/*
 * Keeps the installed letter packs in step with the ones the settings want, using a JSON manifest
 * that lists each pack's path, byte count and SHA-256. `LetterManifest` decodes and encodes that
 * listing and resolves pack URLs. `HttpLetterPackSource` fetches over HTTPS, or plain HTTP to a
 * loopback host, with a size cap. `LetterPackSync::sync` removes unwanted packs, fetches the
 * manifest off the main thread when a pack is missing or the last check is stale, and downloads
 * each wanted pack that is absent or does not match. While it runs, it publishes the downloading
 * and failed sets to observers and notes diagnostics. A sync called while another runs only asks
 * the running one to make one more pass.
 */
#include "VelmoranKit/Keyboard/LetterPackSync.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Digest.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Keyboard/LetterPacks.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"

namespace velmoran {

namespace {

// The platform's URL-loading error numbers, which diagnostics record.
int urlErrorCode(platform::Http::ErrorCode code) {
    using C = platform::Http::ErrorCode;
    // Any value outside these cases falls through to -1.
    switch (code) {
        case C::unknown: return -1;
        case C::cancelled: return -999;
        case C::badURL: return -1000;
        case C::timedOut: return -1001;
        case C::unsupportedURL: return -1002;
        case C::cannotFindHost: return -1003;
        case C::cannotConnectToHost: return -1004;
        case C::networkConnectionLost: return -1005;
        case C::dnsLookupFailed: return -1006;
        case C::notConnectedToInternet: return -1009;
        case C::badServerResponse: return -1011;
        case C::cannotDecodeContentData: return -1016;
        case C::secureConnectionFailed: return -1200;
        case C::serverCertificateUntrusted: return -1202;
    }
    return -1;
}

// HTTP errors give their platform number. Every other failure gives 0, including a checksum
// mismatch or an oversized download.
int codeOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Http::Error& error) {
        return urlErrorCode(error.code);
    } catch (...) {
        return 0;
    }
}

// Only the pack failures are told apart; HTTP errors, size overruns and anything else report
// "network".
std::string whyOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LetterPacks::Failure& error) {
        if (error.kind == LetterPacks::Failure::Kind::notAModel) return "notmodel";
        if (error.kind == LetterPacks::Failure::Kind::notAsListed) return "checksum";
        return "network";
    } catch (...) {
        return "network";
    }
}

bool isLoopback(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    host = platform::lowercased(host);
    if (host == "localhost" || host == "::1") return true;
    if (!host.starts_with("127.")) return false;
    for (const char c : host)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

// A fetch's outcome: the bytes, or what the source threw.
struct Fetched {
    std::string bytes;
    std::exception_ptr failure;
};

// Made outside the coroutine, and failures caught off the main thread: no
// temporary with a destructor and no exception crosses the suspension.
platform::MainTask::OffMain<Fetched> fetching(std::shared_ptr<LetterPackSource> source, std::string url) {
    // The lambda owns its own copies of the source and the URL, and it turns any exception into
    // data, so the awaiting side only ever receives a `Fetched`.
    return platform::MainTask::offMain([source = std::move(source), url = std::move(url)](std::stop_token stop) {
        Fetched fetched;
        try {
            fetched.bytes = source->fetch(url, stop);
        } catch (...) {
            fetched.failure = std::current_exception();
        }
        return fetched;
    });
}

double millisecondsSince(platform::Clock::Instant start) {
    return std::chrono::duration<double, std::milli>(platform::Clock::system()->now() - start).count();
}

// Checks and installs downloaded bytes; what went wrong, if anything.
std::exception_ptr checkedInstall(const std::string& bytes, const LetterManifest::File& entry, const std::string& name) {
    // The bytes are checked against the listing before install, so a mismatched body is never
    // installed.
    try {
        if (!LetterManifest::matches(bytes, entry)) throw LetterPacks::Failure(LetterPacks::Failure::Kind::notAsListed);
        LetterPacks::install(bytes, name);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

// ---- manifest -------------------------------------------------------------------

std::optional<LetterManifest> LetterManifest::decode(std::string_view json) {
    // Parsing does not throw; bad JSON comes back discarded and is rejected like a non-object.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto text = [](const nlohmann::json& object, const char* key) -> const std::string* {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return nullptr;
        return found->get_ptr<const std::string*>();
    };
    const auto* version = text(document, "version");
    const auto* base = text(document, "base");
    const auto files = document.find("files");
    // The manifest needs "version" and "base" as texts and "files" as an object.
    if (!version || !base || files == document.end() || !files->is_object()) return std::nullopt;
    LetterManifest manifest{*version, *base, {}};
    for (const auto& [name, entry] : files->items()) {
        // One malformed entry rejects the whole manifest, not just that pack.
        if (!entry.is_object()) return std::nullopt;
        const auto* path = text(entry, "path");
        const auto* sha = text(entry, "sha256");
        const auto bytes = entry.find("bytes");
        if (!path || !sha || bytes == entry.end()) return std::nullopt;
        std::int64_t size = 0;
        // The size must be a JSON integer that fits a signed 64-bit value. A negative size is kept
        // here, but `matches` never accepts it.
        if (bytes->is_number_integer() && !bytes->is_number_unsigned()) size = bytes->get<std::int64_t>();
        else if (bytes->is_number_unsigned() && bytes->get<std::uint64_t>() <= INT64_MAX) size = bytes->get<std::int64_t>();
        else return std::nullopt;
        manifest.files.emplace(name, File{*path, size, *sha});
    }
    return manifest;
}

std::string LetterManifest::encode() const {
    nlohmann::json files = nlohmann::json::object();
    for (const auto& [name, file] : this->files)
        files[name] = {{"path", file.path}, {"bytes", file.bytes}, {"sha256", file.sha256}};
    return nlohmann::json{{"version", version}, {"base", base}, {"files", files}}.dump();
}

std::optional<std::string> LetterManifest::url(std::string_view name) const {
    const auto found = files.find(std::string(name));
    if (found == files.end()) return std::nullopt;
    std::string text = base;
    if (!text.ends_with("/")) text += "/";
    text += found->second.path;
    const auto parts = platform::parseUrl(text);
    // A joined text without a scheme or host gives no URL, and the pack is skipped.
    if (!parts || parts->scheme.empty() || parts->host.empty()) return std::nullopt;
    return text;
}

bool LetterManifest::matches(std::string_view bytes, const File& file) {
    // The size is compared first, which is cheap, and then the hex digest is compared against the
    // listed one in lower case.
    if (file.bytes < 0 || static_cast<std::uint64_t>(file.bytes) != bytes.size()) return false;
    return platform::sha256Hex(bytes) == platform::lowercased(file.sha256);
}

// ---- the HTTP source ------------------------------------------------------------

HttpLetterPackSource::HttpLetterPackSource(std::shared_ptr<platform::Http::Session> session, std::size_t cap)
    : session_(session ? std::move(session) : platform::Http::Session::shared()), cap_(cap) {}

std::string HttpLetterPackSource::fetch(const std::string& url, std::stop_token stop) {
    const auto parts = platform::parseUrl(url);
    if (!parts) throw platform::Http::Error(platform::Http::ErrorCode::badURL);
    const auto scheme = platform::lowercased(parts->scheme);
    // Any other scheme, or plain HTTP to a non-loopback host, is refused before anything is sent.
    if (scheme != "https" && !(scheme == "http" && isLoopback(parts->host)))
        throw platform::Http::Error(platform::Http::ErrorCode::unsupportedURL);
    std::string body;
    platform::Http::Handlers handlers;
    handlers.response = [](const platform::Http::Response& response) {
        // A redirect is an answer like any other that is not the body: it
        // could lead to another scheme or host.
        if (response.status < 200 || response.status >= 300)
            throw platform::Http::Error(platform::Http::ErrorCode::badServerResponse);
        return true;
    };
    handlers.data = [&](std::string_view chunk) {
        // The cap is checked before appending, so the body never grows past `cap_`; going over
        // aborts the download.
        if (body.size() + chunk.size() > cap_) throw std::length_error("letter-pack download too large");
        body.append(chunk);
        return true;
    };
    platform::Http::Request request;
    request.url = url;
    session_->send(request, handlers, stop);
    return body;
}

// ---- the sync --------------------------------------------------------------------

LetterPackSync::LetterPackSync(std::shared_ptr<LetterPackSource> source, std::optional<std::string> manifest,
                               std::function<platform::Date()> now, Note note)
    : source_(std::move(source)), manifest_(std::move(manifest)), now_(std::move(now)), note_(std::move(note)) {
    // Without a clock or a diagnostics sink, the system date and the shared diagnostics are used.
    if (!now_) now_ = platform::Date::now;
    if (!note_)
        note_ = [](std::string_view event, const std::map<std::string, double>& measures,
                   const std::map<std::string, std::string>& tags,
                   bool urgent) { Diagnostics::shared().note(event, measures, tags, urgent); };
}

// Observers are told only when the set really changes.
void LetterPackSync::setDownloading(std::set<std::string> value) {
    if (value == downloading_) return;
    downloading_ = std::move(value);
    observers_.tell("downloading");
}

void LetterPackSync::setFailed(std::set<std::string> value) {
    if (value == failed_) return;
    failed_ = std::move(value);
    observers_.tell("failed");
}

platform::MainTask LetterPackSync::sync(KeyboardSettings settings) {
    // A second call while a sync is running only sets `again_`, so the running sync makes one more
    // pass.
    if (running_) {
        again_ = true;
        co_return;
    }
    running_ = true;
    again_ = false;
    const auto& defaults = settings.defaults();
    do {
        // `again_` is cleared at the start of each pass, so only calls made during this pass cause
        // another.
        again_ = false;
        const auto wanted = LetterPacks::wanted(settings, false);
        const auto installed = LetterPacks::installed();
        std::size_t unwanted = 0;
        // Every installed pack that is no longer wanted is removed, whether or not the network is
        // reached later.
        for (const auto& name : installed) {
            if (wanted.contains(name)) continue;
            ++unwanted;
            LetterPacks::remove(name);
        }
        if (unwanted > 0) note_("letters.removed", {{"files", static_cast<double>(unwanted)}}, {}, false);
        std::set<std::string> missing;
        for (const auto& name : wanted)
            if (!LetterPacks::file(name)) missing.insert(name);
        // Without stored defaults or a stored check time, the listing counts as stale.
        bool stale = true;
        if (defaults)
            if (const auto checked = defaults->object("chatLettersChecked"); checked && checked->real())
                stale = now_().unixSeconds() - *checked->real() >= checkEvery;

        // In a do-while, `continue` jumps to the `again_` test, so a skipped pass ends the loop
        // unless another sync was asked for.
        if (wanted.empty() || (missing.empty() && !stale) || !manifest_) {
            if (defaults) defaults->remove("chatLettersWanted");
            continue;
        }
        const auto started = platform::Clock::system()->now();
        // The task is kept in a named local before it is awaited, as `fetching` requires.
        auto manifestFetch = fetching(source_, *manifest_);
        const Fetched listing = co_await manifestFetch;
        const std::exception_ptr failure = listing.failure;
        std::optional<LetterManifest> manifest;
        if (!failure) manifest = LetterManifest::decode(listing.bytes);
        // A failed or undecodable manifest marks every missing pack failed. The check time is left
        // unset, so the next sync tries again.
        if (!manifest) {
            auto failedNow = failed_;
            failedNow.insert(missing.begin(), missing.end());
            setFailed(std::move(failedNow));
            note_("letters.manifest.failed",
                  {{"missing", static_cast<double>(missing.size())}, {"code", failure ? codeOf(failure) : 0.0}}, {},
                  true);
            continue;
        }
        note_("letters.manifest",
              {{"ms", millisecondsSince(started)},
               {"wanted", static_cast<double>(wanted.size())},
               {"missing", static_cast<double>(missing.size())}},
              {{"version", manifest->version}}, false);
        // The check time and version are stored only after a manifest decodes.
        if (defaults) {
            defaults->set("chatLettersChecked", now_().unixSeconds());
            defaults->set("chatLettersVersion", manifest->version);
        }
        for (const auto& name : wanted) {
            const auto entry = manifest->files.find(name);
            const auto url = manifest->url(name);
            // Wanted packs that the manifest does not list, or whose URL does not resolve, are
            // skipped without being marked failed.
            if (entry == manifest->files.end() || !url) continue;
            // An existing file is read back and checked. A match clears any earlier failure and
            // skips the download; a mismatch falls through and downloads again.
            if (const auto path = LetterPacks::file(name)) {
                std::ifstream in(*path, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (in.good() || in.eof())
                    if (LetterManifest::matches(bytes, entry->second)) {
                        auto failedNow = failed_;
                        failedNow.erase(name);
                        setFailed(std::move(failedNow));
                        continue;
                    }
            }
            // The pack is marked as downloading before the await, so observers see it for the
            // whole fetch.
            auto loading = downloading_;
            loading.insert(name);
            setDownloading(std::move(loading));
            const auto start = platform::Clock::system()->now();
            auto packFetch = fetching(source_, *url);
            const Fetched pack = co_await packFetch;
            std::exception_ptr problem = pack.failure;
            const std::size_t size = pack.bytes.size();
            // Install is attempted only after a fetch that succeeded.
            if (!problem) problem = checkedInstall(pack.bytes, entry->second, name);
            // `failed_` is copied after the await because it may have changed meanwhile.
            auto failedNow = failed_;
            if (problem) {
                failedNow.insert(name);
                setFailed(std::move(failedNow));
                note_("letters.file.failed", {{"code", static_cast<double>(codeOf(problem))}},
                      {{"lang", name}, {"why", whyOf(problem)}}, true);
            } else {
                failedNow.erase(name);
                setFailed(std::move(failedNow));
                note_("letters.file", {{"ms", millisecondsSince(start)}, {"bytes", static_cast<double>(size)}},
                      {{"lang", name}}, false);
            }
            // The pack leaves the downloading set whatever the outcome.
            auto done = downloading_;
            done.erase(name);
            setDownloading(std::move(done));
        }
        if (defaults) defaults->remove("chatLettersWanted");
    } while (again_);
    // `running_` is cleared only after the last pass, so no second sync can start in between.
    running_ = false;
}

}  // namespace velmoran
