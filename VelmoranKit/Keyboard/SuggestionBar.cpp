/*
 * Builds the keyboard's suggestion bar. Each body pass picks one content in a fixed order of
 * precedence: coach, run undo, notice, language crossing, snippet, word suggestions, take-back,
 * paste offer, permission, then next words. It lays that content out in up to three slots with
 * dividers. Two main-thread tasks, keyed by the IDs from `wordTaskID` and `nextTaskID`, fetch the
 * words for the current word and for the next word. Both hand their work to one `Worker` kept in
 * view state and write their answers into the state that `slots` reads on the following pass.
 * Paste offers carry a task that drops the offer once its time runs out.
 */
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>
#include <source_location>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/Frames.hpp"
#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Stream.hpp"
#include "Platform/Runtime/SerialQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardLook.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using Predicted = SuggestionBar::Predicted;
using Following = SuggestionBar::Following;

namespace {

// ---- the model's word side ------------------------------------------------------

bool offersWords(const KeyboardModel& model) { return model.offersWords(); }

auto barAsk(KeyboardModel& model, const std::string& word, SuggestionBar::Predict system) {
    return model.barAsk(word, std::move(system));
}

// The learnt re-ranking of the computed words.
std::vector<std::string> ranked(KeyboardModel& model, std::vector<std::string> words, const std::string& word) {
    return model.barWords(words, word);
}

// Korean words come from the keyboard's own table on the main queue; the
// host's words are never asked.
std::vector<std::string> koreanWords(KeyboardModel& model, const std::string& word) {
    return model.barWords(word, [](const std::string&, const KeyboardLanguage&) { return std::vector<std::string>{}; });
}

auto nextAsk(const KeyboardModel& model) { return model.nextAsk(); }

std::string quoted(const LanguageInfo& info, const std::string& text) { return info.quoted(text); }

void takeCrossing(KeyboardModel& model, const Crossing&) { model.takeCrossing(); }

void undoCrossing(KeyboardModel& model) { model.undoCrossing(); }

// Wraps the text in typographic double quotes; used for the typed text in the crossing and snippet
// slots.
std::string curly(const std::string& text) { return "\u201C" + text + "\u201D"; }

// ---- small pieces -------------------------------------------------------------------

bool predictiveText(const ui::Env& env) {
    // An environment with no look counts as predictive text on.
    const auto& look = env[keyboardLook];
    return !look || look->predictiveText();
}

// A language the catalogue lacks has English's facts.
std::string nameOf(const KeyboardLanguage& language) { return language.info().name(); }

// A first character counts as upper only when uppercasing leaves it unchanged and lowercasing
// changes it. "É" is upper, while "1" and caseless scripts are not.
bool startsUpper(const std::string& word) {
    const std::string first(platform::prefixCharacters(word, 1));
    return !first.empty() && platform::uppercased(first) == first && platform::lowercased(first) != first;
}

// A slot's button; `spoken` names it to a screen reader in place of its text.
ui::Node slotButton(ui::Node label, bool lit, std::string id, std::function<void()> action,
                    std::optional<std::string> spoken = std::nullopt) {
    ui::ButtonStyle style = SlotStyle{lit};
    if (spoken) {
        // Styles as usual, then overwrites the accessibility label, so the visible text stays as
        // it is.
        style = [lit, spoken](ui::Node l, bool pressed, const ui::Env& env) {
            ui::Node styled = SlotStyle{lit}(std::move(l), pressed, env);
            styled.a11y->label = *spoken;
            return styled;
        };
    }
    return ui::view(ui::Button{std::move(label), std::move(style), std::move(action), std::move(id), nullptr});
}

ui::Node slotText(std::string text, ui::Truncation truncation = ui::Truncation::tail) {
    return ui::Text(std::move(text)).truncationMode(truncation);
}

ui::Node clear() { return ui::ColorView(ui::Color::clear()); }

platform::Clock::Duration seconds(double s) {
    // Converts fractional seconds to the clock's duration type; `duration_cast` truncates toward
    // zero.
    return std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(s));
}

template <class T>
void put(const ui::StateRef<T>& state, T value) {
    // Skips the write when the value is equal, so an answer identical to the stored one sets no
    // state.
    if (!(state.get() == value)) state.set(std::move(value));
}

// ---- the tasks ----------------------------------------------------------------------

// Not "Words": that is the namespace of the shown texts.
using WordList = std::vector<std::string>;

// What computes the bar's words: one thread kept for the bar's life, so a
// key press starts none; while it is still busy with an older word (a slow
// host), the next word gets a thread of its own and never waits behind it.
struct Worker {
    platform::SerialQueue queue;
    // The flag is held by `shared_ptr` so queued blocks can still clear it after the `Worker`
    // itself has gone.
    std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
    platform::TaskGroup extra;
};
using Group = std::shared_ptr<Worker>;

// Computes `work` for the bar. The bar's task waits for the answer on the
// stream; a restart stops that wait at once however long the host's sources
// take, a request dropped before its turn is never computed, and a late
// answer goes nowhere.
platform::Stream<WordList> compute(Worker& worker, std::function<WordList()> work) {
    // The old value true means the serial thread is taken, so this request runs in the extra
    // group. The flag stays true because it already was.
    if (worker.busy->exchange(true)) {
        return platform::Stream<WordList>::spawn(
            worker.extra, [work = std::move(work)](const platform::Continuation<WordList>& out) { out.yield(work()); });
    }
    auto [answers, out] = platform::makeStream<WordList>();
    // The block owns its copy of the stream end and of the flag, not the worker.
    worker.queue.async([out = out, work = std::move(work), busy = worker.busy] {
        if (!out.isCancelled()) {
            platform::feed(out, [&](const platform::Continuation<WordList>& answer) {
                WordList words = work();
                // Free before the answer goes out, so the next key finds it free.
                busy->store(false);
                answer.yield(std::move(words));
            });
        }
        busy->store(false);  // also after a failure or a dropped request
    });
    return std::move(answers);
}

void failed(std::exception_ptr error) {
    // `current()` here records this function's location, not the caller's.
    platform::reportFailure(platform::Failure{platform::Failure::Kind::threw, std::move(error),
                                              std::source_location::current()});
}

platform::MainTask wordTask(std::weak_ptr<KeyboardModel> weak, std::optional<std::string> word, Group group,
                            SuggestionBar::Predict predict, ui::StateRef<Predicted> predicted) {
    // No word to ask about: the predictions are cleared at once.
    if (!word) {
        put(predicted, Predicted{});
        co_return;
    }
    // The next key's restart cancels here, before anything is computed.
    co_await platform::MainTask::sleep(platform::Clock::Duration::zero());
    // The model may be gone once the yield returns; then nothing is written.
    auto model = weak.lock();
    if (!model) co_return;
    WordList words;
    // The Korean path is computed synchronously on the main queue and is never ranked.
    if (model->wordLanguage().code == "ko") {
        words = koreanWords(*model, *word);
    } else {
        auto ask = barAsk(*model, *word, std::move(predict));
        // The strong reference is released before waiting, so a slow source does not keep the
        // model alive.
        model.reset();
        auto answers = compute(*group, [ask = std::move(ask)] { return ask.run(); });
        // Named: g++ 12 destroys temporaries of a co_await expression twice.
        auto waiting = platform::MainTask::next(answers);
        try {
            std::optional<WordList> got = co_await waiting;
            // A stream that ends with no answer leaves the words empty.
            if (got) words = std::move(*got);
        } catch (...) {
            // A source that failed leaves no words of an older word standing.
            failed(std::current_exception());
        }
        // Locked again after the wait; if the model went away meanwhile, the answer is dropped.
        model = weak.lock();
        if (!model) co_return;
        words = ranked(*model, std::move(words), *word);
    }
    // The pending correction is read now, after the wait, from the model's current state.
    put(predicted, Predicted{*word, std::move(words), model->pendingCorrection(*word)});
}

platform::MainTask nextTask(std::weak_ptr<KeyboardModel> weak, bool enabled, Group group,
                            ui::StateRef<Following> following) {
    auto model = weak.lock();
    // Default-constructed ask, which tests false; it is set only when every condition below holds.
    decltype(nextAsk(*model)) ask;
    // Next words are asked only while no word is being typed and there is a `barAfter` text.
    if (model && enabled && !model->barWord() && model->barAfter()) ask = nextAsk(*model);
    if (!ask) {
        put(following, Following{});
        co_return;
    }
    // The `after` text is read before releasing the model; `slots` shows the answer only while it
    // still equals `barAfter`.
    const std::string after = *model->barAfter();
    model.reset();
    auto answers = compute(*group, [ask = std::move(*ask)] { return ask.run(); });
    auto waiting = platform::MainTask::next(answers);
    WordList words;
    try {
        std::optional<WordList> got = co_await waiting;
        if (got) words = std::move(*got);
    } catch (...) {
        failed(std::current_exception());
    }
    // Always written, even with empty words after a failure, so older next words do not stay
    // stored.
    put(following, Following{after, std::move(words)});
}

platform::MainTask pasteExpiry(std::weak_ptr<KeyboardModel> weak, double wait) {
    // A restart of the task, when its offer ID changes, cancels this sleep, so only the current
    // offer's expiry drops the paste.
    co_await platform::MainTask::sleep(seconds(wait));
    if (auto model = weak.lock()) model->dropPaste();
}

// The "=" prefix keeps a word spelled "none" distinct from having no word.
std::string taskID(const std::optional<std::string>& id) { return id ? "=" + *id : "none"; }

std::string offerID(const PasteOffer& offer) {
    // Change count, date and text together: a change in any of them gives a new ID and a fresh
    // expiry task.
    return std::to_string(offer.change) + "@" + std::to_string(offer.at.secondsSince2001) + ":" + offer.text;
}

}  // namespace

// ---- geometry -------------------------------------------------------------------------

double SuggestionBar::lift(const KeyboardFit& fit) { return fit.words() - fit.bar / 2; }

std::pair<double, double> SuggestionBar::dividerPlace(const KeyboardFit& fit) {
    // Height and downward offset of a divider. With bar 40 and top 4: c = 21, h = 12, giving {24,
    // 1}. With bar 20 and top 0: c = 9, h = 8.5, giving {20.5, 3.25}.
    const double c = (fit.bar + fit.top) / 2 - 1;
    const double h = c <= 11.5 ? 8.5 : std::min(c - 3, 12.0);
    return {h + 12, (12 - h) / 2 + std::max(c, 11.5) - fit.bar / 2};
}

double SuggestionBar::pasteLeft(const PasteOffer& offer, platform::Date now) {
    // An offer dated ahead of the clock still ends within its 180 s.
    const double age = std::max(0.0, now.since(offer.at));
    const double left = KeyboardModel::pasteLasts - age;
    // A non-finite result, such as from a non-finite date, counts as expired.
    return std::isfinite(left) ? std::clamp(left, 0.0, KeyboardModel::pasteLasts) : 0.0;
}

std::optional<std::string> SuggestionBar::wordTaskID(bool predictive) const {
    // No model, predictive text off, or a model that offers no words gives no ID. Otherwise the ID
    // is `barWord`, which may itself be absent.
    if (!model || !predictive || !offersWords(*model)) return std::nullopt;
    return model->barWord();
}

std::optional<std::string> SuggestionBar::nextTaskID(bool predictive) const {
    if (!model || !predictive || model->barWord() || !model->barAfter()) return std::nullopt;
    // Appending `ready` when an ask exists changes the ID for the same text, so the task restarts
    // once asking becomes possible.
    return nextAsk(*model) ? *model->barAfter() + ready : *model->barAfter();
}

// ---- the body ---------------------------------------------------------------------------

ui::Node SuggestionBar::body(const ui::Env& env) const {
    // Without a model the bar is an empty, filling clear area.
    if (!model) return clear().framed(ui::filling());
    const bool predictive = predictiveText(env);
    const auto predicted = env.state<Predicted>("predicted", Predicted{});
    const auto following = env.state<Following>("following", Following{});
    const std::optional<std::string> barWord = model->barWord();
    std::weak_ptr<KeyboardModel> weak = model;

    // The worker that computes the words lives as long as the bar.
    const auto work = env.state<Group>("work", nullptr);
    // The worker is created on the first pass only, then reused for the bar's life.
    if (!work.get()) work.set(std::make_shared<Worker>());
    const Group group = work.get();

    const auto wordID = wordTaskID(predictive);
    ui::Node content = slots(barWord, env).framed(ui::filling()).environment(barLift, lift(model->fit()));
    // The setters hand back the node itself: move it into a new one.
    ui::Node words = std::move(content).task(taskID(wordID), [weak, wordID, group, predict = predict, predicted] {
        return wordTask(weak, wordID, group, predict, predicted);
    });
    const auto nextID = nextTaskID(predictive);
    // The next-word task gets whether an ID exists as its enabled flag.
    content = std::move(words).framed(ui::filling()).task(taskID(nextID), [weak, on = nextID.has_value(), group, following] {
        return nextTask(weak, on, group, following);
    });

    const auto announce = env.announcer();
    // `free` is the bar's optional callback; an empty function is never called.
    const std::function<void(bool)> tell = free;
    return std::move(content)
        .onChange<bool>(isFree(barWord, env), true,
                        [tell](const bool&, const bool& now) {
                            if (tell) tell(now);
                        })
        .onChange<std::optional<Crossing>>(
            model->crossing(), false,
            [announce](const std::optional<Crossing>& old, const std::optional<Crossing>& now) {
                // Announces only the change into a done crossing, not one that was already done
                // before.
                if (!announce || !now || !now->done || (old && old->done)) return;
                announce(now->meant + ", " + nameOf(now->to));
            })
        .onChange<std::optional<Crossing>>(model->wentBack(), false,
                                           [announce](const std::optional<Crossing>&, const std::optional<Crossing>& now) {
                                               if (!announce || !now) return;
                                               // Undoing a crossing announces the typed text with
                                               // the language it came from.
                                               announce(now->typed + ", " + nameOf(now->from));
                                           });
}

// ---- what the bar shows -------------------------------------------------------------------

std::optional<Crossing> SuggestionBar::crossing() const {
    // Crossings are hidden unless `suggestLanguage` is set.
    if (!suggestLanguage || !model) return std::nullopt;
    return model->crossing();
}

bool SuggestionBar::isFree(const std::optional<std::string>& barWord, const ui::Env& env) const {
    if (!model) return true;
    // The bar is not free while an undo, notice, snippet or crossing occupies it, or while word
    // suggestions show.
    if (run && run->undoable()) return false;
    if (model->notice() || model->snippetHit() || crossing()) return false;
    return !barWord || !offersWords(*model) || !predictiveText(env);
}

std::string SuggestionBar::matchCase(const std::string& suggested, const std::string& typed) const {
    // A lower-case or empty typed word leaves the suggestion as it is.
    if (typed.empty() || !startsUpper(typed)) return suggested;
    // Non-English languages capitalise by their own rules. English, and the case without a model,
    // uppercases only the first character, so typed "Hel" turns "hello" into "Hello".
    if (model && model->wordLanguage().code != "en") return model->info().capitalised(suggested);
    const std::string_view first = platform::prefixCharacters(suggested, 1);
    return platform::uppercased(first) + suggested.substr(first.size());
}

ui::Node SuggestionBar::three(ui::Node first, ui::Node middle, ui::Node last, std::pair<bool, bool> lines,
                              bool mirrored, const ui::Env& env) const {
    // Hidden dividers keep their space at opacity 0, so slots do not shift when dividers appear.
    return ui::HStack({std::move(first).framed(ui::filling()).environment(slotEdge, std::optional(HorizontalEdge::leading)),
                       divider(env).opacity(lines.first ? 1 : 0),
                       std::move(middle).framed(ui::filling()),
                       divider(env).opacity(lines.second ? 1 : 0),
                       std::move(last).framed(ui::filling()).environment(slotEdge, std::optional(HorizontalEdge::trailing))},
                      0)
        .environment(ui::layoutDirection, mirrored ? ui::LayoutDirection::rightToLeft : ui::LayoutDirection::leftToRight);
}

ui::Node SuggestionBar::slots(const std::optional<std::string>& barWord, const ui::Env& env) const {
    if (!model) return clear();
    const KeyboardModel& m = *model;
    const KeyboardColors& colors = env[keyboardColors];
    const bool predictive = predictiveText(env);
    const Predicted predicted = env.state<Predicted>("predicted", Predicted{}).get();
    const Following following = env.state<Following>("following", Following{}).get();
    std::shared_ptr<KeyboardModel> self = model;
    std::shared_ptr<RunController> controller = run;

    // While the coach shows, the bar is empty.
    if (m.coach()) return clear();

    if (run && run->undoable()) {
        return three(clear(), slotButton(slotText(Words::shown("Undo")), false, "bar-undo", [controller] {
                         controller->undo();
                     }),
                     clear(), {false, false}, false, env);
    }

    if (m.notice()) {
        const auto text = [&](std::optional<int> lines) {
            ui::Node t = ui::Text(*m.notice(), ui::Font{15}).foregroundColor(colors.note).multilineTextAlignment(
                ui::TextAlignment::center);
            if (lines) t.text->lineLimit = *lines;
            return t;
        };
        // The one-line natural size is tried first, and two lines shrunk to 68% only when that
        // does not fit.
        ui::Node natural = barWords(text(1).fixedSize(), env);
        ui::Node shrunk = text(2).minimumScaleFactor(0.68).framed(ui::filling());
        return ui::ViewThatFits({std::move(natural), std::move(shrunk)}, ui::FitAxes::horizontal)
            .padding(ui::Insets::horizontal(12))
            .element(ui::ElementMode::combine)
            .identifier("keyboard-notice");
    }

    if (auto crossed = crossing()) {
        const Crossing c = *crossed;
        ui::Node first = slotButton(slotText(curly(c.typed), ui::Truncation::head), false,
                                    c.done ? "bar-putback" : "bar-typed", [self, done = c.done] {
                                        if (done)
                                            undoCrossing(*self);
                                        else
                                            self->keepTyped();
                                    });
        ui::Node meant = slotText(c.meant, ui::Truncation::head);
        ui::forEachText(meant, [](ui::TextContent& t) { t.font.weight = ui::FontWeight::semibold; });
        ui::Node middle = slotButton(std::move(meant), c.done, c.done ? "bar-crossed" : "bar-suggestion",
                                     [self, c] { takeCrossing(*self, c); });
        ui::Node last = clear();
        // The correction shows only while the crossing is open and the stored predictions belong
        // to the current word.
        if (!c.done && barWord && predicted.word == *barWord && predicted.correction) {
            const std::string label = matchCase(*predicted.correction, *barWord);
            last = slotButton(slotText(label), true, "bar-correction", [self, label] { self->useSuggestion(label, true); });
        }
        // The left divider shows only before the crossing is done.
        return three(std::move(first), std::move(middle), std::move(last), {!c.done, false}, false, env);
    }

    if (const auto& hit = m.snippetHit()) {
        const SnippetHit h = *hit;
        const std::string named(platform::trimWhitespaceAndNewlines(h.snippet.name));
        // A blank snippet name falls back to the first 40 of its text, as given by
        // `FoundItem::line`.
        const std::string label = named.empty() ? FoundItem::line(h.snippet.text, 40) : named;
        ui::Node first = slotButton(slotText(curly(h.typed)), false, "bar-typed", [self] { self->keepTyped(); });
        ui::Node icon = ui::Symbol(std::string(symbol(h.snippet.kind)), 15)
                            .font(ui::Font{15, ui::FontWeight::semibold, ui::FontDesign::standard});
        ui::Node middle = slotButton(ui::HStack({std::move(icon), ui::Text(label)}, 5), false, "bar-snippet",
                                     [self, controller, h] {
                                         std::optional<std::string> copied;
                                         // The newest copied text goes with the snippet only when
                                         // the controller offers clips.
                                         if (controller && controller->clips()) copied = newestText(controller->clips()());
                                         self->useSnippet(h, copied);
                                     },
                                     Words::filled("Snippet: %@", {label}));
        return three(std::move(first), std::move(middle), clear(), {true, false}, false, env);
    }

    if (barWord && offersWords(m) && predictive) {
        const std::string& typed = *barWord;
        // The middle slot prefers the correction, then the first prediction.
        std::optional<std::string> middleWord = predicted.correction;
        if (!middleWord && !predicted.words.empty()) middleWord = predicted.words.front();
        std::optional<std::string> thirdWord;
        if (middleWord) {
            const std::string lowered = platform::lowercased(*middleWord);
            for (const auto& w : predicted.words) {
                // The third word is the first prediction that differs from the middle one ignoring
                // case. With correction "The" and words ["the", "then"], it is "then".
                if (platform::lowercased(w) != lowered) {
                    thirdWord = w;
                    break;
                }
            }
        }
        const LanguageInfo facts = m.wordLanguage().info();
        // A correction lights the middle slot and hides both dividers.
        const bool lit = predicted.correction.has_value();
        ui::Node first = slotButton(slotText(quoted(facts, typed)), false, "bar-typed", [self] { self->keepTyped(); });
        ui::Node middle = clear();
        if (middleWord) {
            const std::string label = matchCase(*middleWord, typed);
            middle = slotButton(slotText(label), lit, lit ? "bar-correction" : "bar-word-0",
                                [self, label] { self->useSuggestion(label, true); });
        }
        ui::Node last = clear();
        if (thirdWord) {
            const std::string label = matchCase(*thirdWord, typed);
            last = slotButton(slotText(label), false, "bar-word-1", [self, label] { self->useSuggestion(label, true); });
        }
        // The typed, middle and third slots follow the word language's reading direction.
        return three(std::move(first), std::move(middle), std::move(last), {!lit, !lit}, facts.rightToLeft, env);
    }

    if (run && run->takeBack()) {
        return slotButton(slotText(Words::filled("Undo \u201C%@\u201D", {run->takeBack()->title}), ui::Truncation::middle),
                          false, "bar-take-back", [controller] { controller->undoAction(); })
            .padding(ui::Insets::horizontal(chipInset));
    }

    // While a word is typed, nothing below shows: no paste, permission or next words.
    if (barWord) return clear();

    // Paste offers appear only with predictive text on.
    const auto offer = predictive ? m.pasteOffered(platform::Date::now()) : std::nullopt;
    // An unread offer shows as a compact chip; a read one shows as the full row below.
    if (offer && !offer->isRead()) return unreadPaste(*offer, env);
    if (offer) {
        const PasteOffer o = *offer;
        const bool link = o.isLink();
        std::vector<ui::Node> row;
        if (link) row.push_back(ui::Symbol("safari.fill", 20).font(ui::Font{20}).foregroundColor(colors.barText));
        row.push_back(ui::VStack({ui::Text(o.shown(), ui::Font{16})
                                      .foregroundColor(colors.barText)
                                      .lineLimit(1)
                                      .truncationMode(ui::Truncation::tail),
                                  ui::Text(Words::shown("Paste"), ui::Font{13}).foregroundColor(colors.note).lineLimit(1)},
                                 1, link ? ui::HAlign::leading : ui::HAlign::center));
        ui::Node label = ui::HStack(std::move(row), 7).framed(ui::filling()).offset(0, lift(m.fit()));
        // A screen reader hears "Paste" with the offer's text as its value.
        label.a11y->label = Words::shown("Paste");
        label.a11y->value = o.shown();
        return ui::view(ui::Button{std::move(label), nullptr, [self] { self->tapPaste(); }, "bar-paste", nullptr})
            .padding(ui::Insets::horizontal(pasteInset))
            .task(offerID(o), [weak = std::weak_ptr<KeyboardModel>(self), o] {
                return pasteExpiry(weak, pasteLeft(o, platform::Date::now()));
            });
    }

    // With an empty field the permission button comes before next words; further down it is the
    // last fallback.
    if (allowShown() && m.fieldIsEmpty()) return allowButton();

    // Next words show only while they were computed for the current `barAfter` text.
    if (predictive && m.barAfter() && following.after == *m.barAfter() && !following.words.empty()) {
        const std::optional<std::string> one = following.words[0];
        const std::optional<std::string> two =
            following.words.size() > 1 ? std::optional<std::string>(following.words[1]) : std::nullopt;
        const bool rtl = m.wordLanguage().info().rightToLeft;
        // Right-to-left swaps the words, so the first word sits right of the second while the
        // layout itself stays left to right.
        ui::Node first = rtl ? nextButton(two, 1) : nextButton(one, 0);
        ui::Node middle = rtl ? nextButton(one, 0) : nextButton(two, 1);
        // The divider between the two shows only when there is a second word.
        return three(std::move(first), std::move(middle), clear(), {two.has_value(), false}, false, env);
    }

    if (allowShown()) return allowButton();
    return clear();
}

// ---- the elements ---------------------------------------------------------------------------

ui::Node SuggestionBar::divider(const ui::Env& env) const {
    // Without a model the divider is placed by a default fit.
    const auto [height, down] = dividerPlace(model ? model->fit() : KeyboardFit{});
    return ui::Rectangle().fill(ui::Paint(env[keyboardColors].divider)).framed(1, height).offset(0, down);
}

ui::Node SuggestionBar::barPaste(const PasteOffer& offer, const BarPaste::Look& look) const {
    std::shared_ptr<KeyboardModel> self = model;
    ui::Node label = ui::HStack({ui::Symbol(offer.isLink() ? "safari.fill" : "doc.on.clipboard", 12)
                                     .font(ui::Font{12, ui::FontWeight::semibold, ui::FontDesign::standard}),
                                 ui::Text(Words::shown("Paste"))},
                                4);
    const BarPasteStyle style{look.fill.color(), look.ink.color()};
    return ui::view(ui::Button{std::move(label),
                               [style](ui::Node l, bool pressed, const ui::Env&) { return style.body(std::move(l), pressed); },
                               [self] {
                                   if (self) self->tapPaste();
                               },
                               "bar-paste", nullptr});
}

ui::Node SuggestionBar::unreadPaste(const PasteOffer& offer, const ui::Env& env) const {
    const BarPaste::Look look =
        BarPaste::look(env[keyboardColors].theme, env[ui::colorScheme], model ? model->tintFill() : KeyboardTintFill::bottom);
    std::weak_ptr<KeyboardModel> weak = model;
    return ui::Group({barPaste(offer, look)})
        .offset(0, lift(model ? model->fit() : KeyboardFit{}))
        .framed(ui::filling())
        .padding(ui::Insets::horizontal(chipInset))
        .task(offerID(offer), [weak, offer] { return pasteExpiry(weak, pasteLeft(offer, platform::Date::now())); });
}

bool SuggestionBar::allowShown() const { return model && model->needsPermission() && !model->coach(); }

ui::Node SuggestionBar::allowButton() const {
    ui::Node label = ui::HStack({ui::Symbol("lock", 15).font(ui::Font{15, ui::FontWeight::medium, ui::FontDesign::standard}),
                                 ui::Text(Words::shown("Allow permission"))},
                                5);
    return slotButton(std::move(label), false, "bar-allow", allow).padding(ui::Insets::horizontal(chipInset));
}

ui::Node SuggestionBar::nextButton(const std::optional<std::string>& word, int index) const {
    if (!word) return clear();
    std::shared_ptr<KeyboardModel> self = model;
    // The identifier follows the word's rank, not its slot, so it is unchanged when right-to-left
    // swaps them.
    return slotButton(ui::Text(*word), false, "bar-next-" + std::to_string(index),
                      [self, w = *word] { self->useSuggestion(w, true); });
}

}  // namespace velmoran
