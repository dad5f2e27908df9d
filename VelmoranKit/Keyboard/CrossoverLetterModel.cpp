#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

namespace {

constexpr std::string_view magic = "VLLM";
constexpr float unknownLetter = 7.6f;
constexpr auto recheck = std::chrono::seconds(5);

std::uint32_t u32(const std::string& data, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

float f32(const std::string& data, std::size_t at) {
    const std::uint32_t bits = u32(data, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::optional<std::size_t> find(std::uint32_t key, const std::string& data, std::size_t at, std::uint32_t count) {
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint32_t here = u32(data, at + mid * 4);
        if (here < key) low = mid + 1;
        else if (here > key) high = mid;
        else return mid;
    }
    return std::nullopt;
}

struct Loaded {
    std::shared_ptr<const CrossoverLetterModel> model;
    std::vector<std::int64_t> stamp;
    platform::Clock::Instant at;
};

// The process-wide state; one plain lock, never held while a file is read
// or a setting is written.
struct Shared {
    std::mutex lock;
    std::optional<CrossoverLetterModel::Choice> choice;
    std::optional<platform::Clock::Instant> choiceAt;
    std::map<std::string, Loaded> loaded;
    std::set<std::string> asked;
    std::set<std::string> answered;
    std::shared_ptr<platform::Clock> clock = platform::Clock::system();
    CrossoverLetterModel::Environment environment = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
};

Shared& shared() {
    static Shared state;
    return state;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::shared_ptr<const CrossoverLetterModel> CrossoverLetterModel::read(std::string bytes,
                                                                       const KeyboardLanguage& language) {
    const std::size_t size = bytes.size();
    if (size < 17) return nullptr;
    if (std::string_view(bytes).substr(0, 4) != magic) return nullptr;
    if (static_cast<unsigned char>(bytes[4]) != 1) return nullptr;
    const int order = static_cast<unsigned char>(bytes[5]);
    const std::uint32_t base = static_cast<unsigned char>(bytes[6]);
    if (order < 1 || order > 7 || base < 2) return nullptr;
    // Gram keys are B × context + symbol in 32 bits: past 2^32 different
    // n-grams would share a key.
    std::vector<std::uint64_t> powers{1};
    for (int n = 1; n <= order; ++n) powers.push_back(powers.back() * base);
    if (order > 1 && powers[static_cast<std::size_t>(order)] > (std::uint64_t{1} << 32)) return nullptr;

    std::shared_ptr<CrossoverLetterModel> model(new CrossoverLetterModel());
    model->language_ = language;
    model->order_ = order;
    model->base_ = base;
    model->powers_ = powers;
    std::size_t at = 8;
    for (std::uint32_t k = 1; k < base; ++k) {
        if (at >= size) return nullptr;
        const std::size_t length = static_cast<unsigned char>(bytes[at]);
        if (length == 0 || size - at - 1 < length) return nullptr;
        const std::string_view letter(bytes.data() + at + 1, length);
        if (!platform::isValidUtf8(letter) || platform::characterCount(letter) != 1) return nullptr;
        model->symbols_[platform::nfc(letter)] = k;
        at += length + 1;
    }
    const auto floats = [&](std::vector<float>& into, std::size_t count) {
        if (at > size || size - at < count * 4) return false;
        into.resize(count);
        for (std::size_t i = 0; i < count; ++i) into[i] = f32(bytes, at + i * 4);
        at += count * 4;
        return true;
    };
    if (!floats(model->lpBook_, 256) || !floats(model->backBook_, 256) || !floats(model->unigram_, base)) return nullptr;
    for (int n = 2; n <= order; ++n) {
        if (at > size || size - at < 8) return nullptr;
        Level level;
        level.gramCount = u32(bytes, at);
        level.contextCount = u32(bytes, at + 4);
        at += 8;
        const std::uint64_t grams = static_cast<std::uint64_t>(level.gramCount) * 5;
        const std::uint64_t contexts = static_cast<std::uint64_t>(level.contextCount) * 5;
        if (grams + contexts > size - at) return nullptr;
        level.grams = at;
        level.gramLP = at + level.gramCount * std::size_t{4};
        level.contexts = level.gramLP + level.gramCount;
        level.contextBack = level.contexts + level.contextCount * std::size_t{4};
        at = level.contextBack + level.contextCount;
        model->levels_.push_back(level);
    }
    model->data_ = std::move(bytes);
    return model;
}

std::optional<std::uint32_t> CrossoverLetterModel::symbolOf(const std::string& letter) const {
    const auto found = symbols_.find(platform::nfc(letter));
    if (found != symbols_.end()) return found->second;
    if (const auto plain = CrossoverTongue::folded(letter)) {
        const auto again = symbols_.find(platform::nfc(*plain));
        if (again != symbols_.end()) return again->second;
    }
    return std::nullopt;
}

float CrossoverLetterModel::lnp(std::uint32_t symbol, std::uint64_t history) const {
    float sum = 0;
    for (int n = order_; n >= 2; --n) {
        const std::uint64_t context = history % powers_[static_cast<std::size_t>(n - 1)];
        const Level& level = levels_[static_cast<std::size_t>(n - 2)];
        const auto key = static_cast<std::uint32_t>(context * base_ + symbol);
        if (const auto i = find(key, data_, level.grams, level.gramCount))
            return sum + lpBook_[static_cast<unsigned char>(data_[level.gramLP + *i])];
        if (const auto j = find(static_cast<std::uint32_t>(context), data_, level.contexts, level.contextCount))
            sum += backBook_[static_cast<unsigned char>(data_[level.contextBack + *j])];
    }
    return sum + unigram_[symbol];
}

float CrossoverLetterModel::cost(const std::vector<std::string>& letters, bool whole) const {
    const std::uint64_t span = powers_[static_cast<std::size_t>(order_ - 1)];
    std::uint64_t history = 0;
    float total = 0;
    for (const auto& letter : letters) {
        const auto symbol = symbolOf(letter);
        if (!symbol) {
            total += unknownLetter;
            history = 0;
            continue;
        }
        total -= lnp(*symbol, history);
        history = (history * base_ + *symbol) % span;
    }
    if (whole) total -= lnp(0, history);
    return total;
}

// ---- process-wide -----------------------------------------------------------

const std::set<std::string, std::less<>>& CrossoverLetterModel::measuredLanguages() {
    static const std::set<std::string, std::less<>> codes{"ko", "en", "ru", "uk", "fr", "de", "es", "pt",
                                                          "it", "tr", "el", "he", "ar", "hi", "pl", "cs"};
    return codes;
}

const std::set<std::string, std::less<>>& CrossoverLetterModel::apart() {
    static const std::set<std::string, std::less<>> codes{"vi"};
    return codes;
}

void CrossoverLetterModel::setClock(std::shared_ptr<platform::Clock> clock) {
    auto& state = shared();
    std::lock_guard guard(state.lock);
    state.clock = clock ? std::move(clock) : platform::Clock::system();
}

void CrossoverLetterModel::setEnvironment(Environment environment) {
    if (!environment) return;
    auto& state = shared();
    std::lock_guard guard(state.lock);
    state.environment = std::move(environment);
}

void CrossoverLetterModel::forgetAll() {
    auto& state = shared();
    std::lock_guard guard(state.lock);
    state.choice.reset();
    state.choiceAt.reset();
    state.loaded.clear();
    state.asked.clear();
    state.answered.clear();
}

std::optional<CrossoverLetterModel::Choice> CrossoverLetterModel::choice() {
    auto& state = shared();
    Environment environment;
    platform::Clock::Instant now;
    {
        std::lock_guard guard(state.lock);
        now = state.clock->now();
        if (state.choiceAt && now - *state.choiceAt < recheck) return state.choice;
        environment = state.environment;
    }
    std::optional<Choice> made;
    const auto variable = environment("CROSSOVER_LETTERS");
    if (variable == "model") made = Choice{false};
    else if (variable == "all") made = Choice{true};
    else if (variable == "table") made = std::nullopt;
    else if (LetterPacks::settings().chatLetters()) made = Choice{false};
    std::lock_guard guard(state.lock);
    state.choice = made;
    state.choiceAt = now;
    return made;
}

std::shared_ptr<const CrossoverLetterModel> CrossoverLetterModel::of(const KeyboardLanguage& language) {
    auto& state = shared();
    platform::Clock::Instant now;
    std::optional<std::vector<std::int64_t>> cachedStamp;
    {
        std::lock_guard guard(state.lock);
        now = state.clock->now();
        const auto found = state.loaded.find(language.code);
        if (found != state.loaded.end()) {
            if (now - found->second.at < recheck) return found->second.model;
            cachedStamp = found->second.stamp;
        }
    }
    std::optional<std::filesystem::path> file;
    std::vector<std::int64_t> stamp;
    for (const auto& name : LetterPacks::names(language)) {
        const auto path = LetterPacks::file(name);
        if (!path) continue;
        const auto seen = LetterPacks::stamp(*path);
        if (!seen) continue;
        file = path;
        stamp = *seen;
        break;
    }
    if (file && cachedStamp && *cachedStamp == stamp) {
        std::lock_guard guard(state.lock);
        auto& entry = state.loaded[language.code];
        entry.at = now;
        return entry.model;
    }
    std::shared_ptr<const CrossoverLetterModel> model;
    if (file)
        if (auto bytes = readFile(*file)) model = read(std::move(*bytes), language);
    std::optional<std::string> ask;
    {
        std::lock_guard guard(state.lock);
        state.loaded[language.code] = Loaded{model, file ? stamp : std::vector<std::int64_t>{}, now};
        if (!model && state.choice) {
            const auto pack = LetterPacks::pack(language);
            if (pack && state.asked.insert(*pack).second) ask = pack;
        }
    }
    if (ask) LetterPacks::want(*ask);
    return model;
}

std::optional<float> CrossoverLetterModel::cost(const std::vector<std::string>& letters,
                                                const KeyboardLanguage& language, bool whole) {
    const auto chosen = choice();
    if (!chosen) return std::nullopt;
    if (!chosen->everyLanguage && !measuredLanguages().contains(language.base())) return std::nullopt;
    const auto model = of(language);
    if (!model) return std::nullopt;
    {
        auto& state = shared();
        std::lock_guard guard(state.lock);
        state.answered.insert(language.code);
    }
    return model->cost(letters, whole);
}

CrossoverLetterModel::Weighing CrossoverLetterModel::weighing(const KeyboardLanguage& language) {
    if (!measuredLanguages().contains(language.base())) return Weighing::unmeasured;
    return of(language) ? Weighing::weighed : Weighing::missing;
}

bool CrossoverLetterModel::pairs(const KeyboardLanguage& a, const KeyboardLanguage& b) {
    return !apart().contains(a.base()) && !apart().contains(b.base());
}

std::set<std::string> CrossoverLetterModel::used() {
    auto& state = shared();
    std::lock_guard guard(state.lock);
    return state.answered;
}

}  // namespace velmoran
