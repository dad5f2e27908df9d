/*
 * Guesses the languages of a text with CLD2, and offers a scripted recognizer for tests; make
 * returns whatever the installed factory builds, otherwise CLD2. In the CLD2 recognizer,
 * processString detects and stores probabilities right away, caching them per thread by text.
 * languageHypotheses then drops codes outside the constraints, reweights by hints, rescales to the
 * detected total and keeps the most probable. Constraints and hints are read only at query time,
 * so their order relative to processString does not matter. The scripted recognizer records each
 * question in a Script that it shares and answers from it.
 */
#include "Platform/Intelligence/LanguageRecognizer.hpp"

#include <algorithm>
#include <climits>
#include <utility>

#include "Platform/Foundation/RecentResults.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Published.hpp"
#include "Platform/Foundation/Utf8.hpp"

// CLD2's public header uses FILE without including <cstdio>.
#include <cstdio>
#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

namespace velmoran::platform {

namespace {

// Published lets make read the factory while setFactory swaps it out.
Published<LanguageRecognizer::Factory>& installedFactory() {
    static Published<LanguageRecognizer::Factory> factory;
    return factory;
}

// The `maximum` most probable; equal probabilities in code order.
LanguageHypotheses mostProbable(const LanguageHypotheses& all, std::size_t maximum) {
    // Ties keep code order thanks to the stable sort: for {de:.3, en:.3, fr:.4} with maximum 2,
    // the result is fr and de.
    if (all.size() <= maximum) return all;
    std::vector<std::pair<std::string, double>> sorted(all.begin(), all.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    sorted.resize(maximum);
    return LanguageHypotheses(sorted.begin(), sorted.end());
}

// CLD2's code as ours: base code only, lower case, with the old codes CLD2
// still uses replaced. Nothing for "unknown" and for CLD2's script-only
// pseudo-languages.
std::string ourCode(const char* cld2Code) {
    if (cld2Code == nullptr) return {};
    std::string code;
    // Reading stops at '-' or '_', so "zh-Hant" gives "zh"; any other non-letter means the code is
    // not a language.
    for (const char* p = cld2Code; *p != '\0' && *p != '-' && *p != '_'; ++p) {
        const char c = *p;
        if (c >= 'A' && c <= 'Z') {
            code.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c >= 'a' && c <= 'z') {
            code.push_back(c);
        } else {
            return {};
        }
    }
    // Only 2- or 3-letter codes are kept.
    if (code.size() < 2 || code.size() > 3 || code == "un" || code == "xx" || code == "xxx") return {};
    if (code == "no") return "nb";
    if (code == "iw") return "he";
    if (code == "jw") return "jv";
    if (code == "in") return "id";
    return code;
}

// Whether CLD2's check of "interchange-valid" text refuses the scalar: the
// controls other than tab, LF, FF and CR, DEL, the C1 controls (U+0085 among
// them) and the noncharacters.
bool refusedByCld2(char32_t scalar) {
    if (scalar < 0x20) return scalar != '\t' && scalar != '\n' && scalar != '\f' && scalar != '\r';
    if (scalar >= 0x7F && scalar <= 0x9F) return true;
    if (scalar >= 0xFDD0 && scalar <= 0xFDEF) return true;
    // This matches the last two scalars of every plane: U+FFFE, U+FFFF, U+1FFFE and so on.
    return (scalar & 0xFFFE) == 0xFFFE;
}

// Valid UTF-8 with every scalar CLD2 would refuse turned into a space (one
// such character makes it refuse the whole text). Copies only when needed.
std::string_view cleanedForCld2(std::string_view text, std::string& storage) {
    // The first refused scalar starts a copy of everything before it; after that, each scalar is
    // copied as-is or replaced by one space. "a\x01b" gives "a b". The returned view may point
    // into storage, so storage has to outlive it.
    std::size_t i = 0;
    bool copying = false;
    while (i < text.size()) {
        std::size_t next = i;
        // The input is valid UTF-8 here because read repairs it first.
        const char32_t scalar = Utf8::next(text, next);
        const std::size_t length = next - i;
        const bool refused = refusedByCld2(scalar);
        if (refused && !copying) {
            storage.assign(text.substr(0, i));
            copying = true;
        }
        if (copying) {
            if (refused) storage.push_back(' ');
            else storage.append(text.substr(i, length));
        }
        i += length;
    }
    return copying ? std::string_view(storage) : text;
}

}  // namespace

std::unique_ptr<LanguageRecognizer> LanguageRecognizer::make() {
    const auto factory = installedFactory().load();
    // A factory that returns null also falls back to CLD2.
    if (factory && *factory) {
        if (auto made = (*factory)()) return made;
    }
    return std::make_unique<Cld2LanguageRecognizer>();
}

void LanguageRecognizer::setFactory(Factory factory) {
    if (factory) {
        installedFactory().store(std::make_shared<const Factory>(std::move(factory)));
    } else {
        // Clearing the factory makes make build CLD2 recognizers again.
        installedFactory().store(nullptr);
    }
}

// --- CLD2 --------------------------------------------------------------------

void Cld2LanguageRecognizer::setLanguageConstraints(std::vector<std::string> languages) {
    constraints_ = std::move(languages);
}

void Cld2LanguageRecognizer::setLanguageHints(LanguageHints hints) { hints_ = std::move(hints); }

void Cld2LanguageRecognizer::processString(std::string_view text) { detected_ = detected(text); }

LanguageHypotheses Cld2LanguageRecognizer::detected(std::string_view text) {
    // CLD2's answer depends on the text alone, and a run asks about the same
    // draft and candidates many times over.
    thread_local RecentResults<LanguageHypotheses> recent;
    // The cache is per thread, keyed by text, so it needs no lock.
    return recent.get(text, [&] { return read(text); });
}

LanguageHypotheses Cld2LanguageRecognizer::read(std::string_view text) {
    std::string repaired;
    if (!isValidUtf8(text)) {
        repaired = repairUtf8(text);
        text = repaired;
    }
    std::string cleaned;
    text = cleanedForCld2(text, cleaned);
    // CLD2 takes an int length, and the cut falls on a whole scalar.
    text = Utf8::prefix(text, static_cast<std::size_t>(INT_MAX));
    if (text.empty()) return {};

    CLD2::Language languages[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
    int percents[3] = {0, 0, 0};
    double scores[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    // CLD2 gets no hints of its own; the recognizer's hints are applied afterward, in
    // languageHypotheses.
    const CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::ExtDetectLanguageSummaryCheckUTF8(text.data(), static_cast<int>(text.size()), true, &hints,
                                            CLD2::kCLDFlagBestEffort, languages, percents, scores,
                                            nullptr, &textBytes, &reliable, &validPrefix);
    // A text CLD2 refused part of was not looked at: its results are not
    // written, so there is nothing to read.
    if (validPrefix < static_cast<int>(text.size())) return {};
    LanguageHypotheses result;
    for (int i = 0; i < 3; ++i) {
        const std::string code = ourCode(CLD2::LanguageCode(languages[i]));
        if (code.empty() || percents[i] <= 0) continue;
        // A percentage becomes a share that is halved when CLD2 is unsure: 80% unreliable gives
        // 0.4.
        const double share = std::clamp(percents[i] / 100.0, 0.0, 1.0) * (reliable ? 1.0 : 0.5);
        // Two slots that map to the same code (such as "no" and "nb", both nb) are summed, capped
        // at 1.
        result[code] = std::min(1.0, result[code] + share);
    }
    return result;
}

LanguageHypotheses Cld2LanguageRecognizer::languageHypotheses(std::size_t maximum) const {
    LanguageHypotheses kept;
    // mass is the total detected probability, before constraints are applied.
    double mass = 0;
    for (const auto& [code, p] : detected_) {
        mass += p;
        if (constraints_.empty() ||
            std::find(constraints_.begin(), constraints_.end(), code) != constraints_.end()) {
            kept[code] = p;
        }
    }
    double keptMass = 0;
    for (const auto& [code, p] : kept) keptMass += p;
    if (keptMass <= 0) return {};

    if (!hints_.empty()) {
        // The smallest non-negative hint weight stands in for languages that have no hint or a
        // negative one; when there is none, it stays 0.
        double smallest = 0;
        bool first = true;
        for (const auto& [code, w] : hints_) {
            if (w < 0) continue;
            if (first || w < smallest) smallest = w;
            first = false;
        }
        double weighted = 0;
        for (auto& [code, p] : kept) {
            const auto hint = hints_.find(code);
            const double w = (hint != hints_.end() && hint->second >= 0) ? hint->second : smallest;
            p *= w;
            weighted += p;
        }
        // Every weight zero says nothing; keep the shares as they were.
        if (weighted > 0) {
            // The shares are renormalized to keptMass. With kept en .6 and fr .2 and hints en 1
            // and fr 3, weighted is 1.2, so en and fr both become .4.
            for (auto& [code, p] : kept) p = p / weighted * keptMass;
        } else {
            for (auto& [code, p] : kept) p = detected_.at(code);
        }
    }
    // The result is rescaled to the whole detected mass. With detected en .5 and de .3 and a
    // constraint of en only, en becomes .8.
    for (auto& [code, p] : kept) p = std::min(1.0, p / keptMass * mass);
    return mostProbable(kept, maximum);
}

// --- scripted ----------------------------------------------------------------

void ScriptedLanguageRecognizer::Script::answer(LanguageHypotheses hypotheses) {
    std::lock_guard lock(mutex_);
    // This is the answer for any text that has no answer of its own.
    otherwise_ = std::move(hypotheses);
}

void ScriptedLanguageRecognizer::Script::answer(std::string text, LanguageHypotheses hypotheses) {
    std::lock_guard lock(mutex_);
    byText_[std::move(text)] = std::move(hypotheses);
}

std::vector<ScriptedLanguageRecognizer::Asked> ScriptedLanguageRecognizer::Script::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

LanguageHypotheses ScriptedLanguageRecognizer::Script::reply(const Asked& question) {
    std::lock_guard lock(mutex_);
    // Every question is recorded, including ones answered by the default.
    asked_.push_back(question);
    const auto found = byText_.find(question.text);
    return found != byText_.end() ? found->second : otherwise_;
}

ScriptedLanguageRecognizer::ScriptedLanguageRecognizer(std::shared_ptr<Script> script)
    : script_(script ? std::move(script) : std::make_shared<Script>()) {}

void ScriptedLanguageRecognizer::setLanguageConstraints(std::vector<std::string> languages) {
    question_.constraints = std::move(languages);
}

void ScriptedLanguageRecognizer::setLanguageHints(LanguageHints hints) { question_.hints = std::move(hints); }

void ScriptedLanguageRecognizer::processString(std::string_view text) { question_.text = std::string(text); }

// Constraints filter the scripted answer, while hints are only recorded in the question.
LanguageHypotheses ScriptedLanguageRecognizer::languageHypotheses(std::size_t maximum) const {
    Asked question = question_;
    question.maximum = maximum;
    LanguageHypotheses answer = script_->reply(question);
    if (!question.constraints.empty()) {
        std::erase_if(answer, [&](const auto& entry) {
            return std::find(question.constraints.begin(), question.constraints.end(), entry.first) ==
                   question.constraints.end();
        });
    }
    return mostProbable(answer, maximum);
}

LanguageRecognizer::Factory ScriptedLanguageRecognizer::factory(std::shared_ptr<Script> script) {
    // Every recognizer this factory makes shares the one script, so a test can answer and read
    // questions in one place.
    return [script = std::move(script)]() -> std::unique_ptr<LanguageRecognizer> {
        return std::make_unique<ScriptedLanguageRecognizer>(script);
    };
}

}  // namespace velmoran::platform
