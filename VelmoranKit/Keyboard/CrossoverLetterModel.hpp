#pragma once
// One language's letter n-gram model from a downloaded letter pack: the cost
// of a letter sequence with back-off. Process-wide: whether letter models are
// used at all, and a per-language cache that notices packs added, changed or
// removed and asks for a missing one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LetterPacks.hpp"

namespace velmoran {

class CrossoverLetterModel {
public:
    struct Choice {
        bool everyLanguage = false;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    enum class Weighing { weighed, missing, unmeasured };
    using Environment = LetterPacks::Environment;

    // The model of a pack file's bytes, or nothing when the file breaks a rule
    // of the format (or its keys would not fit 32 bits).
    static std::shared_ptr<const CrossoverLetterModel> read(std::string bytes, const KeyboardLanguage& language);

    // The letters' cost in nats; with `whole` the word's end is weighed too.
    float cost(const std::vector<std::string>& letters, bool whole) const;

    const KeyboardLanguage& language() const { return language_; }
    int order() const { return order_; }
    std::uint32_t base() const { return base_; }

    // ---- process-wide ------------------------------------------------------
    // Absent: letter models are off ("table").
    static std::optional<Choice> choice();
    // The cached model of a language, loading or reloading its pack when due.
    static std::shared_ptr<const CrossoverLetterModel> of(const KeyboardLanguage& language);
    // The cost under the language's model, when the choice lets one weigh it.
    static std::optional<float> cost(const std::vector<std::string>& letters, const KeyboardLanguage& language,
                                     bool whole);
    static Weighing weighing(const KeyboardLanguage& language);
    // False when either side is kept apart from letter weighing.
    static bool pairs(const KeyboardLanguage& a, const KeyboardLanguage& b);
    // Language codes whose model has given a cost in this process.
    static std::set<std::string> used();

    static const std::set<std::string, std::less<>>& measuredLanguages();
    static const std::set<std::string, std::less<>>& apart();
    // The change thresholds measured with letter models, by pair key "from>to".
    static const std::map<std::string, float, std::less<>>& thresholds();

    // The monotonic clock of the 5 s re-checks and the environment reader;
    // the system's by default.
    static void setClock(std::shared_ptr<platform::Clock> clock);
    static void setEnvironment(Environment environment);
    // Forgets the choice, the cache and what was asked and answered.
    static void forgetAll();

private:
    struct Level {
        std::size_t grams = 0;
        std::uint32_t gramCount = 0;
        std::size_t gramLP = 0;
        std::size_t contexts = 0;
        std::uint32_t contextCount = 0;
        std::size_t contextBack = 0;
    };

    CrossoverLetterModel() = default;
    float lnp(std::uint32_t symbol, std::uint64_t history) const;
    std::optional<std::uint32_t> symbolOf(const std::string& letter) const;

    KeyboardLanguage language_;
    int order_ = 1;
    std::map<std::string, std::uint32_t, std::less<>> symbols_;
    std::uint32_t base_ = 0;
    std::vector<std::uint64_t> powers_;
    std::string data_;
    std::vector<Level> levels_;
    std::vector<float> unigram_;
    std::vector<float> lpBook_;
    std::vector<float> backBook_;
};

}  // namespace velmoran
