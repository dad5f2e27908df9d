#pragma once
// Bringing the letter-pack folder in line with what the user's languages
// want: a manifest lists every pack with its size and SHA-256; a sync, kept
// by the keyboard's host, removes unwanted packs and downloads, checks and
// installs wanted ones, one fetch at a time, through a source of bytes the
// host provides.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

namespace platform::Http {
class Session;
}

struct LetterManifest {
    struct File {
        std::string path;
        std::int64_t bytes = 0;
        std::string sha256;
        friend bool operator==(const File&, const File&) = default;
    };

    std::string version;
    std::string base;
    std::map<std::string, File> files;

    // The manifest of a JSON document; nothing when it is not JSON or a key
    // is missing or of the wrong type.
    static std::optional<LetterManifest> decode(std::string_view json);
    std::string encode() const;
    // The URL of a listed pack: base, "/" unless base ends with one, path.
    std::optional<std::string> url(std::string_view name) const;
    // The bytes have the listed size and SHA-256.
    static bool matches(std::string_view bytes, const File& file);

    friend bool operator==(const LetterManifest&, const LetterManifest&) = default;
};

// Where the sync's bytes come from: the whole body of a URL, or a throw.
// Called off the main thread; the stop token ends a fetch early.
class LetterPackSource {
public:
    virtual ~LetterPackSource() = default;
    virtual std::string fetch(const std::string& url, std::stop_token stop) = 0;
};

// A source over HTTP for hosts and tests: https only, or plain http to a
// loopback host; redirects are not followed; bodies are capped.
class HttpLetterPackSource final : public LetterPackSource {
public:
    static constexpr std::size_t largest = 64 * 1024 * 1024;
    explicit HttpLetterPackSource(std::shared_ptr<platform::Http::Session> session = nullptr,
                                  std::size_t cap = largest);
    std::string fetch(const std::string& url, std::stop_token stop) override;

private:
    std::shared_ptr<platform::Http::Session> session_;
    std::size_t cap_;
};

class LetterPackSync final : public std::enable_shared_from_this<LetterPackSync> {
public:
    // A day: a manifest check is due when the last good one is this old.
    static constexpr double checkEvery = 86'400;
    using Note = std::function<void(std::string_view event, const std::map<std::string, double>& measures,
                                    const std::map<std::string, std::string>& tags, bool urgent)>;

    // `now` gives wall-clock dates; `note` records diagnostics events (the
    // shared journal when empty).
    LetterPackSync(std::shared_ptr<LetterPackSource> source, std::optional<std::string> manifest,
                   std::function<platform::Date()> now, Note note = {});

    // Passes over the store on the main queue; a call during a pass asks for
    // one more pass and returns at once.
    platform::MainTask sync(KeyboardSettings settings);

    const std::set<std::string>& downloading() const { return downloading_; }
    const std::set<std::string>& failed() const { return failed_; }
    // Told "downloading" or "failed" after each change.
    platform::Observers& observers() { return observers_; }

private:
    void setDownloading(std::set<std::string> value);
    void setFailed(std::set<std::string> value);

    std::set<std::string> downloading_;
    std::set<std::string> failed_;
    bool running_ = false;
    bool again_ = false;
    std::shared_ptr<LetterPackSource> source_;
    std::optional<std::string> manifest_;
    std::function<platform::Date()> now_;
    Note note_;
    platform::Observers observers_;
};

}  // namespace velmoran
