/*
 * Implements the voice channel by encoding records under fixed keys, or under a prefix plus an id,
 * in the shared defaults, and by posting a named notification after the writes the other process
 * must notice. Records carry their own date, and readers compare it against each kind's life to
 * drop stale ones. Asks and wishes are taken by reading and clearing their key in one locked
 * update. A listener turns each notification into a main-queue task that looks three times, and
 * the task holds the listener's state only weakly, so a released listener ends its pending looks.
 */
#include "VelmoranKit/Voice/VoiceChannel.hpp"

#include <chrono>
#include <cmath>
#include <vector>

#include "Platform/Runtime/MainTask.hpp"

namespace velmoran {

namespace {

// Single-record keys. Reports and beats use a prefix followed by "." and an id (beats also add the
// end's raw value), so "abc" becomes "voice.report.abc".
constexpr std::string_view commandKey = "voice.command";
constexpr std::string_view askKey = "voice.ask";
constexpr std::string_view wishKey = "voice.wish";
constexpr std::string_view reportPrefix = "voice.report";
constexpr std::string_view statusKey = "voice.status";
constexpr std::string_view microphoneKey = "voice.microphone";
constexpr std::string_view beatPrefix = "voice.beat";

std::string reportKey(const std::string& id) { return std::string(reportPrefix) + "." + id; }

template <class T>
std::optional<T> decodedValue(const std::optional<platform::DefaultsValue>& value) {
    // A missing key and a value not stored as data both read as absent, just like a record that
    // fails to decode.
    if (!value) return std::nullopt;
    const auto* data = value->data();
    if (!data) return std::nullopt;
    return T::decoded(data->bytes);
}

// What a listener's handler owns: the look, and the tasks of the arrivals
// whose looks are still to come. They go with the listener: a look never
// runs against a caller that has released its listener.
struct Looks {
    explicit Looks(std::function<void()> look) : look(std::move(look)) {}
    // Only the listener's handler holds this object, so destroying the listener cancels the waits
    // of every arrival still pending.
    ~Looks() {
        for (const auto& task : tasks) task.cancel();
    }
    Looks(const Looks&) = delete;
    Looks& operator=(const Looks&) = delete;

    std::function<void()> look;
    // Tasks hold only a weak pointer back to this object, so the vector forms no cycle that would
    // keep the looks alive.
    std::vector<platform::MainTask> tasks;  // main queue only
};

void lookIfLive(const std::weak_ptr<Looks>& owner) {
    // Held for the call: a look may release its own listener.
    if (auto live = owner.lock()) live->look();
}

// The three looks after one arrival. Each arrival has its own task; none is
// merged with another. Owned weakly: once the listener is gone, the task ends
// at its next wait.
platform::MainTask threeLooks(std::weak_ptr<Looks> owner) {
    lookIfLive(owner);
    co_await platform::MainTask::pause(std::chrono::milliseconds(120));
    lookIfLive(owner);
    // The third look therefore comes 0.52 s after the first.
    co_await platform::MainTask::pause(std::chrono::milliseconds(400));
    lookIfLive(owner);
}

}  // namespace

VoiceChannel::VoiceChannel(std::shared_ptr<platform::Defaults> defaults, Post post)
    : defaults_(std::move(defaults)), post_(std::move(post)) {}

VoiceChannel VoiceChannel::shared() {
    auto suite = platform::Defaults::suite(appGroup);
    if (!suite) suite = platform::Defaults::standard();
    return VoiceChannel(std::move(suite), [](std::string_view name) { CrossProcess::post(name); });
}

template <class T>
std::optional<T> VoiceChannel::read(std::string_view key) const {
    return decodedValue<T>(defaults_->object(key));
}

template <class T>
void VoiceChannel::write(const T& record, std::string_view key) const {
    // A record that fails to encode removes the key, so an older record is never left standing in
    // its place.
    if (auto text = record.encoded())
        defaults_->set(key, platform::DefaultsValue::Data{std::move(*text)});
    else
        defaults_->remove(key);
}

std::vector<std::string> VoiceChannel::keys(std::string_view prefix) const {
    std::vector<std::string> out;
    // Scans the whole suite on each call, so the cost grows with every key stored there, not only
    // the voice ones.
    for (const auto& [key, value] : defaults_->all())
        if (key.starts_with(prefix)) out.push_back(key);
    return out;
}

std::string VoiceChannel::beatKey(VoiceEnd end, const std::string& id) {
    return std::string(beatPrefix) + "." + std::string(rawValue(end)) + "." + id;
}

// ---- commands -----------------------------------------------------------------

void VoiceChannel::send(VoiceCommand::Kind kind, const std::string& id, const VoiceLanguage& language,
                        platform::Date at) const {
    write(VoiceCommand{kind, id, language, at}, commandKey);
    // The post comes after the write, so a receiver that reads on arrival finds the new record.
    post_(commandNotification);
}

std::optional<VoiceCommand> VoiceChannel::command(platform::Date now) const {
    auto command = read<VoiceCommand>(commandKey);
    if (!command || command->kind != VoiceCommand::Kind::start) return command;
    // Uses the absolute age, so a start dated a little in the future also counts. For example,
    // with now 100, a start at 104 is kept and one at 106 is dropped.
    if (std::abs(now.since(command->at)) <= commandLife) return command;
    return std::nullopt;
}

void VoiceChannel::nudge() const { post_(commandNotification); }

// ---- asks and wishes ------------------------------------------------------------

void VoiceChannel::ask(const VoiceLanguage& language, VoiceRoute route, platform::Date at) const {
    write(VoiceAsk(language, route, at), askKey);
}

std::optional<VoiceAsk> VoiceChannel::takeAsk(platform::Date now) const {
    // Read and removed under the suite's lock: one write, nothing lost between.
    std::optional<platform::DefaultsValue> taken;
    defaults_->update(askKey, [&](std::optional<platform::DefaultsValue> value) -> std::optional<platform::DefaultsValue> {
        taken = std::move(value);
        // Returning nothing removes the key. The old value is captured first so it can be judged
        // after the lock, which means a stale ask is removed as well.
        return std::nullopt;
    });
    auto ask = decodedValue<VoiceAsk>(taken);
    // For example, with an ask at 0, now 10 returns it (the limit is inclusive), while now 10.5
    // removes it and returns nothing.
    if (ask && std::abs(now.since(ask->at)) <= askLife) return ask;
    return std::nullopt;
}

void VoiceChannel::wish(VoiceRoute route, platform::Date at) const { write(VoiceWish{route, at}, wishKey); }

namespace {

std::optional<VoiceRoute> fresh(const std::optional<VoiceWish>& wish) {
    if (!wish) return std::nullopt;
    // Uses the process's clock rather than a caller's `now`, and a negative age is rejected
    // instead of being taken as an absolute value.
    const double age = platform::Date::now().since(wish->at);
    if (age >= 0 && age <= VoiceChannel::wishLife) return wish->route;
    return std::nullopt;
}

}  // namespace

std::optional<VoiceRoute> VoiceChannel::wish() const { return fresh(read<VoiceWish>(wishKey)); }

std::optional<VoiceRoute> VoiceChannel::takeWish() const {
    std::optional<platform::DefaultsValue> taken;
    defaults_->update(wishKey, [&](std::optional<platform::DefaultsValue> value) -> std::optional<platform::DefaultsValue> {
        taken = std::move(value);
        return std::nullopt;
    });
    // A stale or undecodable wish is still removed, because the update already cleared the key.
    return fresh(decodedValue<VoiceWish>(taken));
}

void VoiceChannel::dropWish() const { defaults_->remove(wishKey); }

// ---- microphone -----------------------------------------------------------------

VoicePermission VoiceChannel::microphone() const {
    // Stored as a plain string holding the raw value, not as a data record. An unrecognised string
    // reads as unasked.
    if (auto text = defaults_->object(microphoneKey); text && text->string()) {
        if (auto permission = fromVoicePermissionRaw(*text->string())) return *permission;
    }
    return VoicePermission::unasked;
}

void VoiceChannel::setMicrophone(VoicePermission permission) const {
    // A repeated value writes nothing and posts no status notification.
    if (permission == microphone()) return;
    defaults_->set(microphoneKey, std::string(rawValue(permission)));
    post_(statusNotification);
}

// ---- reports --------------------------------------------------------------------

void VoiceChannel::report(const VoiceReport& report) const {
    // The key comes from the report's own id, so a later report with the same id replaces the
    // earlier one.
    write(report, reportKey(report.id));
    post_(reportNotification);
}

std::optional<VoiceReport> VoiceChannel::report(const std::string& id) const { return read<VoiceReport>(reportKey(id)); }

void VoiceChannel::clearReport(const std::string& id) const { defaults_->remove(reportKey(id)); }

std::vector<VoiceReport> VoiceChannel::reports() const {
    std::vector<VoiceReport> out;
    for (const auto& [key, value] : defaults_->all()) {
        if (!key.starts_with(reportPrefix)) continue;
        // Entries that fail to decode are skipped here, not removed.
        if (auto report = decodedValue<VoiceReport>(value)) out.push_back(std::move(*report));
    }
    return out;
}

void VoiceChannel::wipe(std::string_view prefix,
                        const std::function<bool(const std::optional<VoiceReport>&)>& keep) const {
    // Removals are gathered first and applied as one change, so the store is not altered while
    // `all()` is being walked.
    std::vector<platform::Defaults::Change> removals;
    for (const auto& [key, value] : defaults_->all()) {
        if (!key.starts_with(prefix)) continue;
        // An entry that fails to decode reaches `keep` as nothing, and both callers' predicates
        // reject that, so such entries are removed.
        if (!keep(decodedValue<VoiceReport>(value))) removals.emplace_back(key, std::nullopt);
    }
    if (!removals.empty()) defaults_->change(removals);
}

void VoiceChannel::wipeText() const {
    wipe(reportPrefix, [](const std::optional<VoiceReport>& report) { return report && report->text.empty(); });
}

void VoiceChannel::wipeOldReports(platform::Date now) const {
    wipe(reportPrefix, [now](const std::optional<VoiceReport>& report) {
        // For example, with now 50, a report at 41 stays (9 s old) and one at 39 goes (11 s old).
        return report && std::abs(now.since(report->at)) <= reportLife;
    });
}

// ---- status ---------------------------------------------------------------------

VoiceStatus VoiceChannel::status() const { return read<VoiceStatus>(statusKey).value_or(VoiceStatus::never()); }

void VoiceChannel::setStatus(const VoiceStatus& status) const {
    write(status, statusKey);
    post_(statusNotification);
}

void VoiceChannel::startOver() const {
    std::vector<platform::Defaults::Change> removals;
    for (const auto& key : keys(reportPrefix)) removals.emplace_back(key, std::nullopt);
    for (const auto& key : keys(beatPrefix)) removals.emplace_back(key, std::nullopt);
    if (!removals.empty()) defaults_->change(removals);
    // Any other status is left untouched, and no status notification is posted in that case.
    if (status().kind == VoiceStatus::Kind::ready) setStatus(VoiceStatus::off());
}

// ---- heartbeats -----------------------------------------------------------------

void VoiceChannel::beat(VoiceEnd end, const std::string& id, std::int64_t count) const {
    // Stored as an integer. `beats` reads 0 when the key is absent or holds something other than
    // an integer.
    defaults_->set(beatKey(end, id), static_cast<long long>(count));
}

std::int64_t VoiceChannel::beats(VoiceEnd end, const std::string& id) const {
    if (auto value = defaults_->object(beatKey(end, id)); value && value->integer()) return *value->integer();
    return 0;
}

void VoiceChannel::endBeats(VoiceEnd end, const std::string& id) const { defaults_->remove(beatKey(end, id)); }

// ---- listening --------------------------------------------------------------------

std::unique_ptr<CrossProcessListener> VoiceChannel::listener(std::string_view name, std::function<void()> look) {
    // The handler closure is the only strong owner, so the looks and their tasks live exactly as
    // long as the listener.
    auto looks = std::make_shared<Looks>(std::move(look));
    return std::make_unique<CrossProcessListener>(name, [looks] {
        // Finished tasks are pruned on each arrival, so the vector does not grow over a long
        // session.
        std::erase_if(looks->tasks, [](const platform::MainTask& task) { return task.isFinished(); });
        // Arrivals are not merged. For example, two arrivals 50 ms apart give six looks in all.
        looks->tasks.push_back(threeLooks(looks));
    });
}

}  // namespace velmoran
