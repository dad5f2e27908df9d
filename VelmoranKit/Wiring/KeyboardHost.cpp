#include "VelmoranKit/Wiring/KeyboardHost.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "Platform/Simulation/TouchFeed.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Engine/FakeEngine.hpp"
#include "VelmoranKit/Find/OpenHandoff.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Records/ClipboardStore.hpp"
#include "VelmoranKit/Records/HistoryLog.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Point;

namespace {

using Clock = platform::Clock;

Clock::Duration seconds(double s) {
    return std::chrono::ceil<Clock::Duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

// How long a finger rests on a key, and the pause before the next one: long
// enough that two taps of shift never make a double tap.
constexpr double keyDown = 0.06;
constexpr double keyGap = 0.4;
constexpr double step = 0.01;

// Whether the element and every view around it would take a finger.
bool reachable(const ui::Node& node, std::string_view identifier, bool& found) {
    if (node.a11y->hidden || !node.hitTesting || node.disabledFlag || node.opacityValue <= 0) {
        return false;
    }
    if (node.a11y->identifier == identifier) {
        found = true;
        return true;
    }
    for (const auto& child : node.children) {
        if (reachable(child, identifier, found)) return true;
        if (found) return false;
    }
    return false;
}

// ---- scripts ------------------------------------------------------------------------------

// A line of the script that cannot be played.
using BadLine = KeyboardHost::Problem;

const nlohmann::json& need(const nlohmann::json& line, const char* key, nlohmann::json::value_t type) {
    auto found = line.find(key);
    if (found == line.end()) throw BadLine(std::string("missing \"") + key + "\"");
    const bool number = type == nlohmann::json::value_t::number_float;
    if (number ? !found->is_number() : found->type() != type) throw BadLine(std::string("\"") + key + "\" has the wrong type");
    return *found;
}

std::string text(const nlohmann::json& line, const char* key) {
    return need(line, key, nlohmann::json::value_t::string).get<std::string>();
}

std::optional<std::string> maybeText(const nlohmann::json& line, const char* key) {
    if (!line.contains(key)) return std::nullopt;
    return text(line, key);
}

// Seconds of a wait or a hold: more than none, less than an hour.
double seconds(const nlohmann::json& line) {
    const double s = need(line, "seconds", nlohmann::json::value_t::number_float).get<double>();
    if (!std::isfinite(s) || s <= 0 || s > 3600) throw BadLine("\"seconds\" must be more than 0 and at most 3600");
    return s;
}

KeyboardModel::Capitals capitals(const std::string& name) {
    using C = KeyboardModel::Capitals;
    if (name == "none") return C::none;
    if (name == "words") return C::words;
    if (name == "sentences") return C::sentences;
    if (name == "all") return C::all;
    throw BadLine("\"capitals\" is none, words, sentences or all");
}

}  // namespace

void KeyboardHost::play(std::string_view raw) {
    nlohmann::json line;
    try {
        line = nlohmann::json::parse(raw);
    } catch (const nlohmann::json::exception&) {
        throw BadLine("not a JSON line");
    }
    if (!line.is_object()) throw BadLine("not a JSON object");
    KeyboardHost& host = *this;
    const std::string op = text(line, "op");
    if (playGesture(op, line)) return;
    if (op == "field") {
        bool remote = false;
        if (line.contains("remote")) remote = need(line, "remote", nlohmann::json::value_t::boolean).get<bool>();
        const auto caps = maybeText(line, "capitals");
        host.setField(text(line, "before"), maybeText(line, "after").value_or(""), remote,
                      caps ? capitals(*caps) : KeyboardModel::Capitals::sentences);
    } else if (op == "engine") {
        const std::string reply = text(line, "reply");
        std::vector<std::string> steps;
        if (line.contains("steps")) {
            for (const auto& step : need(line, "steps", nlohmann::json::value_t::array)) {
                if (!step.is_string()) throw BadLine("\"steps\" holds titles");
                steps.push_back(step.get<std::string>());
            }
        }
        auto engine = canned();
        if (!engine) throw BadLine("the engine is not a scripted one");
        engine->steps = std::move(steps);
        engine->reply = [reply](const RunRequest&) { return reply; };
    } else if (op == "type") {
        host.type(text(line, "text"));
    } else if (op == "hold") {
        const std::string name = text(line, "key");
        const double s = seconds(line);
        const auto key = host.key(name);
        if (!key) throw BadLine("the keys have no \"" + name + "\"");
        host.hold(*key, s);
    } else if (op == "tap") {
        const std::string id = text(line, "id");
        if (!host.tap(id)) throw BadLine("nothing to tap at \"" + id + "\" (absent, disabled or hidden)");
    } else if (op == "wait") {
        host.wait(seconds(line));
    } else if (op == "theme") {
        const std::string id = text(line, "id");
        bool known = false;
        for (const auto& theme : KeyboardTheme::builtIn()) known = known || theme.id == id;
        if (!known) throw BadLine("no theme \"" + id + "\"");
        model_->changeSettings([&](KeyboardModel::Settings& s) { s.theme = KeyboardTheme::named(id, std::nullopt); });
        host.settle();
    } else if (!playTyping(op, line) && !playWorld(op, line)) {
        throw BadLine("unknown op \"" + op + "\"");
    }
}

KeyboardHost::KeyboardHost() : KeyboardHost(Options{}) {}

KeyboardHost::KeyboardHost(Options options) { build(std::move(options)); }

void KeyboardHost::build(Options options) {
    auto& queue = platform::MainQueue::shared();
    queue.setClock(clock_);
    // The wall clock moves with the manual one from the present.
    const platform::Date start = platform::Date::now();
    const Clock::Instant from = clock_->now();
    std::weak_ptr<platform::ManualClock> weakClock = clock_;
    platform::Date::setNowProvider([start, from, weakClock] {
        auto clock = weakClock.lock();
        if (!clock) return start;
        return start.adding(std::chrono::duration<double>(clock->now() - from).count());
    });

    width_ = options.width;
    plate_ = options.plate;
    field_ = std::make_shared<ScriptedField>();
    model_ = KeyboardModel::make(field_);
    model_->changeSettings([](KeyboardModel::Settings& s) { s.haptics = false; });
    std::vector<Skill> skills;
    for (const Skill& skill : BuiltInSkills::all()) skills.push_back(skill);
    model_->load(skills);
    model_->meet(FieldAsks(KeyboardModel::Capitals::sentences, true, false, CrossoverField::text, false,
                           FieldKeys::text()));
    followSettings(std::move(options.lexicon));

    engine_ = options.engine;
    if (!engine_ && options.world) engine_ = makeWorld();
    if (!engine_) {
        engine_ = std::make_shared<FakeEngine>(EngineAvailability::available(), std::vector<std::string>{},
                                               Clock::Duration::zero(),
                                               [](const RunRequest&) { return std::string(); }, clock_);
    }
    auto desk = world_ ? worldDesk()
                       : std::make_shared<ActionDesk>(
                             std::vector<std::shared_ptr<ActionPerformer>>{
                                 std::make_shared<EventAction>(std::vector<std::shared_ptr<EventHome>>{})},
                             ActionLedger::shared());
    run_ = RunController::make(engine_, field_, std::move(desk));
    run_->setSkills(skills);
    run_->setReports({[](const std::string&) {}, [](const std::string&, Analytics::Properties) {}});
    run_->setHistory(world_ ? worldHistory() : [](const RunRecord&) {});
    // A keyboard opens no link itself: it leaves the request where its app
    // takes it by id, and opens the app's page that names it.
    run_->setOpener([this](const OpenRequest& request) {
        const auto handoff = OpenHandoff::shared();
        if (handoff && handoff->keep(request, platform::Date::now())) opened_.push_back(OpenHandoff::page(request));
    });
    if (world_) {
        // A run paused for access goes on once the world's hub has the app connected.
        run_->setAllowed([hub = worldHub()](const std::string& app) {
            const auto now = hub();
            return now ? AppCatalog::isAllowed(app, *now) : AppCatalog::isAllowed(app);
        });
    }
    run_->serve(*model_);

    if (options.voice) {
        channel_ = std::make_unique<VoiceChannel>(VoiceChannel::shared());
        voice_ = std::make_shared<VoiceTyping>(
            *channel_, field_, [] { return true; }, [] { return VoiceLanguage::english(); },
            [this] { opened_.push_back("voice"); });
        voice_->journal = [](const std::string&, const std::map<std::string, double>&,
                             const std::map<std::string, std::string>&, bool) {};
        voice_->capture = [](const std::string&, const Analytics::Properties&) {};
        voice_->setEnabled(true);
        // The host has no secure fields, so every dictation may be kept.
        voice_->follow(KeyboardSettings::shared(), run_, HistoryLog<VoiceRecord>::shared(), [] { return true; });
    }

    KeyboardContainer::Clipboard history = options.clipboard;
    if (!history) {
        auto store = ClipboardStore::shared();
        history = [store] {
            return store ? store->load(platform::Date::now(), ClipRetention::month) : std::vector<ClipItem>{};
        };
    }
    ClipboardPictures pictures;
    if (options.pictures) {
        pictures = *options.pictures;
    } else {
        pictures = ClipboardPictures::none();
        pictures.thumbnail = ClipboardPictures::thumbnails(ClipboardStore::shared());
    }
    KeyboardContainer::Snippets snippets = options.snippets;
    KeyboardContainer container(
        model_, run_,
        [this, history] {
            ++clipboardReads_;
            return history();
        },
        std::move(pictures), options.suggestLanguage, options.predict,
        [this](const std::string& page) { opened_.push_back(page); },
        [this](KeyboardEvent event) { events_.push_back(event); }, options.startOnClipboard, voice_,
        [this, snippets] {
            ++snippetReads_;
            return snippets ? snippets() : std::vector<Snippet>{};
        },
        options.startShelf);
    // The panels tell the troubles of the world's own hub, which its runs read through.
    if (world_) container.hub = worldHub();

    ui::Env env = options.env.with(keyboardPlate, options.plate);
    const auto presses = container.presses();
    screen_ = ui::Host::of(std::move(container), size(), env);
    screen_->observe(model_->observers(), KeyboardContainer::modelReaders());
    screen_->observe(presses->observers(), KeyboardContainer::pressReaders());
    screen_->observe(model_->rail().observers());
    screen_->observe(run_->observers());
    screen_->observe(run_->versions()->observers());
    if (voice_) screen_->observe(voice_->observers());
    screen_->update();
    // The fit follows the laid-out width: lay out again at the height it gives.
    screen_->setSize(size());
    screen_->update();
    // The wrong-layout reader learns the keys' places once they are laid out.
    if (model_->keysWidth() > 0) model_->prepareLanguages(model_->keysWidth());
    settle();
}

KeyboardHost::~KeyboardHost() {
    settingsFollowed_.clear();
    if (voice_) voice_->cancel();
    screen_.reset();
    if (run_) run_->close();
    // Whatever still waits on the clock (a notice's timer, an undo window)
    // runs out now, so that no task is left holding what it waits for.
    auto& queue = platform::MainQueue::shared();
    for (int round = 0; round < 3; ++round) {
        queue.drain();
        clock_->advance(std::chrono::hours(1));
    }
    queue.drain();
    voice_.reset();
    run_.reset();
    model_.reset();
    engine_.reset();
    world_.reset();
    queue.drain();
    queue.setClock(nullptr);
    platform::Date::setNowProvider({});
}

platform::Size KeyboardHost::size() const {
    const KeyboardFit fit = model_->fit();
    const bool globe = plate_ && !model_->needsGlobe();
    return {width_, (plate_ ? fit.above : 0) + fit.height() + (globe ? 52.0 : 0.0)};
}

std::string_view KeyboardHost::name(KeyboardEvent event) {
    switch (event) {
        case KeyboardEvent::railOpened: return "railOpened";
        case KeyboardEvent::result: return "result";
        case KeyboardEvent::inserted: return "inserted";
        case KeyboardEvent::failed: return "failed";
    }
    return "";
}

// ---- the field ------------------------------------------------------------------------------

void KeyboardHost::setField(std::string_view before, std::string_view after, bool remote,
                            KeyboardModel::Capitals capitals) {
    platform::HostTextField::Habits habits;
    habits.remote = remote;
    field_ = std::make_shared<ScriptedField>(std::move(habits));
    field_->field().set(before, {}, after);
    model_->setTarget(field_);
    run_->setTarget(field_);
    if (voice_) voice_->target = field_;
    model_->meet(FieldAsks(capitals, true, false, CrossoverField::text, false, FieldKeys::text()));
    model_->textChangedOutside();
    settle();
}

// ---- keys -----------------------------------------------------------------------------------

std::optional<Point> KeyboardHost::centre(const Key& key) const {
    for (const auto& f : model_->frames(model_->keysWidth())) {
        if (f.key == key && !f.second) return Point{f.rect.midX(), f.rect.midY()};
    }
    return std::nullopt;
}

std::optional<Key> KeyboardHost::key(std::string_view name) const {
    if (name == "space") return Key::space();
    if (name == "delete") return Key::deleteKey();
    if (name == "shift") return Key::shift();
    if (name == "return") return Key::returnKey();
    if (name == "globe") return Key::globe();
    if (name == "language") return Key::language();
    for (const auto& f : model_->frames(model_->keysWidth())) {
        if (f.key.is(Key::Kind::charKey) && (f.key.text() == name || model_->typed(f.key.text()) == name))
            return f.key;
    }
    return std::nullopt;
}

// The key of the current page that types the character as the keys stand.
std::optional<Key> KeyboardHost::typing(const std::string& character) const {
    if (character == " ") return Key::space();
    if (character == "\n") return Key::returnKey();
    for (const auto& f : model_->frames(model_->keysWidth())) {
        if (f.key.is(Key::Kind::charKey) && model_->typed(f.key.text()) == character) return f.key;
    }
    return std::nullopt;
}

// The page whose keys have the character, shifted or not.
std::optional<KeyPage> KeyboardHost::pageOf(const std::string& character) const {
    for (KeyPage page : {KeyPage::letters, KeyPage::numbers, KeyPage::symbols}) {
        const LayoutPage& keys = model_->layout()->page(page);
        for (const auto& row : keys.rows) {
            for (const Key& key : row.keys) {
                if (!key.is(Key::Kind::charKey)) continue;
                // A key with a cap types what its cap shows: the Korean keys
                // are named by Latin letters they never type.
                if (const KeyCap* cap = keys.cap(key.text())) {
                    if (cap->plain == character || (page == KeyPage::letters && cap->shifted == character))
                        return page;
                } else if (key.text() == character) {
                    return page;
                }
            }
        }
    }
    return std::nullopt;
}

void KeyboardHost::press(const Key& key, double hold, double after) {
    screen_->update();
    const auto at = centre(key);
    if (!at) throw Problem("the keys show no " + key.id());
    press(*at, hold, after);
}

void KeyboardHost::press(platform::Point point, double hold, double after) {
    const std::optional<platform::Point> at = point;
    const std::uint64_t id = ++finger_;
    platform::TouchFeed feed(clock_);
    feed.began(id, *at, 0).ended(id, hold);
    const auto sink = [this, at](const platform::ScriptedTouch& touch, double) {
        const auto phase = touch.phase == platform::ScriptedTouch::Phase::began  ? ui::TouchPhase::active
                           : touch.phase == platform::ScriptedTouch::Phase::ended ? ui::TouchPhase::ended
                                                                                  : ui::TouchPhase::cancelled;
        if (!screen_->touch("keyboard-keys", {ui::SpatialTouch{static_cast<int>(touch.id), phase, *at}})) {
            throw Problem("the keys take no touches now");
        }
        screen_->update();
    };
    // What falls due on the way (the hold's wake-ups, a delete's repeats)
    // runs at its own time.
    feed.play(sink, pace(), after);
    screen_->update();
}

// The clock moves in small steps, and at each the screen is evaluated as a
// device draws its frames: what the container watches is seen as it happens.
platform::TouchFeed::NextWake KeyboardHost::pace() {
    return [this] {
        screen_->update();
        return platform::Uptime::now() + step;
    };
}

void KeyboardHost::typeOne(const std::string& character) {
    for (int tries = 0; tries < 4; ++tries) {
        if (auto key = typing(character)) return press(*key, keyDown, keyGap);
        const auto page = pageOf(character);
        if (!page) break;
        if (*page == model_->page()) {
            // On its page but not as the keys stand: shift.
            press(Key::shift(), keyDown, keyGap);
            continue;
        }
        // The page key that leads there, or any that leaves this page.
        std::optional<Key> way;
        for (const auto& f : model_->frames(model_->keysWidth())) {
            if (!f.key.is(Key::Kind::page) && !f.key.is(Key::Kind::morePage)) continue;
            if (f.key.target() == *page) {
                way = f.key;
                break;
            }
            if (!way) way = f.key;
        }
        if (!way) break;
        press(*way, keyDown, keyGap);
    }
    // A letter of the layout the text began on, typed where it stood though
    // the keyboard has turned to another language meanwhile (a word typed on
    // the wrong layout): the finger goes to the same place.
    // A capital is its key with shift, as it was typed there.
    if (typedOn_ && model_->page() == KeyPage::letters) {
        const std::string lower = platform::lowercased(character);
        for (const auto& f : KeyboardGeometry::frames(KeyPage::letters, model_->keysWidth(), *typedOn_,
                                                      model_->bottomRow(), model_->compact())) {
            if (!f.key.is(Key::Kind::charKey) || f.second) continue;
            if (f.key.text() != character && f.key.text() != lower) continue;
            if (f.key.text() != character && model_->shift() == KeyboardModel::Shift::off)
                press(Key::shift(), keyDown, keyGap);
            return press(platform::Point{f.rect.midX(), f.rect.midY()}, keyDown, keyGap);
        }
    }
    throw Problem("no key types \"" + character + "\"");
}

void KeyboardHost::type(std::string_view text) {
    typedOn_ = model_->layout();
    for (std::string_view character : platform::characters(text)) typeOne(std::string(character));
    settle();
}

void KeyboardHost::hold(const Key& key, double seconds) {
    press(key, seconds, keyGap);
    settle();
}

bool KeyboardHost::tap(std::string_view identifier) {
    bool found = false;
    if (!reachable(screen_->tree(), identifier, found) || !found) return false;
    if (!screen_->tap(identifier)) return false;
    settle();
    return true;
}

// ---- time -----------------------------------------------------------------------------------

void KeyboardHost::wait(double seconds) {
    platform::TouchFeed feed(clock_);
    feed.runTo(platform::Uptime::now() + seconds, pace());
    settle();
}

bool KeyboardHost::settle(const std::function<bool()>& done) {
    auto& queue = platform::MainQueue::shared();
    for (int i = 0; i < 1000; ++i) {
        screen_->update();
        if (queue.runUntil(done, std::chrono::milliseconds(5))) {
            screen_->update();
            return true;
        }
        clock_->advance(seconds(step));
    }
    screen_->update();
    return done();
}

void KeyboardHost::settle() {
    auto& queue = platform::MainQueue::shared();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Background work the screen may show (the bar's words, a dictionary) is
    // waited for as the user's next frame would show it. Tasks that stay at
    // work unchanged for a while (a connection kept open, what an earlier
    // keyboard left running) are not what this screen waits for.
    constexpr auto stuck = std::chrono::milliseconds(250);
    std::size_t lastWorking = working();
    auto workingSince = std::chrono::steady_clock::now();
    int quiet = 0;
    constexpr int quietRounds = 5;
    constexpr auto round = std::chrono::milliseconds(2);
    while (quiet < quietRounds && std::chrono::steady_clock::now() < deadline) {
        bool allQuiet = false;
        if (quiet == 0) {
            queue.runUntil([] { return false; }, round);
        } else {
            // Quiet so far: the rest of the quiet rounds are waited out in
            // one wait, which the first change ends, rather than woken from
            // one by one.
            allQuiet = !queue.runUntil(
                [&] { return screen_->stale() || loading() || working() != lastWorking; },
                round * (quietRounds - quiet));
        }
        bool busy = screen_->update() != 0 || loading();
        const auto now = std::chrono::steady_clock::now();
        if (const std::size_t w = working(); w != lastWorking) {
            lastWorking = w;
            workingSince = now;
        }
        busy = busy || (lastWorking > 0 && now - workingSince < stuck);
        // A run reads, waits and follows its engine on the clock.
        const auto& task = run_->task();
        if (run_->phase().is(RunController::Phase::Case::running) && task && !task->isFinished()) {
            clock_->advance(seconds(step));
            busy = true;
        }
        quiet = busy ? 0 : allQuiet ? quietRounds : quiet + 1;
    }
}

}  // namespace velmoran
