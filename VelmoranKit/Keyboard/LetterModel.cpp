/*
 * Loads and queries letter n-gram tables. `make` parses the packed text into an alphabet index and
 * a byte table sized for its order, and `of` caches one model per base language code behind a
 * mutex. `probability` turns the letter and up to two context letters into one table index and
 * decodes that byte. `KoreanJamoModel` does the same with a fixed 33-jamo trigram table, decoded
 * once.
 */
#include "VelmoranKit/Keyboard/LetterModel.hpp"

#include <charconv>
#include <cmath>
#include <mutex>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/LetterTables.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"

namespace velmoran {

namespace {

// The largest table the alphabets ask for is 34,848 bytes; packed text past
// this is no table of ours.
constexpr std::size_t mostPacked = 1 << 20;

// A byte decodes to exp(-b/32): 0 gives 1, 32 gives about 0.368, and 255 gives about 0.00035.
double coded(std::uint8_t b) { return std::exp(-static_cast<double>(b) / 32); }

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const LetterModel>, std::less<>> models;
};

Cache& cache() {
    static Cache shared;
    return shared;
}

}  // namespace

std::shared_ptr<const LetterModel> LetterModel::make(std::string_view packed) {
    // Oversized input is rejected before any parsing or decoding.
    if (packed.size() > mostPacked) return nullptr;
    const auto first = packed.find('\n');
    if (first == std::string_view::npos) return nullptr;
    const auto second = packed.find('\n', first + 1);
    if (second == std::string_view::npos) return nullptr;
    const std::string_view alphabet = packed.substr(0, first);
    std::string_view orderText = packed.substr(first + 1, second - first - 1);
    // A leading "+" is dropped here because `from_chars` does not accept one.
    if (!orderText.empty() && orderText.front() == '+') orderText.remove_prefix(1);
    int order = 0;
    const auto [end, error] = std::from_chars(orderText.data(), orderText.data() + orderText.size(), order);
    // The whole order line must be an integer; trailing text or an empty line rejects the pack.
    if (orderText.empty() || error != std::errc() || end != orderText.data() + orderText.size()) return nullptr;
    const auto bytes = Packed::text(packed.substr(second + 1));
    if (!bytes) return nullptr;
    // Built with `new` because the constructor is private, which `make_shared` cannot reach.
    std::shared_ptr<LetterModel> model(new LetterModel());
    const std::u32string letters = platform::toUtf32(alphabet);
    for (std::size_t i = 0; i < letters.size(); ++i)
        model->index_.emplace(platform::fromScalar(letters[i]), static_cast<int>(i));
    const auto n = static_cast<std::size_t>(letters.size());
    if (n == 0) return nullptr;
    // Each context has one extra slot for "no letter". With 26 letters, order 3 needs 26·27·27 =
    // 18,954 bytes; any other order is sized as a bigram table of 26·27 = 702 bytes.
    const std::size_t size = order == 3 ? n * (n + 1) * (n + 1) : n * (n + 1);
    if (bytes->size() != size) return nullptr;
    model->count_ = static_cast<int>(n);
    model->order_ = order;
    model->table_.assign(bytes->begin(), bytes->end());
    return model;
}

std::shared_ptr<const LetterModel> LetterModel::of(std::string_view code) {
    // The code is cut at its first "-", so "pt-PT" caches as "pt"; a code without "-" is used
    // whole.
    const std::string key(code.substr(0, code.find('-')));
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto found = c.models.find(key); found != c.models.end()) return found->second;
    }
    const auto packed = LetterTables::packed(key);
    // Failures are not cached, so a missing or malformed table is tried again on the next call.
    if (!packed) return nullptr;
    auto model = make(*packed);
    if (!model) return nullptr;
    std::lock_guard lock(c.mutex);
    c.models[key] = model;
    return model;
}

std::optional<int> LetterModel::position(std::string_view letter) const {
    if (auto found = index_.find(letter); found != index_.end()) return found->second;
    return std::nullopt;
}

std::optional<int> LetterModel::place(std::string_view letter) const {
    if (auto p = position(letter)) return p;
    // Letters longer than 64 bytes are not folded; they read as no letter.
    if (letter.size() > 64) return std::nullopt;
    const std::string folded = platform::folded(letter);
    return position(platform::prefixCharacters(folded, 1));
}

double LetterModel::probability(std::string_view letter, std::optional<std::string_view> after,
                                std::optional<std::string_view> before) const {
    const auto c = position(letter);
    // A letter outside the alphabet gets a small fixed probability rather than zero.
    if (!c) return 0.0005;
    const auto n = static_cast<std::size_t>(count_);
    // A context letter that cannot be placed uses slot n, the same as no context at all.
    const std::size_t p = after ? static_cast<std::size_t>(place(*after).value_or(count_)) : n;
    std::size_t at = 0;
    if (order_ == 3) {
        // The earlier letter counts only when the immediate one is given.
        const std::size_t q = after && before ? static_cast<std::size_t>(place(*before).value_or(count_)) : n;
        // For example, with n = 26, no earlier letter (q = 26), p = 4 and c = 0: (26·27 + 4)·26 =
        // 18,356, inside the 18,954 bytes.
        at = ((q * (n + 1)) + p) * n + static_cast<std::size_t>(*c);
    } else {
        at = p * n + static_cast<std::size_t>(*c);
    }
    // An index past the table gives the same fallback as an unknown letter.
    return at < table_.size() ? coded(table_[at]) : 0.0005;
}

namespace KoreanJamoModel {

namespace {

std::optional<std::size_t> positionOf(char32_t j) {
    const auto at = jamo.find(j);
    if (at == std::u32string_view::npos) return std::nullopt;
    return at;
}

}  // namespace

std::vector<std::uint8_t> decode(std::string_view base64) {
    const auto bytes = Packed::bytes(base64);
    // A missing or wrongly sized table decodes to zeros, which `coded` reads as 1 for every jamo.
    if (!bytes || bytes->size() != tableSize) return std::vector<std::uint8_t>(tableSize, 0);
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

const std::vector<std::uint8_t>& table() {
    // Decoded on first use and kept for the life of the process.
    static const std::vector<std::uint8_t> decoded = decode(KeyboardData::koreanJamoTable());
    return decoded;
}

double probability(char32_t of, std::optional<char32_t> after, std::optional<char32_t> before) {
    const auto c = positionOf(of);
    if (!c) return 0;
    // Index 33 means no letter. The largest index, (33 + 34·33)·33 + 32 = 38,147, is the last of
    // the 38,148 entries.
    const std::size_t a = after ? positionOf(*after).value_or(33) : 33;
    const std::size_t b = after && before ? positionOf(*before).value_or(33) : 33;
    return coded(table()[((a + 34 * b) * 33) + *c]);
}

}  // namespace KoreanJamoModel

}  // namespace velmoran
