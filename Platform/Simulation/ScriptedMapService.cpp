/*
 * An in-memory map service for tests. Each search, completer fragment, geocode or estimate records
 * its request under the service lock and settles its answer from the scripted state while still
 * holding it. It then hands a closure to report(), which posts it to the main queue, either at
 * once or from a clock timer after the scripted delay. The search, completer and directions
 * objects keep the service alive through a shared_ptr and, as friends, read its private state
 * directly. Cancelling only sets a flag that the closure checks when it runs, so a report already
 * queued still arrives but skips the handler.
 */
#include "Platform/Simulation/ScriptedMapService.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran::platform {

namespace {
using Flag = std::shared_ptr<std::atomic<bool>>;

// The words of a name or a query as a map compares them: without case or
// accents, split at white space and punctuation ("Café Onion-Seongsu" is
// "cafe", "onion", "seongsu").
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Separator runs never give empty words, because a word is pushed only when it is non-empty:
    // "a  - b" gives "a", "b".
    for (const char32_t c : toUtf32(folded(text))) {
        const auto scalar = static_cast<UChar32>(c);
        if (u_isUWhiteSpace(scalar) || u_ispunct(scalar)) {
            // std::exchange moves the finished word out and leaves an empty one for the next word
            // in a single step.
            if (!word.empty()) words.push_back(std::exchange(word, {}));
            continue;
        }
        appendUtf8(word, c);
    }
    // The last word has no separator after it, so it is flushed here. An empty or all-separator
    // text gives an empty vector.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}
}  // namespace

// A one-shot search that answers from the service's script and delivers its answer through the
// service's report().
class ScriptedSearch : public LocalSearch {
public:
    ScriptedSearch(std::shared_ptr<ScriptedMapService> service, MapKit::SearchRequest request)
        : service_(std::move(service)), request_(std::move(request)) {}

    void start(Handler handler) override {
        std::optional<std::vector<MapKit::MapItem>> items;
        std::exception_ptr error;
        {
            std::lock_guard guard(service_->lock_);
            // The request is recorded before the silent check, so searches() counts silent
            // searches too, and they count toward failAfter_.
            service_->searches_.push_back(request_);
            if (service_->silent_) return;
            // searches_.size() already includes this search. With fail(error) and no earlier
            // searches, failAfter_ is 0 and the first search fails, since 1 > 0.
            if (service_->error_ && static_cast<int>(service_->searches_.size()) > service_->failAfter_) {
                error = service_->error_;
            } else {
                // A request built from a completion is looked up under the completion's title, not
                // under the query text.
                const auto& key = request_.completion ? request_.completion->title : request_.query;
                const auto found = service_->answers_.find(key);
                // An answer scripted for the exact key wins over the held places. named() is
                // called here with the lock held, as it requires. Even an empty result is
                // delivered as items, not as an error.
                items = found == service_->answers_.end() ? service_->named(key) : found->second;
            }
        }
        // The closure copies the shared cancel flag rather than capturing this, so it does not
        // need the search object to still exist when it runs.
        service_->report([cancelled = cancelled_, handler = std::move(handler), items = std::move(items), error] {
            // The flag is read on the main queue, so a cancel() after start() but before the
            // report runs still suppresses the handler.
            if (!*cancelled) handler(items, error);
        });
    }

    void cancel() override {
        // exchange makes a repeat cancel() a no-op, so each search adds at most one to cancels().
        if (!cancelled_->exchange(true)) service_->cancelled();
    }

private:
    std::shared_ptr<ScriptedMapService> service_;
    MapKit::SearchRequest request_;
    Flag cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

// Needs shared ownership: setQueryFragment calls shared_from_this, which requires the completer to
// be owned by a shared_ptr, as makeCompleter arranges.
class ScriptedCompleter : public SearchCompleter, public std::enable_shared_from_this<ScriptedCompleter> {
public:
    explicit ScriptedCompleter(std::shared_ptr<ScriptedMapService> service) : service_(std::move(service)) {}

    void setDelegate(std::weak_ptr<SearchCompleterDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setResultTypes(unsigned types) override { types_ = types; }
    void setRegion(const MapKit::Region& region) override { region_ = region; }

    void setQueryFragment(const std::string& fragment) override {
        ScriptedMapService::Completer mode;
        std::vector<MapKit::Completion> found;
        {
            std::lock_guard guard(service_->lock_);
            service_->fragments_.push_back(fragment);
            // The mode is read now, so changing the completer mode later does not affect a report
            // already queued.
            mode = service_->completer_;
            // An unscripted fragment leaves found empty; in answers mode the delegate is still
            // told of an update, with no results.
            if (const auto it = service_->suggestions_.find(fragment); it != service_->suggestions_.end())
                found = it->second;
        }
        if (mode == ScriptedMapService::Completer::silent) return;
        // A weak reference, so a queued report does not keep a released completer alive; the
        // report is then dropped.
        std::weak_ptr<ScriptedCompleter> self = shared_from_this();
        service_->report([self, mode, found = std::move(found)] {
            auto live = self.lock();
            // cancelled_ is never reset, so after cancel() no later fragment reports either.
            if (!live || live->cancelled_) return;
            auto delegate = live->delegate_.lock();
            if (!delegate) return;
            // In fails mode results_ is left as it was, so results() still returns the previous
            // list.
            if (mode == ScriptedMapService::Completer::fails) {
                delegate->completerDidFail(std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::serverFailure)));
                return;
            }
            // results_ is replaced on the main queue just before the delegate is told, so
            // results() read during the callback already holds the new list.
            live->results_ = found;
            delegate->completerDidUpdateResults();
        });
    }

    std::vector<MapKit::Completion> results() const override { return results_; }
    void cancel() override { cancelled_ = true; }

private:
    std::shared_ptr<ScriptedMapService> service_;
    std::weak_ptr<SearchCompleterDelegate> delegate_;
    unsigned types_ = 0;
    std::optional<MapKit::Region> region_;
    std::vector<MapKit::Completion> results_;
    std::atomic<bool> cancelled_{false};
};

// A one-shot estimate that answers by transport type from the script, reporting through the
// service like a search.
class ScriptedDirections : public Directions {
public:
    ScriptedDirections(std::shared_ptr<ScriptedMapService> service, MapKit::EtaRequest request)
        : service_(std::move(service)), request_(request) {}

    void calculateEta(Handler handler) override {
        std::optional<MapKit::Eta> eta;
        std::exception_ptr error;
        {
            std::lock_guard guard(service_->lock_);
            service_->estimates_.push_back(request_);
            // When silent, the request is recorded but nothing is reported; cancel() only counts.
            if (service_->etaSilent_) return;
            // A scripted estimate error takes precedence over any scripted estimate.
            if (service_->etaError_) {
                error = service_->etaError_;
            } else if (const auto it = service_->etas_.find(request_.transport); it != service_->etas_.end()) {
                eta = it->second;
            } else {
                error = std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::directionsNotFound));
            }
        }
        // The closure copies the shared flag, as in ScriptedSearch, so a cancel before the report
        // runs suppresses the handler.
        service_->report([cancelled = cancelled_, handler = std::move(handler), eta, error] {
            if (!*cancelled) handler(eta, error);
        });
    }

    void cancel() override {
        if (!cancelled_->exchange(true)) service_->cancelled();
    }

private:
    std::shared_ptr<ScriptedMapService> service_;
    MapKit::EtaRequest request_;
    Flag cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

void ScriptedMapService::answer(const std::string& query, std::vector<MapKit::MapItem> items) {
    std::lock_guard guard(lock_);
    // A later answer for the same query replaces the earlier one. Keys match exactly, so "Blue
    // Bottle" and "blue bottle" are different entries.
    answers_[query] = std::move(items);
}

void ScriptedMapService::hold(MapKit::MapItem item) {
    std::lock_guard guard(lock_);
    // Duplicates are kept, and insertion order is the order named() uses among non-exact matches.
    held_.push_back(std::move(item));
}

// Whole words, not their beginnings: a query here is a finished ask ("address
// of Blue Bottle"), not letters still being typed into a search box, which is
// the completer's business; "Cafe" must not find "Cafeteria Luna", nor a
// short word half the map.
std::vector<MapKit::MapItem> ScriptedMapService::named(const std::string& query) const {
    const auto asked = wordsOf(query);
    // Without this, an all-separator query would match every held place, because all_of over no
    // words is true.
    if (asked.empty()) return {};
    std::vector<MapKit::MapItem> exact, holding;
    for (const auto& item : held_) {
        // A place without a name has no words, so it cannot match a non-empty query.
        const auto words = wordsOf(item.name.value_or(""));
        // Exact means the same words in the same order: "bottle blue" is not exact for "Blue
        // Bottle" but still matches below.
        if (words == asked) {
            exact.push_back(item);
        } else if (std::all_of(asked.begin(), asked.end(), [&](const std::string& word) {
                       return std::find(words.begin(), words.end(), word) != words.end();
                   })) {
            holding.push_back(item);
        }
    }
    // Exact matches come first, then the others, each group in the order hold() received them.
    exact.insert(exact.end(), holding.begin(), holding.end());
    return exact;
}

void ScriptedMapService::fail(std::exception_ptr error, int after) {
    std::lock_guard guard(lock_);
    error_ = std::move(error);
    // after is stored as an absolute count. fail(e, 2) with 3 searches already made sets
    // failAfter_ to 5, so the sixth search and every later one fail.
    failAfter_ = after + static_cast<int>(searches_.size());
}

void ScriptedMapService::silent(bool on) {
    std::lock_guard guard(lock_);
    silent_ = on;
}

void ScriptedMapService::delay(Clock::Duration late) {
    std::lock_guard guard(lock_);
    delay_ = late;
}

void ScriptedMapService::suggest(const std::string& fragment, std::vector<MapKit::Completion> completions) {
    std::lock_guard guard(lock_);
    suggestions_[fragment] = std::move(completions);
    // Scripting a suggestion also puts the completer back into answering mode, undoing
    // completerFails() or completerSilent().
    completer_ = Completer::answers;
}

void ScriptedMapService::completerFails() {
    std::lock_guard guard(lock_);
    completer_ = Completer::fails;
}

void ScriptedMapService::completerSilent() {
    std::lock_guard guard(lock_);
    completer_ = Completer::silent;
}

void ScriptedMapService::geocoded(const std::string& address, std::vector<MapKit::MapItem> items) {
    std::lock_guard guard(lock_);
    // Looked up by the exact address string; a later call for the same address replaces the items.
    geocoded_[address] = std::move(items);
}

void ScriptedMapService::eta(MapKit::TransportType transport, MapKit::Eta eta) {
    std::lock_guard guard(lock_);
    etas_[transport] = eta;
}

void ScriptedMapService::etaFails(std::exception_ptr error) {
    std::lock_guard guard(lock_);
    // Passing nullptr clears the error, and estimates then answer from etas_ again.
    etaError_ = std::move(error);
}

void ScriptedMapService::etaSilent() {
    std::lock_guard guard(lock_);
    // Only ever set here, so estimates stay silent from then on.
    etaSilent_ = true;
}

std::vector<MapKit::SearchRequest> ScriptedMapService::searches() const {
    std::lock_guard guard(lock_);
    // Returns a copy taken under the lock, so a test can read it while requests run on other
    // threads.
    return searches_;
}

std::vector<std::string> ScriptedMapService::fragments() const {
    std::lock_guard guard(lock_);
    return fragments_;
}

std::vector<GeocodeRequest> ScriptedMapService::geocodes() const {
    std::lock_guard guard(lock_);
    return geocodes_;
}

std::vector<MapKit::EtaRequest> ScriptedMapService::estimates() const {
    std::lock_guard guard(lock_);
    return estimates_;
}

int ScriptedMapService::cancels() const {
    std::lock_guard guard(lock_);
    return cancels_;
}

// Called by search and directions cancel(), at most once for each object.
void ScriptedMapService::cancelled() {
    std::lock_guard guard(lock_);
    ++cancels_;
}

void ScriptedMapService::report(std::function<void()> report) {
    Clock::Duration late;
    {
        std::lock_guard guard(lock_);
        // The delay is read under the lock, and the lock is released before the report is
        // scheduled or posted.
        late = delay_;
    }
    // A zero or negative delay posts at once, without a timer.
    if (late <= Clock::Duration::zero()) {
        MainQueue::shared().async(std::move(report));
        return;
    }
    // The timer fires on the injected clock at now plus the delay and then posts to the main
    // queue, so every handler runs on the main queue either way.
    auto timer = clock_->schedule(Clock::later(clock_->now(), late),
                                  [report = std::move(report)] { MainQueue::shared().async(report); });
    std::lock_guard guard(lock_);
    // Keeps each timer handle the clock returns, held for as long as the service lives.
    timers_.push_back(std::move(timer));
}

std::shared_ptr<LocalSearch> ScriptedMapService::makeLocalSearch(const MapKit::SearchRequest& request) {
    // Each search holds a shared_ptr to the service, so the service must itself be owned by a
    // shared_ptr.
    return std::make_shared<ScriptedSearch>(shared_from_this(), request);
}

std::shared_ptr<SearchCompleter> ScriptedMapService::makeCompleter() {
    return std::make_shared<ScriptedCompleter>(shared_from_this());
}

void ScriptedMapService::geocode(const GeocodeRequest& request, GeocodeHandler handler) {
    std::optional<std::vector<MapKit::MapItem>> items;
    std::exception_ptr error;
    {
        std::lock_guard guard(lock_);
        geocodes_.push_back(request);
        // Looked up by the exact address. An unscripted address reports placemarkNotFound;
        // geocoding has no silent, failing or cancel mode here, so the handler is always called.
        if (const auto it = geocoded_.find(request.address); it != geocoded_.end()) {
            items = it->second;
        } else {
            error = std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::placemarkNotFound));
        }
    }
    report([handler = std::move(handler), items = std::move(items), error] { handler(items, error); });
}

std::shared_ptr<Directions> ScriptedMapService::makeDirections(const MapKit::EtaRequest& request) {
    return std::make_shared<ScriptedDirections>(shared_from_this(), request);
}

}  // namespace velmoran::platform
