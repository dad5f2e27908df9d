#pragma once
// The containing app's way of turning voice on: it asks for the microphone,
// makes every wanted language ready (fetching what is missing, with
// progress), and opens the listening service. One observable step says
// where it stands; when it gives up while the service is closed, the
// keyboard learns why through the channel's status.
//
// One start runs at a time. A newer start or leave() adds to `round`, and a
// start compares its number after every wait, so a superseded start stops
// without changing anything. Everything runs on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceService.hpp"

namespace velmoran {

class VoiceStarter : public std::enable_shared_from_this<VoiceStarter> {
public:
    struct Step {
        enum class Kind {
            getting,       // fetching `language` before voice opened; `fraction` done
            refused,       // the permission request refused with `problem`
            unheard,       // nothing opened; `language` cannot be heard
            noLanguage,    // nothing opened; `language` could not be fetched
            off,
            asking,        // the permission request is under way
            on,            // the listening service is open
            allowed,       // the keyboard listens by itself; the service stays closed
            unavailable,   // no wanted language can be used
            noMicrophone,  // the listening service did not open
            badBuild,      // only ever the permission request's answer
        };
        Kind kind = Kind::off;
        VoiceLanguage language;
        double fraction = 0;
        VoiceProblem::Case problem = VoiceProblem::Case::failed;

        static Step getting(VoiceLanguage language, double fraction) {
            return {Kind::getting, std::move(language), fraction, VoiceProblem::Case::failed};
        }
        static Step refused(VoiceProblem::Case problem) { return {Kind::refused, VoiceLanguage(), 0, problem}; }
        static Step unheard(VoiceLanguage language) {
            return {Kind::unheard, std::move(language), 0, VoiceProblem::Case::failed};
        }
        static Step noLanguage(VoiceLanguage language) {
            return {Kind::noLanguage, std::move(language), 0, VoiceProblem::Case::failed};
        }
        static Step of(Kind kind) { return {kind, VoiceLanguage(), 0, VoiceProblem::Case::failed}; }

        // Same case and equal payloads.
        friend bool operator==(const Step& a, const Step& b);
    };
    struct Fetching {
        VoiceLanguage language;
        double done = 0;
        friend bool operator==(const Fetching&, const Fetching&) = default;
    };
    // No answer: go on; a step: stop there. Blocking, off the main queue; it
    // should give up when the token stops.
    using Permission = std::function<std::optional<Step>(VoiceRoute, std::stop_token)>;

    static std::shared_ptr<VoiceStarter> make(std::shared_ptr<VoiceService> service, VoiceChannel channel,
                                              std::shared_ptr<VoiceRecogniser> recogniser,
                                              std::function<bool()> allowed, std::function<VoiceRoute()> route,
                                              std::function<std::vector<VoiceLanguage>()> languages,
                                              Permission permission, std::function<bool()> inFront);
    ~VoiceStarter();
    VoiceStarter(const VoiceStarter&) = delete;
    VoiceStarter& operator=(const VoiceStarter&) = delete;

    // Starts voice, or joins the start already running; `ended` runs on the
    // main queue when that start has ended.
    void turnOn(std::optional<VoiceLanguage> language, std::optional<VoiceRoute> route,
                std::function<void()> ended = {});
    void turnOff();
    // Abandons the start in progress and leaves the service as it is.
    void leave();

    Step step() const;
    const std::optional<VoiceLanguage>& notHere() const { return notHere_; }
    const std::optional<VoiceLanguage>& unheard() const { return unheard_; }
    const std::optional<Fetching>& fetching() const { return fetching_; }
    const std::shared_ptr<VoiceService>& service() const { return service_; }
    // Fields told: "step" (the stored step), "notHere", "unheard", "fetching".
    platform::Observers& observers() { return observers_; }

    // For the app's own checks and tests.
    std::int64_t round() const { return round_; }
    const std::set<VoiceLanguage>& asked() const { return asked_; }
    VoiceRoute listens() const { return listens_; }
    bool isStarting() const { return task_ != nullptr; }

    // The diagnostic name suffix of a change of step and whether it is
    // urgent; nothing for mere progress of the same fetch.
    static std::optional<std::pair<std::string, bool>> name(const Step& step, const Step& from);

private:
    VoiceStarter(std::shared_ptr<VoiceService> service, VoiceChannel channel,
                 std::shared_ptr<VoiceRecogniser> recogniser, std::function<bool()> allowed,
                 std::function<VoiceRoute()> route, std::function<std::vector<VoiceLanguage>()> languages,
                 Permission permission, std::function<bool()> inFront);

    struct Start {
        std::int64_t number = 0;
        platform::MainTask task;
        std::vector<std::function<void()>> waiters;
        bool ended = false;
    };
    friend platform::MainTask runStart(std::shared_ptr<VoiceStarter> self, std::shared_ptr<Start> start,
                                       VoiceRoute route);

    void setStored(const Step& step);
    void setNotHere(std::optional<VoiceLanguage> language);
    void setUnheard(std::optional<VoiceLanguage> language);
    void setFetching(std::optional<Fetching> fetching);

    bool current(std::int64_t number);
    std::vector<VoiceLanguage> wantedLanguages() const;
    bool open(VoiceRoute route, bool wasOpen);
    void stop(const Step& step);
    // A fetch in three parts around the recogniser's blocking work.
    void beginGet(const VoiceLanguage& language, bool quietly);
    // The fetch itself, off the main queue: true when the language is ready.
    platform::MainTask::OffMain<bool> preparing(const VoiceLanguage& language, std::int64_t number, bool quietly);
    void endGet(std::int64_t number);
    void ended(const std::shared_ptr<Start>& start);

    std::shared_ptr<VoiceService> service_;
    std::optional<VoiceLanguage> notHere_;
    std::optional<VoiceLanguage> unheard_;
    std::optional<Fetching> fetching_;
    Step stored_;
    std::optional<platform::Clock::Instant> since_;
    VoiceChannel channel_;
    std::shared_ptr<VoiceRecogniser> recogniser_;
    std::function<bool()> allowed_;
    std::function<VoiceRoute()> route_;
    std::function<std::vector<VoiceLanguage>()> languages_;
    Permission permission_;
    std::function<bool()> inFront_;
    std::shared_ptr<Start> task_;
    std::int64_t round_ = 0;
    std::set<VoiceLanguage> asked_;
    VoiceRoute listens_ = VoiceRoute::app;
    platform::Observers observers_;
    platform::Observers::Subscription watchingService_;
};

}  // namespace velmoran
