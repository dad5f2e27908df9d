#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran {

std::string_view rawValue(CrossoverField field) {
    switch (field) {
        case CrossoverField::text: return "text";
        case CrossoverField::chat: return "chat";
        case CrossoverField::search: return "search";
        case CrossoverField::social: return "social";
        case CrossoverField::form: return "form";
        case CrossoverField::closed: return "closed";
    }
    return "text";
}

std::optional<CrossoverField> fromCrossoverFieldRaw(std::string_view raw) {
    for (auto field : allCrossoverFields)
        if (rawValue(field) == raw) return field;
    return std::nullopt;
}

namespace {

constexpr std::size_t mostPresses = 32;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the longest common prefix of two UTF-8 texts that ends
// on a scalar boundary of both.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
    const auto end = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                                   b.begin());
    std::size_t n = static_cast<std::size_t>(end.first - a.begin());
    while (n > 0 && ((n < a.size() && continuation(a[n])) || (n < b.size() && continuation(b[n])))) --n;
    return n;
}

std::size_t scalarCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

// Removes k scalars from the end of the text; false when it has fewer.
bool dropScalars(std::string& text, std::size_t k) {
    std::size_t at = text.size();
    for (std::size_t i = 0; i < k; ++i) {
        if (at == 0) return false;
        --at;
        while (at > 0 && continuation(text[at])) --at;
    }
    text.resize(at);
    return true;
}

std::optional<std::string> lastCharacter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(platform::suffixCharacters(text, 1));
}

std::string buildKey(const CrossoverEngine::Keys& keys, const CrossoverEngine::Shape& shape) {
    return keys.language.code + " " + keys.layout + " " + std::to_string(shape.width) + " " +
           (shape.compact ? "true" : "false") + " " + (shape.globe ? "true" : "false");
}

// Tongues built at once, kept for the current keys only. A tongue is handed
// out again only under the calibration it was built with: key middles follow
// the calibration.
struct Made {
    std::optional<TouchCalibration> touches;
    CrossoverEngine::Tongue tongue;
};
std::map<std::string, Made>& made() {
    static std::map<std::string, Made> cache;
    return cache;
}

CrossoverEngine::Tongue makeOne(const CrossoverEngine::Keys& keys, const CrossoverEngine::Shape& shape,
                                const std::optional<TouchCalibration>& touches) {
    return std::make_shared<const CrossoverTongue>(keys.language, LanguageCatalog::layout(keys.layout, keys.currency),
                                                   shape.width, shape.compact, shape.globe, touches);
}

// A later build: its owner is the engine's life token. Building a tongue
// fills tables that are made on first use and are not safe to make from two
// threads at once, so the build runs in a later turn of the main queue, never
// beside the scorer or another build.
platform::MainTask tonguesLater(std::weak_ptr<int> life, std::vector<CrossoverEngine::Keys> keys,
                                CrossoverEngine::Shape shape, std::optional<TouchCalibration> touches,
                                std::function<void(CrossoverEngine::Tongues)> install) {
    co_await platform::MainTask::sleep(platform::Clock::Duration::zero());
    // Reached only while the engine lives and the build was not cancelled.
    (void)life;
    install(CrossoverEngine::make(keys, shape, touches));
}

}  // namespace

CrossoverEngine::CrossoverEngine() = default;

CrossoverEngine::~CrossoverEngine() {
    if (making_) making_->cancel();
}

void CrossoverEngine::setKnows(Knows knows) {
    knows_ = std::move(knows);
    trusted_.clear();
    warmed_ = 0;
}

void CrossoverEngine::setKeys(std::vector<Keys> keys) {
    if (keys == keys_) return;
    keys_ = std::move(keys);
    drop();
    warmed_ = 0;
}

const CrossoverTongue* CrossoverEngine::tongue(const KeyboardLanguage& language) const {
    const auto at = tongues_.find(language.code);
    return at == tongues_.end() ? nullptr : at->second.get();
}

CrossoverPolicy::Tongues CrossoverEngine::lookup() const {
    return [this](const KeyboardLanguage& language) { return tongue(language); };
}

std::vector<KeyboardLanguage> CrossoverEngine::languages() const {
    std::vector<KeyboardLanguage> out;
    for (const auto& k : keys_) out.push_back(k.language);
    return out;
}

bool CrossoverEngine::isOn(int languages) const {
    return mode != LanguageSwitching::off && languages > 1 && field != CrossoverField::closed;
}

// ---- tongues ----------------------------------------------------------------------

void CrossoverEngine::drop() {
    if (making_) making_->cancel();
    making_.reset();
    tongues_.clear();
    shape_ = {};
}

void CrossoverEngine::prepare(double width, bool compact, bool globe) {
    // A width that is no number, or none, is no shape to read presses on.
    if (!(width > 0) || !std::isfinite(width)) return;
    const Shape wanted{width, compact, globe};
    if (shape_.width != 0 && (width != shape_.width || compact != shape_.compact) && !run.presses.empty()) leave();
    std::set<std::string> codes;
    for (const auto& k : keys_) codes.insert(k.language.code);
    if (wanted == shape_ && (tongues_.size() == codes.size() || making_)) return;
    shape_ = wanted;
    if (atOnce) {
        build();
        return;
    }
    if (making_) making_->cancel();
    const Shape started = shape_;
    making_ = tonguesLater(life_, keys_, shape_, touches, [this, started](Tongues result) {
        if (shape_.width != started.width || shape_.compact != started.compact) return;
        tongues_ = std::move(result);
        making_.reset();
    });
}

void CrossoverEngine::build() {
    auto& cache = made();
    std::set<std::string> current, codes;
    for (const auto& k : keys_) {
        // When two entries share a language, the first is kept.
        if (!codes.insert(k.language.code).second) continue;
        const auto key = buildKey(k, shape_);
        current.insert(key);
        auto at = cache.find(key);
        if (at == cache.end() || at->second.touches != touches)
            at = cache.insert_or_assign(key, Made{touches, makeOne(k, shape_, touches)}).first;
        if (!tongues_.contains(k.language.code) || tongues_[k.language.code] != at->second.tongue)
            tongues_[k.language.code] = at->second.tongue;
    }
    std::erase_if(cache, [&](const auto& entry) { return !current.contains(entry.first); });
}

CrossoverEngine::Tongues CrossoverEngine::make(const std::vector<Keys>& keys, Shape shape,
                                               const std::optional<TouchCalibration>& touches) {
    Tongues out;
    for (const auto& k : keys)
        if (!out.contains(k.language.code)) out[k.language.code] = makeOne(k, shape, touches);
    return out;
}

void CrossoverEngine::makeNow() {
    if (!(shape_.width > 0)) return;
    const bool missing =
        std::any_of(keys_.begin(), keys_.end(), [&](const Keys& k) { return !tongues_.contains(k.language.code); });
    if (!missing) return;
    if (making_) making_->cancel();
    making_.reset();
    tongues_ = make(keys_, shape_, touches);
}

// ---- the word in progress ------------------------------------------------------------

std::optional<std::uint32_t> CrossoverEngine::writing(std::string_view before) {
    std::size_t seen = 0;
    std::size_t at = before.size();
    while (at > 0 && seen < 24) {
        std::size_t start = at - 1;
        while (start > 0 && continuation(before[start])) --start;
        const auto scalars = platform::toUtf32(before.substr(start, at - start));
        at = start;
        ++seen;
        if (scalars.empty()) continue;
        const char32_t c = scalars.front();
        if (!u_isalpha(static_cast<UChar32>(c))) continue;
        if (const auto script = CrossoverScript::of(c); script != 0) return script;
    }
    return std::nullopt;
}

void CrossoverEngine::pressed(const CrossoverPress& press, const std::string& was, const std::string& now,
                              const std::string& after, bool capital) {
    using Kind = CrossoverPress::Kind;
    if (run.presses.empty()) {
        if (press.kind == Kind::mark) return;
        if (press.kind == Kind::deleteKey && (was != now || press.repeated)) {
            forgetBack();
            return;
        }
        const auto last = lastCharacter(was);
        if (press.kind == Kind::letter) {
            run.afterNumber = CrossoverPolicy::endsWithNumber(was);
            run.glued = !run.afterNumber && CrossoverPolicy::glued(last, press.text);
        } else {
            run.afterNumber = false;
            run.glued = false;
        }
        const bool tag = CrossoverPolicy::isTag(was);
        if (tag || run.afterNumber || run.glued || CrossoverPolicy::standsAlone(last)) {
            bool free = after.empty();
            if (!free) {
                const auto first = platform::toUtf32(platform::prefixCharacters(after, 1));
                const auto c = static_cast<UChar32>(first.empty() ? 0 : first.front());
                free = !u_isalpha(c) && (U_GET_GC_MASK(c) & U_GC_N_MASK) == 0;
            }
            run.alone = free;
        } else {
            run.alone = false;
        }
        run.asTyped = tag || CrossoverPolicy::asksForAsTyped(was);
        run.capital = capital;
        run.before = writing(was);
        if (press.kind == Kind::letter) deleted_.reset();
    }
    run.presses.push_back(press);
    if (!follow(was, now) || run.presses.size() > mostPresses) {
        leave();
        return;
    }
    const auto n = run.presses.size();
    if (run.text.empty() && n >= 2 && run.presses[n - 1].kind == Kind::deleteKey &&
        run.presses[n - 2].kind == Kind::deleteKey)
        run = CrossoverRun{};
}

bool CrossoverEngine::follow(const std::string& was, const std::string& now) {
    const std::size_t common = commonPrefix(was, now);
    std::string copy = run.text;
    if (!dropScalars(copy, scalarCount(std::string_view(was).substr(common)))) return false;
    copy.append(now, common);
    run.text = std::move(copy);
    return true;
}

void CrossoverEngine::leave() {
    run.left = true;
    earlier.clear();
}

void CrossoverEngine::end() {
    run = CrossoverRun{};
    earlier.clear();
    splitAnswers_.clear();
    count();
    row_ = 0;
    maybe_.reset();
    counted_.clear();
    began_.reset();
    words_ = 0;
    deleted_.reset();
    belief.fresh = true;
    belief.wrong.clear();
    written_.clear();
}

void CrossoverEngine::count() {
    if (!kept_) return;
    const auto word = std::move(*kept_);
    kept_.reset();
    if (row_ > 1) add(word);
}

void CrossoverEngine::reset() {
    end();
    belief = CrossoverBelief{};
    keptBefore_.reset();
}

void CrossoverEngine::forgetBack() {
    unkeep();
    earlier.clear();
}

void CrossoverEngine::corrected(const std::string& word, const KeyboardLanguage& language) {
    earlier.clear();
    maybe_.reset();
    // The word stands as a word of the language it was corrected in: its
    // readings on other keys (tjen: 서두) say nothing of the next word.
    std::erase_if(belief.wrong, [&](const auto& entry) { return entry.first != language.code; });
    if (kept_ && learns) {
        const auto* t = tongue(language);
        kept_ = Learnt{CrossoverTongue::canonical(word, language, t ? t->hasSigns : false), language};
    }
}

void CrossoverEngine::switched(bool byHand) {
    if (byHand) {
        run = CrossoverRun{};
        earlier.clear();
    }
    count();
    row_ = 0;
    maybe_.reset();
    belief.wrong.clear();
    belief.fresh = false;
    belief.chosen = byHand ? 2 : 0;
    written_.clear();
}

}  // namespace velmoran
