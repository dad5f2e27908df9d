// The world a scripted keyboard's runs see: the product's engine over the
// scripted language model, the phone's tool box over the scripted stores of
// Platform/Simulation, services pointed at 127.0.0.1 when a script asks, and
// the home's ledger, accounts and run history. Its ops set the world up and
// press what no tap on a known id can.
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Json.hpp"
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Device/EventStore.hpp"
#include "Platform/Device/LocationManager.hpp"
#include "Platform/Device/MapService.hpp"
#include "Platform/Device/WeatherService.hpp"
#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Intelligence/Translator.hpp"
#include "Platform/Simulation/ScriptedContactStore.hpp"
#include "Platform/Simulation/ScriptedEventStore.hpp"
#include "Platform/Simulation/ScriptedLanguageModel.hpp"
#include "Platform/Simulation/ScriptedLocation.hpp"
#include "Platform/Simulation/ScriptedMapService.hpp"
#include "Platform/Simulation/ScriptedTranslator.hpp"
#include "Platform/Simulation/ScriptedWeatherService.hpp"
#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Apps/Patience.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "VelmoranKit/Engine/DeviceTools.hpp"
#include "VelmoranKit/Engine/FakeEngine.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "VelmoranKit/Find/EuroRates.hpp"
#include "VelmoranKit/Find/Forecast.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Keyboard/ResultVersions.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Records/HistoryLog.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"

namespace velmoran {

namespace {

using nlohmann::json;
using BadLine = KeyboardHost::Problem;
namespace EK = platform::EventKit;

// The engine a host's run controller holds: the product's, until a script
// asks for canned replies, from then on the stand-in's.
class Switched : public SkillEngine {
public:
    explicit Switched(std::shared_ptr<SkillEngine> engine) : engine_(std::move(engine)) {}

    std::shared_ptr<SkillEngine> current() const {
        std::lock_guard lock(mutex_);
        return engine_;
    }
    void use(std::shared_ptr<SkillEngine> engine) {
        std::lock_guard lock(mutex_);
        engine_ = std::move(engine);
    }

    EngineAvailability availability() const override { return current()->availability(); }
    platform::Stream<RunEvent> run(const RunRequest& request) override { return current()->run(request); }
    void prewarm() override { current()->prewarm(); }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<SkillEngine> engine_;
};

const json& need(const json& line, const char* key) {
    const auto found = line.find(key);
    if (found == line.end()) throw BadLine(std::string("missing \"") + key + "\"");
    return *found;
}

std::string text(const json& line, const char* key) {
    const json& value = need(line, key);
    if (!value.is_string()) throw BadLine(std::string("\"") + key + "\" must be a string");
    return value.get<std::string>();
}

std::optional<std::string> maybeText(const json& line, const char* key) {
    if (!line.contains(key)) return std::nullopt;
    return text(line, key);
}

double number(const json& line, const char* key) {
    const json& value = need(line, key);
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw BadLine(std::string("\"") + key + "\" must be a number");
    return value.get<double>();
}

const json& array(const json& line, const char* key) {
    const json& value = need(line, key);
    if (!value.is_array()) throw BadLine(std::string("\"") + key + "\" must be an array");
    return value;
}

// "granted" or "denied": whether the user allows the store.
bool access(const json& line) {
    const auto said = maybeText(line, "access").value_or("granted");
    if (said == "granted") return true;
    if (said == "denied") return false;
    throw BadLine("\"access\" is granted or denied");
}

// A locale ICU has data for, written as "en_GB" or "ko-KR".
bool isKnownLocale(const std::string& id) {
    const icu::Locale locale = icu::Locale::createCanonical(id.c_str());
    if (locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return false;
    int32_t count = 0;
    const icu::Locale* all = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (std::string_view(all[i].getName()) == locale.getName()) return true;
    }
    return false;
}

// A wall-clock time "YYYY-MM-DDTHH:MM[:SS]" in the calendar's zone.
platform::Date local(const std::string& written, const platform::Calendar& calendar) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    const int read = std::sscanf(written.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                                 &second, &tail);
    if (read < 5 || read > 6 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        throw BadLine("\"" + written + "\" is not a local time such as 2026-12-15T09:00:00");
    }
    const platform::CalendarMath math(calendar);
    const auto date = math.date(year, month, day);
    if (!date) throw BadLine("\"" + written + "\" is not a day of the calendar");
    const auto at = math.settingTime(hour, minute, *date);
    if (!at) throw BadLine("\"" + written + "\" is not a time of that day");
    return at->adding(second);
}

// The local time as the scripts write it.
std::string written(platform::Date date, const platform::Calendar& calendar) {
    const auto c = platform::CalendarMath(calendar).components(date);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return out;
}

std::string written(const platform::DateComponents& due) {
    char out[32];
    if (due.hour) {
        std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", due.year.value_or(0), due.month.value_or(0),
                      due.day.value_or(0), *due.hour, due.minute.value_or(0), due.second.value_or(0));
    } else {
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", due.year.value_or(0), due.month.value_or(0),
                      due.day.value_or(0));
    }
    return out;
}

// Which public hosts a service name stands for, as the script names it.
std::set<std::string> hostsOf(const std::string& name) {
    using H = HostKind;
    const auto of = [](std::initializer_list<H> kinds) {
        std::set<std::string> hosts;
        for (const H kind : kinds) hosts.emplace(ServiceHosts::host(kind));
        return hosts;
    };
    if (name == "weather") return NationalWeather::hosts();
    if (name == "rates") return ECBRates::hosts();
    if (name == "wikipedia") return {"en.wikipedia.org", "ko.wikipedia.org", "ja.wikipedia.org"};
    if (name == "gmail") return {"gmail.googleapis.com", "oauth2.googleapis.com", "www.googleapis.com"};
    if (name == "outlook") return of({H::microsoftGraph, H::microsoftIdentity});
    if (name == "slack") return of({H::slack});
    if (name == "github") return of({H::githubAPI, H::githubWeb});
    if (name == "todoist") return of({H::todoistAPI, H::todoistWeb});
    if (name == "calendly") return of({H::calendlyAPI, H::calendlyAuth});
    // The services reached over their remote MCP servers, which are their
    // sign-in hosts as well.
    if (name == "notion") return of({H::notionMCP});
    if (name == "linear") return of({H::linearMCP});
    if (name == "jira") return of({H::atlassianMCP});
    return {};
}

// The connected apps an account of a service signs in to, as against
// public data (none).
std::vector<std::string> appsOf(const std::string& service) {
    if (service == "gmail") return {std::string(Connections::gmailApp)};
    if (service == "outlook") return {std::string(Connections::outlookMailApp)};
    if (service == "slack" || service == "github" || service == "todoist" || service == "calendly") return {service};
    if (service == "notion" || service == "linear") return {service};
    // An Atlassian account reaches Jira and Confluence alike.
    if (service == "jira") return {"jira", "confluence"};
    return {};
}

// The connected apps this build offers in a script: Google's mail always,
// and each further service once a script points it here. The client ids
// name no real client; only the hosts a script points here are reached.
Connections::Config scriptedConfig(const std::set<std::string>& pointed) {
    std::map<std::string, std::string> info{{"VLGoogleClientID", "0000-velmoranpreview.apps.googleusercontent.com"},
                                            {"VLGoogleGmail", "YES"}};
    if (pointed.contains("outlook")) info["VLMicrosoftClientID"] = "00000000-0000-0000-0000-000000000000";
    if (pointed.contains("slack")) info["VLSlackClientID"] = "000000.000000";
    if (pointed.contains("github")) info["VLGitHubClientID"] = "Iv1.velmoranpreview";
    std::string connectors;
    for (const char* app : {"todoist", "notion", "linear", "jira"})
        if (pointed.contains(app)) connectors += (connectors.empty() ? "" : " ") + std::string(app);
    if (!connectors.empty()) info["VLConnectors"] = connectors;
    if (pointed.contains("calendly")) info["VLCalendlyClientID"] = "velmoran-preview-client";
    return Connections::Config(info);
}

// Every service a script may point here.
const std::set<std::string>& everyService() {
    static const std::set<std::string> all{"outlook", "slack", "github", "todoist", "calendly",
                                           "notion", "linear", "jira"};
    return all;
}

// A connected app's performer held by the desk from the start, doing its work
// through the hub of the moment: the hub is made again when a script points
// its services here, after the desk was given its performers. Until its app
// is pointed here, the kind reads nothing and refuses to act.
class Late final : public ActionPerformer {
public:
    using Now = std::function<std::shared_ptr<ActionPerformer>()>;
    Late(ActionKind kind, Now now) : kind_(std::move(kind)), now_(std::move(now)) {}

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override {
        const auto now = now_();
        return now ? now->reads(draft) : std::nullopt;
    }
    Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) override {
        return current()->propose(ask, context, token);
    }
    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override {
        return current()->perform(proposal, token);
    }
    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                             std::stop_token token) override {
        return current()->alreadyDone(proposal, since, token);
    }
    void undo(const ActionReceipt& receipt, std::stop_token token) override { current()->undo(receipt, token); }
    std::optional<std::string> sentence(const Proposal& proposal) const override {
        const auto now = now_();
        return now ? now->sentence(proposal) : std::nullopt;
    }
    std::optional<std::string> sentence(const Proposal& proposal,
                                        const std::optional<ActionReceipt>& receipt) const override {
        const auto now = now_();
        return now ? now->sentence(proposal, receipt) : std::nullopt;
    }

private:
    std::shared_ptr<ActionPerformer> current() const {
        auto now = now_();
        if (!now) throw ActionError::refused(std::string(ActionDesk::cannotHere));
        return now;
    }
    ActionKind kind_;
    Now now_;
};

}  // namespace

struct KeyboardHost::World {
    std::shared_ptr<platform::ScriptedLanguageModel> model = std::make_shared<platform::ScriptedLanguageModel>();
    std::shared_ptr<platform::ScriptedTranslator> translator = std::make_shared<platform::ScriptedTranslator>();
    std::shared_ptr<platform::ScriptedEventStore> store = std::make_shared<platform::ScriptedEventStore>();
    std::shared_ptr<platform::ScriptedContactStore> contacts = std::make_shared<platform::ScriptedContactStore>();
    std::shared_ptr<platform::ScriptedLocationServices> location = platform::ScriptedLocationServices::make();
    std::shared_ptr<platform::ScriptedMapService> maps = std::make_shared<platform::ScriptedMapService>();
    std::shared_ptr<platform::ScriptedWeatherService> weather = std::make_shared<platform::ScriptedWeatherService>();
    std::shared_ptr<Switched> engine;
    std::shared_ptr<SkillEngine> product;
    std::weak_ptr<World> self;
    ToolBox tools;
    // The calendar the world's times are read and written in.
    platform::Calendar calendar = platform::Calendar::current();
    // Services pointed at this machine: host to port, and the authority their
    // certificates are made by.
    std::map<std::string, int> ports;
    std::string authority;
    // The connected apps' services pointed here so far.
    std::set<std::string> pointed;
    // The connected accounts, over the home's keychain, reaching the services
    // pointed here when it was made; its performers by kind.
    std::shared_ptr<const SecretStore> keychain = std::make_shared<KeychainStore>();
    std::shared_ptr<Connections> hub;
    std::map<std::string, std::shared_ptr<ActionPerformer>> performers;
    mutable std::mutex hubLock;

    World() {
        platform::LanguageModel::setCurrent(model);
        platform::Translator::setCurrent(translator);
        platform::EventStore::setCurrent(store);
        platform::ContactStore::setCurrent(contacts);
        platform::LocationServices::setCurrent(location);
        platform::MapService::setCurrent(maps);
        // Apple's weather is not on this machine: the national service answers.
        weather->fail(std::make_exception_ptr(std::runtime_error("no weather on this machine")));
        platform::WeatherService::setShared(weather);
        for (auto type : {EK::EntityType::event, EK::EntityType::reminder}) {
            store->setCalendars(type, {EK::CalendarInfo{type == EK::EntityType::event ? "calendar" : "reminders",
                                                        type == EK::EntityType::event ? "Calendar" : "Reminders",
                                                        std::nullopt, std::nullopt, true, false}},
                                type == EK::EntityType::event ? "calendar" : "reminders");
        }
        // What the runs write stays in the home, so that a host started again
        // over the same home finds what an earlier one did.
        if (const auto home = platform::AppGroup::container()) store->shareFile(*home / "scripted-events.json");
        grant(EK::EntityType::event, true);
        grant(EK::EntityType::reminder, true);
        contacts->setStatus(platform::Contacts::AuthorizationStatus::authorized);
        // A keyboard reads where the phone is only with access "Always".
        location->setStatus(platform::CoreLocation::AuthorizationStatus::authorizedAlways);
    }
    ~World() {
        PublicNet::setNet(nullptr);
        platform::WeatherService::setShared(nullptr);
        platform::MapService::setCurrent(nullptr);
        platform::LocationServices::setCurrent(nullptr);
        platform::ContactStore::setCurrent(nullptr);
        platform::EventStore::setCurrent(nullptr);
        platform::Translator::setCurrent(nullptr);
        platform::LanguageModel::setCurrent(nullptr);
    }

    void grant(EK::EntityType type, bool granted) {
        store->setStatus(type, granted ? EK::AuthorizationStatus::fullAccess : EK::AuthorizationStatus::denied);
        store->setRequestAnswer(type, granted);
    }

    // The network of the services pointed here so far.
    ConnectionNet net() const {
        return ConnectionNet([ports = this->ports, authority = this->authority](platform::Http::Configuration& settings) {
            settings.extraAuthorities = authority;
            settings.loopbackPorts = ports;
        });
    }

    // A hub whose accounts reach the services pointed here so far.
    void connect() {
        auto made = std::make_shared<Connections>(scriptedConfig(pointed), keychain, net());
        std::map<std::string, std::shared_ptr<ActionPerformer>> kinds;
        for (auto& performer : made->performers()) kinds.emplace(performer->kind().id, performer);
        std::lock_guard lock(hubLock);
        hub = std::move(made);
        performers = std::move(kinds);
    }
    std::shared_ptr<ActionPerformer> performer(const std::string& kind) const {
        std::lock_guard lock(hubLock);
        const auto found = performers.find(kind);
        return found == performers.end() ? nullptr : found->second;
    }

    // The product's engine over the phone's tool box and the hub of the
    // moment. The performers stay the first ones: the desk holds them.
    void equip() {
        std::shared_ptr<Connections> now;
        {
            std::lock_guard lock(hubLock);
            now = hub;
        }
        const ToolBox phone = deviceToolBox().withPhone(KeyboardSettings::shared());
        ToolBox box = phone.withAccounts(now);
        if (!tools.actions.empty()) {
            box.actions = tools.actions;
        } else {
            // Every kind a pointed service may bring, so that the desk holds
            // them before a script points the first service here; the hub
            // that lists them reaches nothing.
            const auto every = std::make_shared<Connections>(scriptedConfig(everyService()), keychain, ConnectionNet());
            box.actions = phone.actions;
            for (auto& performer : every->performers()) {
                box.actions.push_back(std::make_shared<Late>(
                    performer->kind(), [weak = self, kind = performer->kind().id]() -> std::shared_ptr<ActionPerformer> {
                        auto world = weak.lock();
                        return world ? world->performer(kind) : nullptr;
                    }));
            }
        }
        tools = std::move(box);
        auto device = std::make_shared<FoundationModelsEngine>(tools, nullptr, platform::Clock::system());
        // No gateway: the cloud decision keeps every run on the device.
        const bool wasProduct = engine->current() == product;
        product = std::make_shared<CloudEngine>(device, nullptr, KeyboardSettings::shared(), true);
        if (wasProduct) engine->use(product);
    }

    // Public data reaches the pointed services on this machine, the rest as ever.
    void reroute() {
        auto ports = this->ports;
        auto authority = this->authority;
        PublicNet::setNet(PublicNet::make([ports, authority](platform::Http::Configuration& settings) {
            settings.extraAuthorities = authority;
            settings.loopbackPorts = ports;
        }));
    }
};

std::shared_ptr<SkillEngine> KeyboardHost::makeWorld() {
    world_ = std::make_shared<World>();
    World& world = *world_;
    world.self = world_;
    world.connect();
    world.engine = std::make_shared<Switched>(nullptr);
    world.equip();
    return world.engine;
}

std::shared_ptr<ActionDesk> KeyboardHost::worldDesk() const {
    return std::make_shared<ActionDesk>(world_->tools.actions, ActionLedger::shared());
}

std::function<void(const RunRecord&)> KeyboardHost::worldHistory() const {
    auto record = HistoryLog<RunRecord>::recorder(KeyboardSettings::shared(), HistoryLog<RunRecord>::shared(),
                                                  [] { return true; });
    if (!record) return [](const RunRecord&) {};
    return record;
}

std::function<std::shared_ptr<const Connections>()> KeyboardHost::worldHub() const {
    return [weak = std::weak_ptr<World>(world_)]() -> std::shared_ptr<const Connections> {
        const auto world = weak.lock();
        if (!world) return nullptr;
        std::lock_guard lock(world->hubLock);
        return world->hub;
    };
}

std::shared_ptr<FakeEngine> KeyboardHost::canned() {
    if (!world_) return std::dynamic_pointer_cast<FakeEngine>(engine_);
    auto current = std::dynamic_pointer_cast<FakeEngine>(world_->engine->current());
    if (current) return current;
    auto fake = std::make_shared<FakeEngine>(EngineAvailability::available(), std::vector<std::string>{},
                                             platform::Clock::Duration::zero(), [](const RunRequest&) { return std::string(); },
                                             clock_);
    world_->engine->use(fake);
    return fake;
}

bool KeyboardHost::playWorld(const std::string& op, const json& line) {
    static const std::set<std::string> ops{"model",   "now",     "calendar", "reminders", "contacts",
                                           "location", "places", "service",  "account",   "confirm",
                                           "undo",     "choose"};
    if (!ops.contains(op)) return false;
    if (!world_) throw BadLine("\"" + op + "\" needs the scripted world (keyboard-preview --script)");
    World& world = *world_;

    if (op == "model") {
        // Everything is checked before anything changes.
        std::optional<std::string> reply = maybeText(line, "reply");
        std::optional<std::vector<std::string>> replies;
        if (line.contains("replies")) {
            if (reply) throw BadLine("give \"reply\" or \"replies\", not both");
            replies.emplace();
            for (const auto& one : array(line, "replies")) {
                if (!one.is_string()) throw BadLine("\"replies\" holds strings");
                replies->push_back(one.get<std::string>());
            }
            if (replies->empty()) throw BadLine("\"replies\" must not be empty");
        }
        std::optional<std::string> error;
        if (line.contains("error")) {
            error = line["error"].is_null() ? std::string() : text(line, "error");
            if (!error->empty() && !platform::modelErrorNamed(*error)) throw BadLine("\"error\" names no model error");
        }
        std::optional<double> pace;
        if (line.contains("pace")) {
            pace = number(line, "pace");
            if (*pace < 0 || *pace > 60000) throw BadLine("\"pace\" must be milliseconds from 0 to 60000");
        }
        if (reply) world.model->setReply(*reply);
        if (replies) world.model->setReplies(std::move(*replies));
        if (error) world.model->setError(std::string_view(*error));
        if (pace) {
            world.model->setPace(std::chrono::duration_cast<platform::Clock::Duration>(
                std::chrono::duration<double, std::milli>(*pace)));
        }
        return true;
    }

    if (op == "now") {
        const std::string zone = text(line, "zone");
        if (!platform::isKnownTimeZone(zone)) throw BadLine("no time zone \"" + zone + "\"");
        // The locale the panels show times and dates in: the user's, which
        // on a phone set to a 24-hour region writes 3 pm as 15:00.
        const auto locale = maybeText(line, "locale");
        if (locale && !isKnownLocale(*locale)) throw BadLine("no locale \"" + *locale + "\"");
        platform::Calendar calendar = world.calendar;
        calendar.timeZone = zone;
        const platform::Date start = local(text(line, "at"), calendar);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        if (locale) Words::setLocale(*locale);
        world.calendar = platform::Calendar::current();
        const platform::Clock::Instant from = clock_->now();
        std::weak_ptr<platform::ManualClock> weakClock = clock_;
        platform::Date::setNowProvider([start, from, weakClock] {
            auto clock = weakClock.lock();
            if (!clock) return start;
            return start.adding(std::chrono::duration<double>(clock->now() - from).count());
        });
        return true;
    }

    if (op == "calendar") {
        const bool granted = access(line);
        std::vector<EK::Event> events;
        std::vector<EK::CalendarEvent> saved;
        if (line.contains("events")) {
            for (const auto& one : array(line, "events")) {
                if (!one.is_object()) throw BadLine("\"events\" holds objects");
                EK::Event event;
                event.title = text(one, "title");
                event.start = local(text(one, "start"), world.calendar);
                event.end = local(text(one, "end"), world.calendar);
                event.location = maybeText(one, "location");
                events.push_back(event);
                EK::CalendarEvent kept;
                kept.calendar = "calendar";
                kept.title = *event.title;
                kept.start = event.start;
                kept.end = event.end;
                kept.timeZone = world.calendar.timeZone;
                saved.push_back(std::move(kept));
            }
        }
        world.grant(EK::EntityType::event, granted);
        world.store->setEvents(std::move(events));
        // The calendar is the script's: what an earlier host wrote goes, in
        // one change of the shared file however many events there are.
        world.store->replaceEvents(saved);
        return true;
    }

    if (op == "reminders") {
        const bool granted = access(line);
        std::vector<EK::Reminder> items;
        if (line.contains("items")) {
            for (const auto& one : array(line, "items")) {
                if (!one.is_object()) throw BadLine("\"items\" holds objects");
                EK::Reminder item;
                item.title = text(one, "title");
                if (const auto due = maybeText(one, "due")) {
                    const auto c = platform::CalendarMath(world.calendar).components(local(*due, world.calendar));
                    item.due = platform::DateComponents{c.year, c.month, c.day, c.hour, c.minute, std::nullopt,
                                                        world.calendar.timeZone, std::nullopt};
                }
                item.listTitle = "Reminders";
                items.push_back(std::move(item));
            }
        }
        world.grant(EK::EntityType::reminder, granted);
        world.store->setReminders(std::move(items));
        return true;
    }

    if (op == "contacts") {
        const bool granted = access(line);
        std::vector<platform::Contacts::Contact> people;
        if (line.contains("people")) {
            int made = 0;
            for (const auto& one : array(line, "people")) {
                if (!one.is_object()) throw BadLine("\"people\" holds objects");
                platform::Contacts::Contact person;
                person.identifier = "contact-" + std::to_string(++made);
                person.givenName = text(one, "given");
                person.familyName = maybeText(one, "family").value_or("");
                if (const auto email = maybeText(one, "email")) person.emailAddresses.push_back({"_$!<Work>!$_", *email});
                if (const auto phone = maybeText(one, "phone")) person.phoneNumbers.push_back({"_$!<Mobile>!$_", *phone});
                people.push_back(std::move(person));
            }
        }
        world.contacts->setStatus(granted ? platform::Contacts::AuthorizationStatus::authorized
                                          : platform::Contacts::AuthorizationStatus::denied);
        world.contacts->setRequestAnswer(granted);
        world.contacts->setContacts(std::move(people));
        return true;
    }

    if (op == "location") {
        const bool granted = access(line);
        world.location->setStatus(granted ? platform::CoreLocation::AuthorizationStatus::authorizedAlways
                                          : platform::CoreLocation::AuthorizationStatus::denied);
        if (line.contains("latitude") || line.contains("longitude")) {
            const double latitude = number(line, "latitude"), longitude = number(line, "longitude");
            if (std::abs(latitude) > 90 || std::abs(longitude) > 180) throw BadLine("no such place on earth");
            const platform::CoreLocation::Location fix{latitude, longitude, 20, platform::Date::now()};
            world.location->setAnswer(fix);
            world.location->setCached(fix);
            platform::CoreLocation::Placemark mark;
            mark.locality = maybeText(line, "city");
            mark.isoCountryCode = maybeText(line, "country");
            world.location->setPlacemarks({mark});
        }
        return true;
    }

    if (op == "places") {
        // Places on the map, which its search finds by the words of their
        // names, and how long the drive takes.
        for (const auto& one : array(line, "items")) {
            if (!one.is_object()) throw BadLine("\"items\" holds objects");
            platform::MapKit::MapItem item;
            item.name = text(one, "name");
            item.latitude = number(one, "latitude");
            item.longitude = number(one, "longitude");
            item.fullAddress = maybeText(one, "address");
            item.regionCode = maybeText(one, "country");
            world.maps->geocoded(*item.name, {item});
            world.maps->hold(std::move(item));
        }
        if (line.contains("drive")) {
            const double minutes = number(line, "drive");
            if (minutes < 0 || minutes > 100000) throw BadLine("\"drive\" is minutes from 0");
            world.maps->eta(platform::MapKit::TransportType::automobile,
                            platform::MapKit::Eta{minutes * 60, minutes * 1000, platform::Date::now().adding(minutes * 60)});
        }
        return true;
    }

    if (op == "service") {
        const std::string name = text(line, "name");
        const auto hosts = hostsOf(name);
        if (hosts.empty()) throw BadLine("no service \"" + name + "\" can be pointed here");
        const std::string base = text(line, "base");
        const auto parts = platform::parseUrl(base);
        if (!parts || parts->scheme != "https" || parts->host != "127.0.0.1" || !parts->port) {
            throw BadLine("\"base\" is https://127.0.0.1:PORT: services are reached on this machine only");
        }
        if (const auto authority = maybeText(line, "authority")) world.authority = *authority;
        for (const auto& host : hosts) world.ports[host] = *parts->port;
        if (!appsOf(name).empty()) {
            if (name != "gmail") world.pointed.insert(name);
            world.connect();
            world.equip();
        } else {
            world.reroute();
        }
        return true;
    }

    if (op == "account") {
        // An account signed in with every scope its apps read and write
        // with (Gmail: mail and drafts), its token valid for the hour.
        const std::string service = text(line, "service");
        const auto apps = appsOf(service);
        if (apps.empty())
            throw BadLine("\"service\" is gmail, outlook, slack, github, todoist, calendly, notion, linear or jira: "
                          "the connected apps a script can sign in to");
        if (service != "gmail" && !world.pointed.contains(service))
            throw BadLine("point the service here first: a \"service\" line naming " + service);
        const std::string email = text(line, "email");
        const std::string token = text(line, "token");
        // A GitHub account's login is GitHub's to say (below); the others
        // are known by an address.
        if (email.empty() || (service != "github" && email.find('@') == std::string::npos))
            throw BadLine("\"email\" is an address (a login for github)");
        if (token.empty()) throw BadLine("\"token\" must not be empty");
        double minutes = 60;
        if (line.contains("minutes")) {
            minutes = number(line, "minutes");
            if (minutes < 0 || minutes > 100000) throw BadLine("\"minutes\" is how long the token lasts, from 0");
        }
        std::shared_ptr<Connections> hub;
        {
            std::lock_guard lock(world.hubLock);
            hub = world.hub;
        }
        AccountRecord record;
        for (const auto& app : apps) {
            const auto row = AppService::of(app);
            record.provider = row->provider;
            record.scopes.insert(row->needs.begin(), row->needs.end());
            record.scopes.insert(row->asks.begin(), row->asks.end());
            if (row->writes) record.scopes.insert(row->writes->begin(), row->writes->end());
        }
        record.subject = email;
        record.email = email;
        // GitHub lists the issues an account made by its login, which never
        // holds "@": its user is asked for as well, whatever the line says.
        if (service == "github" || service == "notion" || service == "linear" || service == "jira") {
            // Who signed in, as a sign-in asks the service with the new token:
            // the MCP servers' accounts are their users in a workspace or site.
            try {
                const auto who = hub->identify(record.provider, Secret(token), Patience::app(), {});
                record.subject = who.subject;
                if (!who.email.empty()) record.email = who.email;
                record.place = who.place;
            } catch (const SignInError& error) {
                throw BadLine("the service did not say who signed in: " + std::string(rawValue(error.value)));
            } catch (const std::exception& error) {
                throw BadLine(std::string("the service did not say who signed in: ") + error.what());
            }
        }
        record.refresh = Secret("refresh-" + token);
        record.access = Secret(token);
        record.accessFrom = platform::Date::now();
        record.accessUntil = platform::Date::now().adding(minutes * 60);
        const TokenKeeper& keeper = *hub->keepers().at(record.provider);
        if (const OAuthProvider& provider = keeper.provider(); provider.registration) {
            // A service the program registers its own client with: a real
            // sign-in keeps that client and copies it into the account, and
            // renewals and revocations name it. An earlier host's stays.
            const OwnClients clients{world.keychain};
            try {
                auto client = clients.kept(provider.id);
                if (!client) {
                    client = OwnClient{"velmoran-preview-" + provider.id, provider.redirect, provider.authorize,
                                       provider.token, provider.revoke, std::nullopt};
                    clients.keep(provider.id, *client);
                }
                record.client = client;
            } catch (const VaultError&) {
                throw BadLine("the keychain did not take the registered client");
            }
        }
        const AccountBook& book = keeper.book();
        const auto key = book.key(record.subject);
        book.store->remove(key);
        if (!book.store->add(key, record.encoded(), Randomness::version()))
            throw BadLine("the keychain did not take the account");
        // As after a sign-in: the tools of a service's MCP server fitted to
        // the account, or the server named lacking one an app needs.
        try {
            hub->prepare(record.account());
        } catch (const SignInError& error) {
            throw BadLine("the " + service + " server lists no tool \"" + error.tool + "\", which its app needs");
        }
        return true;
    }

    if (op == "confirm") {
        // A second press, after the first took, lands on the panel of what
        // is being done: it does nothing, as a finger's would.
        const auto phase = run_->phase().kind();
        if (phase == RunController::Phase::Case::doing || phase == RunController::Phase::Case::done) return true;
        if (!tap("proposal-confirm")) throw BadLine("no proposal is open to confirm");
        // The store is written off the main queue: what is done shows once it is.
        settle([this] { return !run_->phase().is(RunController::Phase::Case::doing); });
        return true;
    }
    if (op == "undo") {
        if (!tap("done-undo")) throw BadLine("nothing done can be taken back now");
        // Taken back off the main queue: the panel closes, or says why not.
        settle([this] { return !run_->phase().is(RunController::Phase::Case::done) || run_->trouble(); });
        return true;
    }
    if (op == "choose") {
        const double index = number(line, "index");
        const auto* choosing = run_->phase().choosing();
        if (!choosing) throw BadLine("no choice list is open");
        if (index < 0 || index != std::floor(index) || index >= static_cast<double>(choosing->items.size()))
            throw BadLine("\"index\" is not one of the choices");
        const std::string id = "choose-" + choosing->items[static_cast<std::size_t>(index)].id;
        if (!tap(id)) throw BadLine("the choice \"" + id + "\" cannot be tapped");
        return true;
    }
    return false;
}

namespace {

// The texts of the element and those inside it, joined by spaces.
void texts(const platform::ui::Node& node, std::string& out) {
    if (node.a11y->hidden) return;
    if (node.text && !node.text->text.empty()) out += (out.empty() ? "" : " ") + node.text->text;
    for (const auto& child : node.children) texts(child, out);
}

// What the first element with the identifier says: its value, else its
// label, else the texts in it.
std::optional<std::string> shown(const platform::ui::Node& node, std::string_view identifier) {
    if (node.a11y->identifier == identifier) {
        if (node.a11y->value && !node.a11y->value->empty()) return *node.a11y->value;
        if (node.a11y->label && !node.a11y->label->empty()) return *node.a11y->label;
        std::string out;
        texts(node, out);
        if (!out.empty()) return out;
    }
    for (const auto& child : node.children) {
        if (auto found = shown(child, identifier)) return found;
    }
    return std::nullopt;
}

}  // namespace

void KeyboardHost::report(json& said) const {
    const auto current = run_->versions()->current();
    const bool result = run_->phase().is(RunController::Phase::Case::result);
    said["result"] = result && current ? json(current->text) : json(nullptr);
    said["proposal"] = nullptr;
    if (!world_) return;
    json asked = json::array();
    for (const auto& prompt : world_->model->asked()) asked.push_back(prompt.prompt);
    said["asked"] = std::move(asked);
    if (run_->phase().is(RunController::Phase::Case::proposed)) {
        const auto& tree = screen_->tree();
        json proposal = json::object();
        const auto title = shown(tree, "proposal-title");
        // A reminder shows when it is due, an event its span.
        auto time = shown(tree, "proposal-due");
        if (!time) time = shown(tree, "proposal-when");
        proposal["title"] = title ? json(*title) : json(nullptr);
        proposal["time"] = time ? json(*time) : json(nullptr);
        said["proposal"] = std::move(proposal);
    }
    // The line the panel ends on: what was done or taken back, what went
    // wrong, or what access the run needs.
    said["panel"] = nullptr;
    // A done panel with neither a sentence nor a trouble holds what was done.
    for (const char* id :
         {"done-sentence", "done-trouble", "proposal-trouble", "run-error", "access-card", "done-what"}) {
        if (auto line = shown(screen_->tree(), id)) {
            said["panel"] = *line;
            break;
        }
    }
    // What the bar says for a moment, such as that something was taken back.
    const auto notice = shown(screen_->tree(), "keyboard-notice");
    said["notice"] = notice ? json(*notice) : json(nullptr);
    json store = json::object();
    store["events"] = json::array();
    for (const auto& event : world_->store->savedEvents())
        store["events"].push_back({{"title", event.title}, {"start", written(event.start, world_->calendar)}});
    store["reminders"] = json::array();
    for (const auto& reminder : world_->store->savedReminders()) {
        store["reminders"].push_back(
            {{"title", reminder.title},
             {"due", reminder.dueDateComponents ? json(written(*reminder.dueDateComponents)) : json(nullptr)}});
    }
    // Drafts live in the mail services; what this home saved there, and
    // has not lost since, is what its ledger holds as done.
    store["drafts"] = json::array();
    if (const auto ledger = ActionLedger::shared()) {
        for (const auto& entry : ledger->entries(platform::Date::now())) {
            if (entry.state != ActionLedger::Entry::State::done || !entry.receipt) continue;
            if (!entry.receipt->kind.ends_with(".draft")) continue;
            store["drafts"].push_back({{"app", entry.receipt->app}, {"title", entry.receipt->title}});
        }
    }
    said["store"] = std::move(store);
}

}  // namespace velmoran
