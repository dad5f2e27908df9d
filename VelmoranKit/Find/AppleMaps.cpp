/*
 * Looks up places through the platform map service: free-text search, suggestion completion, a
 * local-script address for a place, and conversion of map items into `Place`. Every platform call
 * is started on the main queue, and the calling thread blocks on a `OneShot` until a result, an
 * error or a stop arrives. A stop token fails the shot first, so the caller returns at once and
 * any late map answer is dropped. Map errors become `MapTrouble` cases. Completion reports its
 * suggestions through a delegate, with a timer that ends the wait empty after four seconds.
 */
#include "VelmoranKit/Find/AppleMaps.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "Platform/Device/MapService.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/MapAddress.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

namespace MapKit = platform::MapKit;
using platform::MainQueue;
using platform::MapService;

const Find::Pattern hangul{"[가-힣]"};
const Find::Pattern kana{"[ぁ-んァ-ヶ]"};
const Find::Pattern digits{"[0-9]+"};

// The completer wait gives up after this long with no suggestions.
constexpr auto completerWait = std::chrono::seconds(4);
// A geocoded point counts as the same place only when it lies closer than this to the original
// coordinate.
constexpr double sameSpot = 150;     // metres
constexpr double geocodeSide = 1000;  // metres

// One result handed from the main queue to the waiting caller; the first
// report wins and later ones change nothing.
template <class T>
class OneShot {
public:
    // Both `resume` and `fail` go through `settle`, so whichever comes first decides what `wait`
    // returns or throws.
    void resume(T value) { settle(std::move(value), nullptr); }
    void fail(std::exception_ptr error) { settle(std::nullopt, std::move(error)); }

    T wait() {
        std::unique_lock guard(lock_);
        done_.wait(guard, [&] { return settled_; });
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    void settle(std::optional<T> value, std::exception_ptr error) {
        {
            std::lock_guard guard(lock_);
            // A second report is dropped, which lets the stop callback and the map's own callback
            // race without harm.
            if (settled_) return;
            settled_ = true;
            value_ = std::move(value);
            error_ = std::move(error);
        }
        done_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable done_;
    bool settled_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
};

using Items = std::vector<MapKit::MapItem>;

// Used when the map reports neither items nor an error.
std::exception_ptr unreachable() { return std::make_exception_ptr(MapTrouble(MapTrouble::Case::unreachable)); }

std::optional<MapKit::Region> regionOf(const MapQuery& query) {
    if (!query.near) return std::nullopt;
    // The box is twice the radius on each side, so a 500 m radius searches a 1000 m by 1000 m
    // region around the point.
    return MapService::region(query.near->latitude, query.near->longitude, 2 * query.radius, 2 * query.radius);
}

// Runs the request on the main queue and hands back its places. Cancelling
// the caller cancels the search there and lets the caller go at once.
std::vector<Place> start(const MapKit::SearchRequest& request, std::stop_token token) {
    auto search = MapService::current()->makeLocalSearch(request);
    auto shot = std::make_shared<OneShot<Items>>();
    MainQueue::shared().async([search, shot] {
        search->start([shot](std::optional<Items> items, std::exception_ptr error) {
            if (items) shot->resume(std::move(*items));
            else shot->fail(error ? error : unreachable());
        });
    });
    Items items;
    try {
        // The shot is failed before the cancel is queued, so the waiting caller is released
        // without waiting for the main queue.
        std::stop_callback stop(token, [search, shot] {
            shot->fail(std::make_exception_ptr(platform::Cancelled{}));
            MainQueue::shared().async([search] { search->cancel(); });
        });
        items = shot->wait();
    } catch (const MapKit::MapError& error) {
        // A place the map cannot find is an empty result, not an error.
        if (error.code == MapKit::MapError::Code::placemarkNotFound) return {};
        if (error.code == MapKit::MapError::Code::loadingThrottled) throw MapTrouble(MapTrouble::Case::busy);
        throw MapTrouble(MapTrouble::Case::unreachable);
    } catch (const platform::Cancelled&) {
        throw platform::Cancelled{};
    } catch (const MapTrouble&) {
        throw;
    } catch (...) {
        // Any other failure, including one built by `unreachable`, surfaces as an unreachable map.
        throw MapTrouble(MapTrouble::Case::unreachable);
    }
    std::vector<Place> places;
    places.reserve(items.size());
    for (const auto& item : items) places.push_back(AppleMaps::place(item));
    return places;
}

bool contains(const std::string& text, const std::string& part) {
    // An empty text or an empty part never matches.
    return !text.empty() && !part.empty() && text.find(part) != std::string::npos;
}

// The completer's one wait, used only on the main queue.
class Completions : public platform::SearchCompleterDelegate, public std::enable_shared_from_this<Completions> {
public:
    using Fits = std::function<bool(const std::string&)>;

    Completions(Fits fits, std::shared_ptr<OneShot<std::vector<MapKit::Completion>>> waiting)
        : fits_(std::move(fits)), waiting_(std::move(waiting)) {}

    void of(const std::string& words, const std::optional<MapKit::Region>& region, platform::Clock& clock) {
        completer_ = MapService::current()->makeCompleter();
        // The delegate is held weakly, so the completer does not keep this object alive;
        // `complete` keeps it through `holder`.
        completer_->setDelegate(weak_from_this());
        completer_->setResultTypes(MapKit::pointOfInterest);
        if (region) completer_->setRegion(*region);
        completer_->setQueryFragment(words);
        std::weak_ptr<Completions> self = weak_from_this();
        // When the timer fires it ends the wait with no suggestions, unless this object is already
        // gone.
        timer_ = clock.schedule(platform::Clock::later(clock.now(), completerWait), [self] {
            MainQueue::shared().async([self] {
                if (auto live = self.lock()) live->end({});
            });
        });
    }

    void end(const std::vector<MapKit::Completion>& results) {
        // A null `waiting_` means the wait has already ended. A timeout after real results, or
        // results after a timeout, is ignored.
        if (!waiting_) return;
        std::vector<MapKit::Completion> kept;
        for (const auto& completion : results)
            if (fits_(completion.title)) kept.push_back(completion);
        // The titles are filtered through `fits_` before the waiting caller is resumed. The shot
        // is released here, and the timer is cancelled afterwards.
        std::exchange(waiting_, nullptr)->resume(std::move(kept));
        if (timer_) timer_->cancel();
    }

    void completerDidUpdateResults() override { end(completer_ ? completer_->results() : std::vector<MapKit::Completion>{}); }
    void completerDidFail(std::exception_ptr) override { end({}); }

private:
    Fits fits_;
    std::shared_ptr<OneShot<std::vector<MapKit::Completion>>> waiting_;
    std::shared_ptr<platform::SearchCompleter> completer_;
    std::shared_ptr<platform::Clock::Timer> timer_;
};

template <class T>
std::optional<T> awaitQuietly(const std::shared_ptr<OneShot<T>>& shot, std::stop_token token) {
    // Quietly: a map that cannot answer, or a stop, is no answer.
    return platform::catching(
        [&] {
            // A stop fails the shot with `Cancelled`, which the handlers below turn into no value.
            std::stop_callback stop(token, [shot] { shot->fail(std::make_exception_ptr(platform::Cancelled{})); });
            return shot->wait();
        },
        [](const std::exception&) {}, [](const platform::Cancelled&) {});
}

// A latitude of 91 or a NaN longitude is rejected.
bool finite(double latitude, double longitude) {
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 &&
           std::abs(longitude) <= 180;
}

}  // namespace

std::vector<Place> AppleMaps::search(const MapQuery& query, std::stop_token token) {
    MapKit::SearchRequest request;
    request.query = query.words;
    // A places query asks only for points of interest; any other kind also admits addresses.
    request.resultTypes = query.kind == MapQuery::Kind::places ? MapKit::pointOfInterest
                                                               : MapKit::address | MapKit::pointOfInterest;
    request.region = regionOf(query);
    return start(request, token);
}

std::vector<Place> AppleMaps::complete(const MapQuery& query, std::stop_token token) {
    const auto wanted = NameMatch::plain(query.words);
    const std::string words = query.words;
    // A title fits when it contains the wanted words, or lies inside them and is longer than one
    // character. Failing both, it fits when every word of more than one character appears in it,
    // as `shares` checks.
    auto fits = [wanted, words](const std::string& given) {
        const auto title = NameMatch::plain(given);
        if (contains(title, wanted)) return true;
        if (contains(wanted, title) && platform::characterCount(title) > 1) return true;
        return shares(words, given);
    };
    auto shot = std::make_shared<OneShot<std::vector<MapKit::Completion>>>();
    auto region = regionOf(query);
    auto clock = clock_;
    // The completer lives on the main queue; the object is kept by the
    // completer's wait until it ends.
    auto holder = std::make_shared<std::shared_ptr<Completions>>();
    MainQueue::shared().async([shot, fits, words, region, clock, holder] {
        auto completions = std::make_shared<Completions>(fits, shot);
        *holder = completions;
        completions->of(words, region, *clock);
    });
    // A failed or stopped wait means no suggestions.
    auto kept = awaitQuietly(shot, token).value_or(std::vector<MapKit::Completion>{});
    // The completer object is released on the main queue, where it lives, once the caller no
    // longer waits.
    MainQueue::shared().async([holder] { holder->reset(); });

    std::vector<Place> places;
    // At most the first two surviving suggestions are looked up, and each adds only the first
    // place found.
    for (std::size_t i = 0; i < kept.size() && i < 2; ++i) {
        if (token.stop_requested()) break;
        MapKit::SearchRequest request;
        request.query = kept[i].title;
        request.completion = kept[i];
        // A suggestion the map cannot look up is skipped; a stop ends the loop
        // above.
        auto found = platform::catching([&] { return start(request, token); }, [](const MapTrouble&) {},
                                        [](const platform::Cancelled&) {});
        if (found && !found->empty()) places.push_back(std::move(found->front()));
    }
    return places;
}

std::optional<std::string> AppleMaps::local(const Place& place, std::stop_token token) {
    if (!place.country) return std::nullopt;
    const auto& country = *place.country;
    // Hangul is tested before kana, so an address with both is judged by Hangul. The lookup goes
    // on only when the script does not match the country, such as Hangul for a country other than
    // "KR".
    if (Find::has(hangul, place.address)) {
        if (country == "KR") return std::nullopt;
    } else if (Find::has(kana, place.address)) {
        if (country == "JP") return std::nullopt;
    } else {
        return std::nullopt;
    }
    const auto at = place.coordinate();
    if (!at || place.address.empty()) return std::nullopt;

    platform::GeocodeRequest request;
    request.address = place.address;
    request.preferredLocale = MapAddress::locale(country);
    // The geocoder is pointed at a 1000 m square around the place's coordinate, in the country's
    // preferred locale.
    request.region = MapService::region(at->latitude, at->longitude, geocodeSide, geocodeSide);
    auto shot = std::make_shared<OneShot<Items>>();
    MainQueue::shared().async([request, shot] {
        MapService::current()->geocode(request, [shot](std::optional<Items> items, std::exception_ptr error) {
            if (items) shot->resume(std::move(*items));
            else shot->fail(error ? error : unreachable());
        });
    });
    const auto items = awaitQuietly(shot, token);
    // Only the first geocoded item is considered, and only when it carries a full address.
    if (!items || items->empty() || !items->front().fullAddress) return std::nullopt;
    const auto& item = items->front();
    if (!finite(item.latitude, item.longitude)) return std::nullopt;
    if (Coordinate(item.latitude, item.longitude).distance(*at) >= sameSpot) return std::nullopt;

    auto candidate = MapAddress::tidy(*item.fullAddress, place.name, country);
    // A tidied address still in Hangul is kept only for "KR", and one in kana only for "JP".
    if (Find::has(hangul, candidate)) {
        if (country != "KR") return std::nullopt;
    } else if (Find::has(kana, candidate) && country != "JP") {
        return std::nullopt;
    }
    // The first run of digits in the original address must reappear in the candidate. For "12 Rue
    // X", a candidate without "12" is dropped.
    if (const auto number = Find::first(digits, place.address))
        if ((*number)[0] && candidate.find(*(*number)[0]) == std::string::npos) return std::nullopt;
    return candidate;
}

Place AppleMaps::place(const MapKit::MapItem& item) {
    Place result;
    const std::string name = item.name.value_or("");
    // The name, address and phone are each passed through `FoundItem::line` with limits of 120,
    // 160 and 30.
    result.name = FoundItem::line(name, 120);
    const std::optional<std::string_view> country =
        item.regionCode ? std::optional<std::string_view>(*item.regionCode) : std::nullopt;
    result.address = FoundItem::line(MapAddress::tidy(item.fullAddress.value_or(""), name, country), 160);
    // A point off the globe is no point at all.
    if (finite(item.latitude, item.longitude)) {
        result.latitude = item.latitude;
        result.longitude = item.longitude;
    }
    if (item.phone) result.phone = FoundItem::line(*item.phone, 30);
    result.url = item.url;
    result.country = item.regionCode;
    result.origin = Place::Origin::maps;
    return result;
}

bool AppleMaps::shares(std::string_view words, std::string_view name) {
    const auto plainName = NameMatch::plain(name);
    bool any = false;
    std::size_t from = 0;
    const std::string text(words);
    // Using `<=` lets the final piece after the last space be read. Repeated spaces produce empty
    // pieces, which the length check skips.
    while (from <= text.size()) {
        auto space = text.find(' ', from);
        if (space == std::string::npos) space = text.size();
        const auto piece = NameMatch::plain(std::string_view(text).substr(from, space - from));
        from = space + 1;
        // Pieces of one character or less count for nothing. In "a bb", only "bb" must appear in
        // the name.
        if (platform::characterCount(piece) <= 1) continue;
        any = true;
        if (!contains(plainName, piece)) return false;
    }
    // At least one counted piece is needed, so words made only of single characters never match.
    return any;
}

}  // namespace velmoran
