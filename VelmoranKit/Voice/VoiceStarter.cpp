/*
 * Turns voice typing on for a route. A start asks permission off the main queue, walks the wanted
 * languages checking and fetching recogniser assets, and opens the service once one is ready. It
 * then fetches better models quietly and tells the recogniser which languages to keep. Each start
 * takes the current round_ as its number; turnOn and leave raise round_, and current(n) after each
 * wait makes a replaced, left or disallowed start stop. The public step combines stored_ with the
 * service's state, and each change of stored_ is noted to Diagnostics with the time since turnOn.
 */
#include "VelmoranKit/Voice/VoiceStarter.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Platform/Runtime/Caught.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"

namespace velmoran {

using platform::MainTask;
using Kind = VoiceStarter::Step::Kind;
using State = VoiceService::State;
using P = VoiceProblem::Case;

namespace {

// Instants on the main queue's clock, used here only for the elapsed time sent to diagnostics.
platform::Clock::Instant clockNow() { return platform::MainQueue::shared().clock()->now(); }

// Runs `fn` when the coroutine frame holding it goes, however it goes.
struct Finally {
    std::function<void()> fn;
    ~Finally() {
        if (fn) fn();
    }
};

// The blocking calls of a start, made outside the coroutine so that no
// temporary with a destructor and no exception crosses a suspension. A
// permission request that throws is a stop at off, and reported unless it
// was cancelled.
MainTask::OffMain<std::optional<VoiceStarter::Step>> asking(VoiceStarter::Permission permission, VoiceRoute route) {
    // Granted permission returns no step and the start goes on, a returned step ends the start
    // there, and a throw becomes the off step.
    return MainTask::offMain([permission = std::move(permission), route](std::stop_token token) {
        return platform::catching([&] { return permission(route, token); }, [](const platform::Cancelled&) {})
            .value_or(std::optional(VoiceStarter::Step::of(Kind::off)));
    });
}

MainTask::OffMain<VoiceReadiness> readinessOf(std::shared_ptr<VoiceRecogniser> recogniser, VoiceLanguage language) {
    // unsupported matches none of runStart's branches, so a language whose check failed is simply
    // passed over.
    return MainTask::offMain([recogniser = std::move(recogniser), language = std::move(language)](std::stop_token token) {
        // Told as a language this recogniser cannot hear; reported unless it
        // was cancelled.
        return platform::catching([&] { return recogniser->readiness(language, token); },
                                  [](const platform::Cancelled&) {})
            .value_or(VoiceReadiness::unsupported);
    });
}

MainTask::OffMain<bool> betterOf(std::shared_ptr<VoiceRecogniser> recogniser, VoiceLanguage language) {
    // The stop token is not passed on, and a failing check counts as no better model.
    return MainTask::offMain([recogniser = std::move(recogniser), language = std::move(language)](std::stop_token) {
        return platform::catching([&] { return recogniser->hasBetter(language); }).value_or(false);
    });
}

MainTask::OffMain<bool> keeping(std::shared_ptr<VoiceRecogniser> recogniser, std::vector<VoiceLanguage> languages) {
    return MainTask::offMain([recogniser = std::move(recogniser), languages = std::move(languages)](std::stop_token) {
        // Keeping is a courtesy to the recogniser; its failure is only reported.
        platform::catching([&] { recogniser->keep(languages); });
        // The value only gives the off-main task something to return; runStart ignores it.
        return true;
    });
}

}  // namespace

bool operator==(const VoiceStarter::Step& a, const VoiceStarter::Step& b) {
    // Only the fields that matter for a kind are compared. setStored therefore sees a getting step
    // with a new fraction as a change, while other steps that differ only in unused fields compare
    // equal.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::getting:
            return a.language == b.language && a.fraction == b.fraction;
        case Kind::unheard:
        case Kind::noLanguage:
            return a.language == b.language;
        case Kind::refused:
            return a.problem == b.problem;
        default:
            return true;
    }
}

std::shared_ptr<VoiceStarter> VoiceStarter::make(std::shared_ptr<VoiceService> service, VoiceChannel channel,
                                                 std::shared_ptr<VoiceRecogniser> recogniser,
                                                 std::function<bool()> allowed, std::function<VoiceRoute()> route,
                                                 std::function<std::vector<VoiceLanguage>()> languages,
                                                 Permission permission, std::function<bool()> inFront) {
    // Owned by a shared pointer, since turnOn calls shared_from_this and preparing calls
    // weak_from_this.
    return std::shared_ptr<VoiceStarter>(new VoiceStarter(std::move(service), std::move(channel),
                                                          std::move(recogniser), std::move(allowed), std::move(route),
                                                          std::move(languages), std::move(permission),
                                                          std::move(inFront)));
}

VoiceStarter::VoiceStarter(std::shared_ptr<VoiceService> service, VoiceChannel channel,
                           std::shared_ptr<VoiceRecogniser> recogniser, std::function<bool()> allowed,
                           std::function<VoiceRoute()> route, std::function<std::vector<VoiceLanguage>()> languages,
                           Permission permission, std::function<bool()> inFront)
    : service_(std::move(service)),
      channel_(std::move(channel)),
      recogniser_(std::move(recogniser)),
      allowed_(std::move(allowed)),
      route_(std::move(route)),
      languages_(std::move(languages)),
      permission_(std::move(permission)),
      inFront_(std::move(inFront)) {
    // The public step follows the service's state as well as the stored one.
    watchingService_ = service_->observers().observe([this](std::string_view field) {
        // Only the service's state feeds the public step; its until and missing changes are not
        // forwarded.
        if (field == "state") observers_.tell("step");
    });
}

VoiceStarter::~VoiceStarter() {
    // Once the running start is cancelled, its Finally finds no starter and calls the waiters
    // directly.
    if (task_) task_->task.cancel();
}

// ---- observable state -----------------------------------------------------------------

VoiceStarter::Step VoiceStarter::step() const {
    // A fetch or a permission request in progress shows through, whatever the service is doing.
    if (stored_.kind == Kind::getting || stored_.kind == Kind::asking) return stored_;
    // An open service reads as on, whatever was stored.
    if (service_->state() != State::off) return Step::of(Kind::on);
    // A stored on with the service off, for example after the service idled out, reads as off.
    if (stored_.kind == Kind::on) return Step::of(Kind::off);
    return stored_;
}

void VoiceStarter::setStored(const Step& step) {
    // An equal step is neither told to observers nor noted.
    if (stored_ == step) return;
    const Step from = std::exchange(stored_, step);
    observers_.tell("step");
    // name returns nothing for progress within one language's fetch, so the fractions are not
    // noted.
    auto named = name(step, from);
    if (!named) return;
    std::map<std::string, double> measures;
    // ms is the time since the latest turnOn; before any turnOn, no measure is sent.
    if (since_) measures["ms"] = std::chrono::duration<double, std::milli>(clockNow() - *since_).count();
    Diagnostics::shared().note("voice.starter." + named->first, measures, {}, named->second);
}

void VoiceStarter::setNotHere(std::optional<VoiceLanguage> language) {
    if (notHere_ == language) return;
    notHere_ = std::move(language);
    observers_.tell("notHere");
}

void VoiceStarter::setUnheard(std::optional<VoiceLanguage> language) {
    if (unheard_ == language) return;
    unheard_ = std::move(language);
    observers_.tell("unheard");
}

void VoiceStarter::setFetching(std::optional<Fetching> fetching) {
    // There is no equality check here, so every progress fraction notifies.
    fetching_ = std::move(fetching);
    observers_.tell("fetching");
}

std::optional<std::pair<std::string, bool>> VoiceStarter::name(const Step& step, const Step& from) {
    switch (step.kind) {
        case Kind::getting:
            if (from.kind == Kind::getting && from.language == step.language) return std::nullopt;
            // A getting step is noted once per language, when its fetch begins.
            return std::pair{"getting." + step.language.rawValue, false};
        case Kind::refused:
            return std::pair{"refused." + std::string(rawValue(step.problem)), true};
        case Kind::unheard:
            return std::pair{"unheard." + step.language.rawValue, true};
        case Kind::noLanguage:
            return std::pair{"noLanguage." + step.language.rawValue, true};
        case Kind::off:
            return std::pair{std::string("off"), false};
        case Kind::asking:
            return std::pair{std::string("asking"), false};
        case Kind::on:
            return std::pair{std::string("on"), false};
        case Kind::allowed:
            return std::pair{std::string("allowed"), false};
        case Kind::unavailable:
            return std::pair{std::string("unavailable"), true};
        case Kind::noMicrophone:
            return std::pair{std::string("noMicrophone"), true};
        case Kind::badBuild:
            return std::pair{std::string("badBuild"), true};
    }
    return std::nullopt;
}

// ---- turning on and off -------------------------------------------------------------------

void VoiceStarter::turnOn(std::optional<VoiceLanguage> language, std::optional<VoiceRoute> route,
                          std::function<void()> whenEnded) {
    VELMORAN_MAIN_THREAD_ONLY();
    // An asked language goes into asked_, which wantedLanguages puts first.
    if (language) asked_.insert(*language);
    // An explicit route wins over the configured one.
    const VoiceRoute used = route ? *route : route_();
    if (task_) {
        // A keyboard route, or the route the running start already uses, joins that start instead
        // of beginning another. Only an app route while a keyboard start runs replaces it.
        if (used == VoiceRoute::keyboard || used == listens_) {
            // The running start reads the wanted languages afresh before each
            // language, so it finds the newly asked one.
            if (whenEnded) task_->waiters.push_back(std::move(whenEnded));
            return;
        }
        // leave cancels the running start and raises round_ before the new start is numbered.
        leave();
    }
    listens_ = used;
    // The new start takes the raised round as its number, and any later turnOn or leave makes it
    // stale.
    ++round_;
    since_ = clockNow();
    // asked records keyboard when the caller passed a route and app when the route came from
    // route_.
    Diagnostics::shared().note("voice.starter.turnOn", {},
                               {{"route", std::string(rawValue(used))}, {"asked", route ? "keyboard" : "app"}}, false);
    auto start = std::make_shared<Start>();
    start->number = round_;
    if (whenEnded) start->waiters.push_back(std::move(whenEnded));
    task_ = start;
    // The coroutine holds a strong reference to the starter for its whole run.
    start->task = runStart(shared_from_this(), start, used);
}

void VoiceStarter::leave() {
    VELMORAN_MAIN_THREAD_ONLY();
    // Raising round_ makes the running start fail current at its next check.
    ++round_;
    if (auto running = std::exchange(task_, nullptr)) running->task.cancel();
    // The visible state returns to off and every per-start field is cleared. The service is left
    // as it is; turnOff also closes it.
    setStored(Step::of(Kind::off));
    setNotHere(std::nullopt);
    setUnheard(std::nullopt);
    setFetching(std::nullopt);
}

void VoiceStarter::turnOff() {
    leave();
    service_->close(std::nullopt);
}

void VoiceStarter::ended(const std::shared_ptr<Start>& start) {
    start->ended = true;
    // Only the start still in task_ and in the current round is cleared, so a start that ends
    // after being replaced leaves the newer one alone.
    if (round_ == start->number && task_ == start) task_.reset();
    // The waiters are taken out before being called, so each one runs once.
    for (auto& waiter : std::exchange(start->waiters, {})) waiter();
}

// ---- one start -------------------------------------------------------------------------------

bool VoiceStarter::current(std::int64_t number) {
    if (number != round_) return false;
    // A start also stops once voice typing is no longer allowed, and the step then shows off.
    if (!allowed_()) {
        setStored(Step::of(Kind::off));
        return false;
    }
    return true;
}

std::vector<VoiceLanguage> VoiceStarter::wantedLanguages() const {
    // Asked languages and those the service found missing come first, in the set's order, followed
    // by the configured languages not already listed. Asked French with configured English and
    // French gives French, then English.
    std::set<VoiceLanguage> first = asked_;
    first.insert(service_->missing().begin(), service_->missing().end());
    std::vector<VoiceLanguage> out(first.begin(), first.end());  // in code order
    for (auto& language : languages_()) {
        if (std::find(out.begin(), out.end(), language) == out.end()) out.push_back(std::move(language));
    }
    return out;
}

bool VoiceStarter::open(VoiceRoute route, bool wasOpen) {
    // The keyboard route needs no open service: with the service off, the step only reads allowed
    // and the service stays closed.
    if (route == VoiceRoute::keyboard && service_->state() == State::off) {
        setStored(Step::of(Kind::allowed));
        return true;
    }
    // Opening anew needs the app in front. A service that was open when the start began, and still
    // is, can be reopened from behind.
    if (!(wasOpen && service_->state() != State::off) && !inFront_()) {
        setStored(Step::of(Kind::off));
        return false;
    }
    try {
        service_->open();
    } catch (...) {
        // An open that throws, including when voice typing is not allowed, ends the start as
        // noMicrophone.
        stop(Step::of(Kind::noMicrophone));
        return false;
    }
    setStored(Step::of(Kind::on));
    return true;
}

void VoiceStarter::stop(const Step& step) {
    setStored(step);
    // A running service publishes its own status, so the channel's status is written only while
    // the service is off.
    if (service_->state() != State::off) return;
    // Refused keeps its own problem, unheard carries none, noLanguage becomes languageMissing and
    // unavailable becomes unsupported. Off and allowed write no status, and every other step is
    // failed.
    std::optional<P> problem = P::failed;
    switch (step.kind) {
        case Kind::refused:
            problem = step.problem;
            break;
        case Kind::unheard:
            problem.reset();
            break;
        case Kind::noLanguage:
            problem = P::languageMissing;
            break;
        case Kind::unavailable:
            problem = P::unsupported;
            break;
        case Kind::off:
        case Kind::allowed:
            return;
        default:
            break;
    }
    channel_.setStatus(VoiceStatus::off(problem));
}

void VoiceStarter::beginGet(const VoiceLanguage& language, bool quietly) {
    // Once the service has opened, fetches go into fetching without changing the step; before
    // that, the step shows getting from zero.
    if (quietly)
        setFetching(Fetching{language, 0});
    else
        setStored(Step::getting(language, 0));
}

MainTask::OffMain<bool> VoiceStarter::preparing(const VoiceLanguage& language, std::int64_t number, bool quietly) {
    std::weak_ptr<VoiceStarter> weak = weak_from_this();
    // Progress arrives from the recogniser and is moved onto the main queue. It is dropped if the
    // starter is gone, the round has changed, or the shown fetch is now for another language.
    auto progress = [weak, language, number, quietly](double fraction) {
        platform::MainQueue::shared().async([weak, language, number, quietly, fraction] {
            auto self = weak.lock();
            if (!self || self->round_ != number) return;
            if (quietly) {
                if (self->fetching_ && self->fetching_->language == language)
                    self->setFetching(Fetching{language, fraction});
            } else if (self->stored_.kind == Kind::getting && self->stored_.language == language) {
                self->setStored(Step::getting(language, fraction));
            }
        });
    };
    return MainTask::offMain([recogniser = recogniser_, language, progress](std::stop_token token) {
        try {
            // Any throw, cancellation included, counts as a failed fetch.
            recogniser->prepare(language, progress, token);
            return true;
        } catch (...) {
            return false;
        }
    });
}

void VoiceStarter::endGet(std::int64_t number) {
    // The end of a stale start's fetch does not clear the current start's fetching.
    if (round_ == number) setFetching(std::nullopt);
}

MainTask runStart(std::shared_ptr<VoiceStarter> self, std::shared_ptr<VoiceStarter::Start> start, VoiceRoute route) {
    // However the start goes, those who wait for it hear of it on the queue.
    Finally whenDone{[weak = std::weak_ptr<VoiceStarter>(self), start] {
        platform::MainQueue::shared().async([weak, start] {
            if (auto live = weak.lock())
                live->ended(start);
            else
                for (auto& waiter : std::exchange(start->waiters, {})) waiter();
        });
    }};
    auto& s = *self;
    const auto n = start->number;
    // The start keeps its own hold on the service and the recogniser for its whole run.
    const auto service = s.service_;
    const auto recogniser = s.recogniser_;

    // A start that is already stale or disallowed does nothing but end.
    if (!s.current(n)) co_return;
    s.setNotHere(std::nullopt);
    s.setUnheard(std::nullopt);
    s.setFetching(std::nullopt);

    // A start that finds the service already open skips permission.
    const bool wasOpen = service->state() != State::off;
    if (wasOpen) {
        // An open service stays as it is and the start goes on; a failure
        // that is not the service's own problem is reported.
        platform::catching([&] { service->open(); }, [](const VoiceProblem&) {});
    } else {
        s.setStored(VoiceStarter::Step::of(Kind::asking));
        auto permission = asking(s.permission_, route);
        const std::optional<VoiceStarter::Step> answer = co_await permission;
        // The start may be stale after the permission wait; if not, any step returned ends it.
        if (!s.current(n)) co_return;
        if (answer) {
            s.stop(*answer);
            co_return;
        }
    }

    std::set<VoiceLanguage> tried;
    bool opened = false;
    std::optional<VoiceLanguage> failed;
    std::optional<VoiceLanguage> unheard;
    for (;;) {
        std::optional<VoiceLanguage> language;
        // The wanted list is read afresh on each pass, so a language asked by a joining turnOn is
        // still tried. tried makes each language come up once and ends the loop.
        const auto wanted = s.wantedLanguages();
        for (const auto& candidate : wanted) {
            if (!tried.count(candidate)) {
                language = candidate;
                break;
            }
        }
        if (!language) break;
        tried.insert(*language);
        auto readinessAsked = readinessOf(recogniser, *language);
        const VoiceReadiness readiness = co_await readinessAsked;
        if (!s.current(n)) co_return;
        // A language the service found missing is fetched again, even when the recogniser calls it
        // ready.
        const bool missing = service->missing().count(*language) > 0;

        if (readiness == VoiceReadiness::ready && !missing) {
            service->has(*language);
            s.asked_.erase(*language);
            // The service opens with the first ready language only, and a failed open ends the
            // start.
            if (!opened && !s.open(route, wasOpen)) co_return;
            opened = true;
        } else if (readiness == VoiceReadiness::needsDownload || readiness == VoiceReadiness::ready) {
            // The fetch is quiet once the service is open; before that it shows as the step.
            s.beginGet(*language, opened);
            auto fetch = s.preparing(*language, n, opened);
            const bool got = co_await fetch;
            s.endGet(n);
            if (got) {
                if (!s.current(n)) co_return;
                service->has(*language);
                s.asked_.erase(*language);
                if (!opened && !s.open(route, wasOpen)) co_return;
                opened = true;
            } else {
                // failed keeps the first language whose fetch failed, unless a later one was asked
                // for, which then takes its place.
                if (!failed || s.asked_.count(*language)) failed = *language;
                if (!s.current(n)) co_return;
            }
        } else if (readiness == VoiceReadiness::unheard) {
            const bool wasAsked = s.asked_.count(*language) > 0;
            // The same rule picks which unheard language to report. An asked one is also published
            // and leaves asked_.
            if (!unheard || wasAsked) unheard = *language;
            if (wasAsked) {
                s.asked_.erase(*language);
                s.setUnheard(*language);
            }
        }
        // notHere shows the failed language after every language, not only at the end.
        s.setNotHere(failed);
    }
    s.setNotHere(failed);

    if (!opened) {
        // With nothing opened, a failed fetch is reported over an unheard language, and an unheard
        // language over plain unavailability: a failed fetch and an unheard language together give
        // noLanguage.
        if (failed)
            s.stop(VoiceStarter::Step::noLanguage(*failed));
        else if (unheard)
            s.stop(VoiceStarter::Step::unheard(*unheard));
        else
            s.stop(VoiceStarter::Step::of(Kind::unavailable));
        co_return;
    }
    const auto again = s.wantedLanguages();
    for (const auto& language : again) {
        // Only languages tried in this start are checked for a better model.
        if (!tried.count(language)) continue;
        auto betterAsked = betterOf(recogniser, language);
        const bool better = co_await betterAsked;
        if (!better || !s.current(n)) continue;
        s.beginGet(language, true);
        // A better model that does not come leaves the one in use.
        auto fetch = s.preparing(language, n, true);
        // The result is ignored, so the model in use stays if the better one does not arrive.
        co_await fetch;
        s.endGet(n);
        if (!s.current(n)) co_return;
    }
    // The recogniser is told to keep the configured languages, read afresh; asked languages not
    // among them are left out.
    auto kept = keeping(recogniser, s.languages_());
    co_await kept;
}

}  // namespace velmoran
