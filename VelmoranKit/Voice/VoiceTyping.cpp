/*
 * Runs voice typing either in the keyboard, through the VoiceHere object `here`, or through the
 * app over `channel_`. A tap or hold goes to `begin`, which checks full access first. It then
 * sends dictation to the app when asked to, when there is no `here`, when the route is the app, or
 * when `refusals` blocks trying. Otherwise it follows the microphone permission into `beginHere`
 * or a need. Every phase change goes through `setPhase`, which tells observers and logs a step to
 * `journal` and `capture`. `disappeared` puts unfinished text in the keeper, and `appeared` or
 * `fieldChanged` give it back when the same field or the same text before the cursor returns.
 */
#include "VelmoranKit/Voice/VoiceTyping.hpp"

#include <algorithm>
#include <cmath>
#include <source_location>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"

namespace velmoran {

using platform::Date;
using P = VoiceProblem::Case;
using NeedKind = VoiceTyping::Need::Kind;
using PhaseKind = VoiceTyping::Phase::Kind;

// ---- values ----------------------------------------------------------------------

bool operator==(const VoiceTyping::Need& a, const VoiceTyping::Need& b) {
    if (a.kind != b.kind) return false;
    // The language takes part only for language and unheard needs. Needs of any other kind are
    // equal whatever their language field holds.
    return (a.kind != NeedKind::language && a.kind != NeedKind::unheard) || a.language == b.language;
}

bool operator==(const VoiceTyping::Remedy& a, const VoiceTyping::Remedy& b) {
    // Likewise, only a `get` remedy compares its language.
    return a.kind == b.kind && (a.kind != VoiceTyping::Remedy::Kind::get || a.language == b.language);
}

bool operator==(const VoiceTyping::Phase& a, const VoiceTyping::Phase& b) {
    if (a.kind != b.kind) return false;
    // stopped compares the problem, getting compares the language and progress, and needs compares
    // the need. Every other kind is equal by kind alone, so `setPhase` ignores a repeat of it.
    switch (a.kind) {
        case PhaseKind::stopped: return a.problem == b.problem;
        case PhaseKind::getting: return a.language == b.language && a.progress == b.progress;
        case PhaseKind::needs: return a.need == b.need;
        default: return true;
    }
}

const std::shared_ptr<VoiceKeeper>& VoiceKeeper::shared() {
    // Made once on the first call as a function-local static. The controller's constructor makes
    // its own keeper rather than taking this one.
    static const auto keeper = std::make_shared<VoiceKeeper>();
    return keeper;
}

// ---- refusals ------------------------------------------------------------------------

VoiceRefusals::VoiceRefusals(std::shared_ptr<platform::Defaults> defaults, std::string system)
    : defaults_(std::move(defaults)), system_(std::move(system)) {
    // Moves off the record stored under `oldKey`. The record is removed and reported once to
    // diagnostics, with count 0 when that field is missing, and minutesAgo only when a date is
    // present.
    if (!defaults_) return;
    auto old = defaults_->object(oldKey);
    if (!old || !old->dictionary()) return;
    const auto& record = *old->dictionary();
    defaults_->remove(oldKey);
    std::map<std::string, double> measures{{"count", 0}};
    if (auto it = record.find("count"); it != record.end() && it->second.integer())
        measures["count"] = static_cast<double>(*it->second.integer());
    if (auto it = record.find("at"); it != record.end() && it->second.date())
        measures["minutesAgo"] = Date::now().since(*it->second.date()) / 60;
    Diagnostics::shared().note("voice.refusals.cleared", measures, {}, true);
}

std::optional<VoiceRefusals::Record> VoiceRefusals::record() const {
    if (!defaults_) return std::nullopt;
    auto stored = defaults_->object(key);
    if (!stored || !stored->dictionary()) return std::nullopt;
    const auto& fields = *stored->dictionary();
    auto count = fields.find("count");
    auto at = fields.find("at");
    auto system = fields.find("system");
    // A record counts only when count, at and system are all present with the right types.
    // Anything else gives nullopt, which `mayTry` treats as free to try.
    if (count == fields.end() || at == fields.end() || system == fields.end()) return std::nullopt;
    if (!count->second.integer() || !at->second.date() || !system->second.string()) return std::nullopt;
    return Record{*count->second.integer(), *at->second.date(), *system->second.string()};
}

bool VoiceRefusals::mayTry() const {
    auto stored = record();
    // Blocking needs two or more refusals on the same system. A record from another system, or a
    // single refusal, never blocks.
    if (!stored || stored->system != system_ || stored->count < 2) return true;
    // Blocks while the last refusal is within 600 of now on either side. For example, with count 2
    // at 300 ago it gives false, and at 700 ago it gives true.
    return !(std::abs(Date::now().since(stored->at)) <= 600);
}

int VoiceRefusals::refused() const {
    auto stored = record();
    // The count grows only when the stored record is from this system, else it restarts at 1. With
    // no defaults nothing is stored and the result is always 1.
    const std::int64_t count = stored && stored->system == system_ ? stored->count + 1 : 1;
    if (defaults_) {
        defaults_->set(key, platform::DefaultsValue::Dictionary{
                                {"count", static_cast<long long>(count)}, {"at", Date::now()}, {"system", system_}});
    }
    // The 64-bit count is clamped to int's maximum before it is returned.
    return static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
}

void VoiceRefusals::worked() const {
    // Removes the key only when a well-formed record is there.
    if (defaults_ && record()) defaults_->remove(key);
}

// ---- loudness --------------------------------------------------------------------------

void VoiceLoudness::heard(float level) {
    // NaN and levels below 1e-6 become 1e-6 so log10 stays finite, at -120 dB.
    const float floored = std::isnan(level) ? 1e-6f : std::max(level, 1e-6f);
    const double decibels = 20.0 * std::log10(static_cast<double>(floored));
    // Maps -55 dB to 0 and -15 dB to 1 in a straight line. For example, a level of 0.01 is -40 dB,
    // which gives 0.375.
    const double target = std::clamp((decibels + 55) / 40, 0.0, 1.0);
    // Rises at once to a louder target and falls by mixing 40% of the target with 60% of the old
    // value. For example, from 0.8 to a target of 0.2 it gives 0.56.
    level_ = level_ < target ? target : 0.4 * target + 0.6 * level_;
    // Marks the last moment the level was above -40 dB, that is above 0.01.
    if (decibels > -40) voiceAt_ = platform::MainQueue::shared().clock()->now();
}

void VoiceLoudness::reset() {
    level_ = 0;
    voiceAt_.reset();
}

// ---- the controller ------------------------------------------------------------------

VoiceTyping::VoiceTyping(VoiceChannel channel, std::weak_ptr<TextTarget> target, std::function<bool()> hasFullAccess,
                         std::function<VoiceLanguage()> language, std::function<void()> openApp)
    : target(std::move(target)),
      refusals(nullptr, Diagnostics::system()),
      keeper(std::make_shared<VoiceKeeper>()),
      journal([](const std::string& name, const std::map<std::string, double>& measures,
                 const std::map<std::string, std::string>& tags,
                 bool urgent) { Diagnostics::shared().note(name, measures, tags, urgent); }),
      capture([](const std::string& event, const Analytics::Properties& properties) {
          // `journal` and `capture` are members, so they can be replaced. By default they forward
          // to Diagnostics and Analytics.
          Analytics::capture(event, properties);
      }),
      channel_(std::move(channel)),
      hasFullAccess_(std::move(hasFullAccess)),
      language_(std::move(language)),
      openApp_(std::move(openApp)) {}

// The tasks hold the controller weakly and end by themselves.
VoiceTyping::~VoiceTyping() {
    // Gone in the middle of a dictation (the keyboard torn down without its
    // hooks): let go of everything at once. The waits end on the queue's next
    // turn instead of at their timers, the keyboard's own listener closes the
    // microphone, and the app is told to stop instead of listening on until
    // it misses the heartbeat.
    for (auto* slot : {&waiting_, &pulsing_, &quiet_, &cleaning_, &gettingTask_})
        if (*slot) (*slot)->cancel();
    // Stops the keyboard's own listener only if this dictation was listening here and `isUp`
    // holds.
    if (isHere_ && isUp() && here) here->stop();
    // Without an id no dictation went to the app, so there is nothing to tell it.
    if (!id_) return;
    try {
        channel_.send(VoiceCommand::Kind::cancel, *id_, hearing_, Date::now());
        channel_.clearReport(*id_);
        channel_.endBeats(VoiceEnd::keyboard, *id_);
    } catch (...) {
        // A destructor cannot pass it on; the failure observer sees it.
        platform::reportFailure(platform::Failure{platform::Failure::Kind::threw, std::current_exception(),
                                                  std::source_location::current()});
    }
}

// Uses the main queue's clock for intervals. Stored records use Date::now wall time instead.
platform::Clock::Instant VoiceTyping::now() const { return platform::MainQueue::shared().clock()->now(); }

std::optional<VoiceTyping::Kept> VoiceTyping::kept() const {
    // The kept dictation lives in `keeper`. With no keeper it reads as nullopt, and `setKept` does
    // nothing.
    return keeper ? keeper->kept : std::nullopt;
}

void VoiceTyping::setKept(std::optional<Kept> value) {
    if (keeper) keeper->kept = std::move(value);
}

bool VoiceTyping::showsWave() const {
    // The wave shows only for the wave look, and in the phases with sound or text on screen,
    // stopped included.
    if (look_ != VoiceLook::wave) return false;
    switch (phase_.kind) {
        case PhaseKind::stopped:
        case PhaseKind::starting:
        case PhaseKind::listening:
        case PhaseKind::finishing:
        case PhaseKind::cleaning: return true;
        default: return false;
    }
}

std::vector<VoiceLanguage> VoiceTyping::choices() const {
    // Languages are offered only while listening here and not collecting, and only when there are
    // two or more.
    if (!isHere_ || !isListening() || collects_) return {};
    auto all = languages ? languages() : std::vector<VoiceLanguage>{};
    if (all.size() < 2) return {};
    return all;
}

VoicePermission VoiceTyping::allowed() const {
    const auto stored = channel_.microphone();
    // A stored answer from the channel wins. When it is unasked, the `permission` hook decides,
    // and with no hook the result is granted.
    if (stored != VoicePermission::unasked) return stored;
    return permission ? permission() : VoicePermission::granted;
}

bool VoiceTyping::listensHere() const {
    // Every condition must hold. `refusals.mayTry` reads defaults again on each call.
    return enabled_ && here && route() == VoiceRoute::keyboard && refusals.mayTry() && hasFullAccess_() &&
           allowed() == VoicePermission::granted;
}

bool VoiceTyping::canListen(VoiceRoute route) const {
    if (!hasFullAccess_()) return false;
    if (route == VoiceRoute::keyboard) return allowed() == VoicePermission::granted;
    const auto status = channel_.status();
    // The app route counts only when the app reports ready and its `until` lies in the future.
    return status.kind == VoiceStatus::Kind::ready && status.until > Date::now();
}

// ---- controls --------------------------------------------------------------------------

void VoiceTyping::tap() {
    // Starts only from off or needs. A tap in any other phase is ignored.
    if (phase_.is(PhaseKind::off) || phase_.is(PhaseKind::needs)) begin(language_(), false);
}

void VoiceTyping::hold() {
    if (!phase_.is(PhaseKind::off)) return;
    // Marks a press-and-hold, so `letGoOfButton` knows to finish the dictation.
    held_ = true;
    tap();
}

void VoiceTyping::letGoOfButton() {
    if (!held_) return;
    held_ = false;
    // Finishes only when listening began more than 600 ms before the release. A shorter hold
    // leaves it listening as a tap would.
    if (isListening() && listeningSince_ && *listeningSince_ + std::chrono::milliseconds(600) < now()) done();
}

void VoiceTyping::cancel() {
    // The app is told to cancel only when it has a dictation id. Text, translation and kept text
    // are then cleared, and the phase goes to off.
    if (id_) channel_.send(VoiceCommand::Kind::cancel, *id_, hearing_, Date::now());
    letGo();
    setText("");
    written_.clear();
    setIsTranslating(false);
    setKept(std::nullopt);
    setPhase(Phase::off());
}

std::optional<VoiceTyping::Remedy> VoiceTyping::remedy(const Need& need) const {
    using R = Remedy::Kind;
    switch (need.kind) {
        case NeedKind::language:
            // Get is offered only when the keyboard asked and can listen itself. Otherwise the
            // language has to be fetched through the app.
            if (here && route() == VoiceRoute::keyboard && asks_ == VoiceRoute::keyboard) return Remedy::get(need.language);
            return Remedy::of(R::openApp);
        case NeedKind::unheard:
        case NeedKind::unsupported: return std::nullopt;
        case NeedKind::fullAccess:
            // Without an `openPermissions` hook there is no button for full access.
            if (openPermissions) return Remedy::of(R::allowAccess);
            return std::nullopt;
        case NeedKind::permission:
        case NeedKind::firstTime:
        case NeedKind::asleep:
        case NeedKind::microphone:
        case NeedKind::notHere: return Remedy::of(R::openApp);
        case NeedKind::didNotOpen:
        case NeedKind::taken:
        case NeedKind::nothing: return Remedy::of(R::tryAgain);
        case NeedKind::failed: return Remedy::of(asks_ == VoiceRoute::keyboard ? R::tryAgain : R::openApp);
    }
    return std::nullopt;
}

void VoiceTyping::take(const Remedy& remedy) {
    switch (remedy.kind) {
        case Remedy::Kind::openApp: return goToApp();
        case Remedy::Kind::tryAgain: return tap();
        case Remedy::Kind::allowAccess:
            // allowAccess does nothing without the hook.
            if (openPermissions) openPermissions();
            return;
        case Remedy::Kind::get: return get(remedy.language);
    }
}

void VoiceTyping::turn(const VoiceLanguage& to) {
    // Ignored unless listening here, and when the language is already the one heard. After the
    // switch the wait for words starts over.
    if (!isHere_ || !isListening() || to == hearing_) return;
    setHearing(to);
    if (here) here->turn(to);
    waitForWords();
}

// ---- beginning ------------------------------------------------------------------------

void VoiceTyping::begin(const VoiceLanguage& language, bool through) {
    tappedAt_ = now();
    // The tags are worked out before any state changes. route is "app" when forced through or
    // routed there, and here is "no", "refused" or "yes".
    const std::string routeTag = through || route() == VoiceRoute::app ? "app" : "keyboard";
    const std::string hereTag = !here ? "no" : refusals.mayTry() ? "yes" : "refused";
    if (journal) journal("voice.tap", {}, {{"route", routeTag}, {"here", hereTag}}, false);
    // Old text, kept text and silence state are cleared before any early return, so a needs panel
    // never shows the last dictation.
    setKept(std::nullopt);
    setText("");
    written_.clear();
    setTranslating(static_cast<bool>(translate));
    wentQuiet_ = false;
    setHearing(language);
    // Full access is checked first, then the route, then the permission. So a keyboard route
    // blocked by refusals goes to the app even with the microphone granted.
    if (!hasFullAccess_()) return setPhase(Phase::needs(Need::of(NeedKind::fullAccess)));
    if (through || !here || route() == VoiceRoute::app || !refusals.mayTry()) return beginThroughApp();
    switch (allowed()) {
        case VoicePermission::granted: return beginHere();
        case VoicePermission::unasked:
            // `asks_` records which route raised the need, and `remedy` reads it.
            asks_ = VoiceRoute::keyboard;
            return setPhase(Phase::needs(Need::of(NeedKind::permission)));
        case VoicePermission::denied:
            asks_ = VoiceRoute::keyboard;
            return setPhase(Phase::needs(Need::of(NeedKind::microphone)));
    }
}

void VoiceTyping::beginThroughApp() {
    isHere_ = false;
    asks_ = VoiceRoute::app;
    // Collecting belongs to listening here; left set, the app's dictation
    // would judge silence by a meter nothing feeds.
    collects_ = false;
    const auto status = channel_.status();
    // never gives firstTime, and off turns the app's reported problem into a need. ready gives
    // asleep once `until` has passed, and otherwise starts in the app.
    switch (status.kind) {
        case VoiceStatus::Kind::never: return setPhase(Phase::needs(Need::of(NeedKind::firstTime)));
        case VoiceStatus::Kind::off: return setPhase(Phase::needs(need(status.problem)));
        case VoiceStatus::Kind::ready:
            if (status.until < Date::now()) return setPhase(Phase::needs(Need::of(NeedKind::asleep)));
            return startInApp();
    }
}

void VoiceTyping::beginHere() {
    isHere_ = true;
    asks_ = VoiceRoute::keyboard;
    // The phase becomes starting even when `here` is missing, in which case it stays there.
    setPhase(Phase::starting());
    // Collecting is on only for the wave look. The meter is reset so the previous dictation's
    // level never shows.
    collects_ = look_ == VoiceLook::wave;
    loudness_.reset();
    if (!here) return;
    std::weak_ptr<VoiceTyping> weak = weak_from_this();
    here->collects = collects_;
    // Both callbacks hold the controller weakly, so `here` doesn't keep it alive and events after
    // it is gone are dropped.
    here->onSound = [weak](float level) {
        if (auto self = weak.lock()) self->loudness_.heard(level);
    };
    here->start(hearing_, [weak](const VoiceHere::Event& event) {
        if (auto self = weak.lock()) self->heard(event);
    });
}

// ---- the host's moments ------------------------------------------------------------------

void VoiceTyping::warm() {
    // Warms the listener only while idle and when a tap would listen here.
    if (phase_.is(PhaseKind::off) && listensHere()) here->warm();
}

void VoiceTyping::appeared() {
    if (!hasFullAccess_()) return;
    // Old reports are wiped on every appearance with full access, even in the middle of a
    // dictation.
    channel_.wipeOldReports(Date::now());
    if (!phase_.is(PhaseKind::off)) return;
    // Kept text is offered before any wish. A wish is taken, and so used up, even when `canListen`
    // then refuses it.
    if (offerKept()) return;
    auto wish = channel_.takeWish();
    if (!wish) return;
    if (canListen(*wish)) begin(language_(), *wish == VoiceRoute::app);
}

void VoiceTyping::disappeared() {
    if (phase_.is(PhaseKind::off)) return;
    std::optional<Kept> record;
    const bool keepable = phase_.is(PhaseKind::stopped) || phase_.is(PhaseKind::listening) ||
                          phase_.is(PhaseKind::finishing) || phase_.is(PhaseKind::cleaning);
    // Text is kept only from phases that can hold it. The record also notes the field, the last
    // 200 characters before the cursor and the time.
    if (keepable && !text_.empty()) record = Kept{text_, written_, field(), tail(before()), now()};
    // `cancel` clears the kept slot, so the record is set after it.
    cancel();
    setKept(std::move(record));
}

void VoiceTyping::fieldChanged() {
    if (phase_.is(PhaseKind::off)) offerKept();
}

void VoiceTyping::memoryIsShort() {
    // Ends only a keyboard dictation that is starting or listening, marking it failed.
    if (isHere_ && (phase_.is(PhaseKind::starting) || phase_.is(PhaseKind::listening))) stopped(P::failed);
}

// ---- steps ----------------------------------------------------------------------------------

std::optional<VoiceTyping::Step> VoiceTyping::step(const Phase& now, const Phase& old) {
    // Equal phases give no step.
    if (now == old) return std::nullopt;
    switch (now.kind) {
        case PhaseKind::getting:
            // Progress changes while getting the same language give no step, so only the start of
            // a fetch is logged.
            if (old.is(PhaseKind::getting) && old.language == now.language) return std::nullopt;
            return Step{"getting." + now.language.rawValue, false};
        // A need always counts as a failure.
        case PhaseKind::needs: return Step{"need." + name(now.need), true};
        case PhaseKind::off: return Step{"off", false};
        case PhaseKind::starting: return Step{"starting", false};
        case PhaseKind::listening: return Step{"listening", false};
        case PhaseKind::finishing: return Step{"finishing", false};
        case PhaseKind::cleaning: return Step{"cleaning", false};
        case PhaseKind::stopped:
            // Stopping counts as a failure unless the problem is `left`, the case used for
            // restored kept text.
            return Step{"stop." + std::string(rawValue(now.problem)), now.problem != P::left};
    }
    return std::nullopt;
}

std::string VoiceTyping::name(const Need& need) {
    switch (need.kind) {
        case NeedKind::language: return "language." + need.language.rawValue;
        case NeedKind::unheard: return "unheard." + need.language.rawValue;
        case NeedKind::fullAccess: return "fullAccess";
        case NeedKind::permission: return "permission";
        case NeedKind::firstTime: return "firstTime";
        case NeedKind::asleep: return "asleep";
        case NeedKind::microphone: return "microphone";
        case NeedKind::notHere: return "notHere";
        case NeedKind::didNotOpen: return "didNotOpen";
        case NeedKind::unsupported: return "unsupported";
        case NeedKind::taken: return "taken";
        case NeedKind::nothing: return "nothing";
        case NeedKind::failed: return "failed";
    }
    return "failed";
}

void VoiceTyping::setPhase(Phase value) {
    if (phase_ == value) return;
    // Observers are told of the change before its step is logged.
    const Phase old = std::exchange(phase_, std::move(value));
    observers_.tell("phase");
    if (auto made = step(phase_, old)) noteStep(*made);
}

double VoiceTyping::msSinceTap() const {
    // Reads `tappedAt_` without a check, so callers must know a tap happened. `noteStep` checks
    // first.
    return std::chrono::duration<double, std::milli>(now() - *tappedAt_).count();
}

void VoiceTyping::noteStep(const Step& step) {
    std::map<std::string, double> measures;
    if (tappedAt_) measures["ms"] = msSinceTap();
    const std::string by = isHere_ ? "keyboard" : "app";
    if (journal) journal("voice." + step.name, measures, {{"by", by}}, step.failed);
    // Only off and failures go to analytics. Other steps stop at the journal.
    if (step.name != "off" && !step.failed) return;
    // Rounded to whole seconds, so 2600 ms gives 3. With no tap time the value is 0.
    const double seconds = measures.count("ms") ? std::round(measures["ms"] / 1000) : 0;
    if (capture) {
        capture("voice_used", {{"ended", Analytics::Value::text(step.name)},
                               {"seconds", Analytics::Value::number(seconds)},
                               {"where", Analytics::Value::text(by)}});
    }
}

// ---- kept dictation ------------------------------------------------------------------------

std::string VoiceTyping::tail(const std::optional<std::string>& text) {
    if (!text) return {};
    // Keeps the last 200 characters, so matching doesn't depend on text far from the cursor.
    return std::string(platform::suffixCharacters(*text, 200));
}

bool VoiceTyping::offerKept() {
    auto record = kept();
    if (!record) return false;
    // Kept text older than `keeps` is dropped and not offered.
    if (!(record->at + keeps > now())) {
        setKept(std::nullopt);
        return false;
    }
    const auto fieldNow = field ? field() : std::nullopt;
    const auto beforeGiven = before ? before() : std::nullopt;
    auto beforeNow = beforeGiven;
    // When the field is known but the text before the cursor isn't, that text counts as empty, so
    // an empty kept tail can still match.
    if (!beforeNow && fieldNow) beforeNow = std::string();
    // Offered when either the same field is back or the text before the cursor ends the same way.
    const bool offered = (fieldNow && record->field && *fieldNow == *record->field) ||
                         (beforeNow && tail(beforeNow) == record->before);
    if (!offered) {
        // Dropped only when both the field and the text before the cursor were known and neither
        // matched. Otherwise it waits for a later try.
        if (fieldNow && beforeGiven) setKept(std::nullopt);
        return false;
    }
    setKept(std::nullopt);
    setText(record->text);
    written_ = record->written;
    // Restored as stopped with `left`, which `step` logs without marking a failure.
    setPhase(Phase::stopped(P::left));
    return true;
}

}  // namespace velmoran
