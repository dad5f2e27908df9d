#pragma once
// The only way the keyboard and its containing app talk about voice: records
// under keys of the app group's shared defaults, and payload-free
// notifications that tell the other process to go and read them.
//
// A value with no state of its own: every operation reads or writes the
// store at once, from any thread. A record that is missing or does not
// decode reads as absent; no operation fails.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Keyboard/CrossProcess.hpp"
#include "VelmoranKit/Voice/VoiceMessages.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class VoiceChannel {
public:
    using Post = std::function<void(std::string_view)>;

    static constexpr std::string_view commandNotification = "app.velmoran.voice.command";
    static constexpr std::string_view reportNotification = "app.velmoran.voice.report";
    static constexpr std::string_view statusNotification = "app.velmoran.voice.status";
    static constexpr double commandLife = 5;
    static constexpr double askLife = 10;
    static constexpr double reportLife = 10;
    static constexpr double wishLife = 120;
    static constexpr std::string_view appGroup = "group.app.velmoran";

    VoiceChannel(std::shared_ptr<platform::Defaults> defaults, Post post);
    // The app group's suite (the process's standard defaults when it cannot
    // be opened) with the cross-process notifications.
    static VoiceChannel shared();

    const std::shared_ptr<platform::Defaults>& defaults() const { return defaults_; }

    // ---- commands: keyboard to app ---------------------------------------
    void send(VoiceCommand::Kind kind, const std::string& id, const VoiceLanguage& language, platform::Date at) const;
    // Done and cancel whatever their age; a start only within 5 s of `now`.
    std::optional<VoiceCommand> command(platform::Date now) const;
    void nudge() const;

    // ---- asks and wishes --------------------------------------------------
    void ask(const VoiceLanguage& language, VoiceRoute route, platform::Date at) const;
    // The ask when within 10 s of `now`; the key goes in every case.
    std::optional<VoiceAsk> takeAsk(platform::Date now) const;
    void wish(VoiceRoute route, platform::Date at) const;
    // The wish's route when made in the last 120 s (never a future one).
    std::optional<VoiceRoute> wish() const;
    std::optional<VoiceRoute> takeWish() const;
    void dropWish() const;

    // ---- microphone permission -------------------------------------------
    VoicePermission microphone() const;
    // Writes and tells the keyboard only when it changes.
    void setMicrophone(VoicePermission permission) const;

    // ---- reports: app to keyboard ----------------------------------------
    void report(const VoiceReport& report) const;
    std::optional<VoiceReport> report(const std::string& id) const;
    void clearReport(const std::string& id) const;
    // Every report that decodes, in key order; the others are left in place.
    std::vector<VoiceReport> reports() const;
    // Keeps only reports without text.
    void wipeText() const;
    // Keeps only reports within 10 s of `now`.
    void wipeOldReports(platform::Date now) const;

    // ---- status -------------------------------------------------------------
    VoiceStatus status() const;
    void setStatus(const VoiceStatus& status) const;
    // The app's fresh start: reports and heartbeats of earlier runs go, and a
    // ready status becomes off.
    void startOver() const;

    // ---- heartbeats -------------------------------------------------------
    void beat(VoiceEnd end, const std::string& id, std::int64_t count) const;
    std::int64_t beats(VoiceEnd end, const std::string& id) const;
    void endBeats(VoiceEnd end, const std::string& id) const;

    // Looks three times for every arrival of the notification: at once, after
    // 0.12 s and after a further 0.4 s, on the main queue. The looks still
    // to come end with the listener.
    static std::unique_ptr<CrossProcessListener> listener(std::string_view name, std::function<void()> look);

private:
    template <class T>
    std::optional<T> read(std::string_view key) const;
    template <class T>
    void write(const T& record, std::string_view key) const;
    std::vector<std::string> keys(std::string_view prefix) const;
    // Removes the prefixed keys whose value fails `keep`, in one write.
    void wipe(std::string_view prefix, const std::function<bool(const std::optional<VoiceReport>&)>& keep) const;
    static std::string beatKey(VoiceEnd end, const std::string& id);

    std::shared_ptr<platform::Defaults> defaults_;
    Post post_;
};

}  // namespace velmoran
