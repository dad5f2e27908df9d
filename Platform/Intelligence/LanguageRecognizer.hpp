#pragma once
// Our stand-in for the platform's language recognizer: a text in, a few
// language hypotheses with probabilities out, optionally held to a set of
// allowed languages and steered by prior weights. Languages are lower-case
// ISO 639-1 base codes ("en", "ko", "nb").
//
// The default recognizer is real (CLD2). Tests install a scripted one that
// gives exact hypotheses and remembers what it was asked.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

// Language code -> probability in [0, 1].
using LanguageHypotheses = std::map<std::string, double>;
// Language code -> prior weight.
using LanguageHints = std::map<std::string, double>;

class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;

    // Only these languages may be answered; empty allows every language.
    virtual void setLanguageConstraints(std::vector<std::string> languages) = 0;
    virtual void setLanguageHints(LanguageHints hints) = 0;
    virtual void processString(std::string_view text) = 0;
    // At most `maximum` hypotheses, the most probable ones.
    virtual LanguageHypotheses languageHypotheses(std::size_t maximum) const = 0;

    using Factory = std::function<std::unique_ptr<LanguageRecognizer>()>;
    // A fresh recognizer from the installed factory, else the CLD2 one.
    static std::unique_ptr<LanguageRecognizer> make();
    // Installs the factory `make` uses; an empty one restores the default.
    static void setFactory(Factory factory);
};

// CLD2 underneath. CLD2 reports the share of the text in each of up to three
// languages and whether its first answer is reliable; a share becomes the
// probability, halved when CLD2 calls the answer unreliable, so that a word
// or two never reads as certain. Constraints drop the other languages and
// spread the dropped share over the ones kept; hints are priors: each
// probability is multiplied by its language's weight (the smallest weight
// given for a language without one) and the whole is scaled back to the mass
// it had. CLD2's codes are brought to ours ("no" and "nn" stay apart: "no"
// becomes "nb"; "iw" becomes "he"; regions and scripts are dropped).
class Cld2LanguageRecognizer final : public LanguageRecognizer {
public:
    void setLanguageConstraints(std::vector<std::string> languages) override;
    void setLanguageHints(LanguageHints hints) override;
    void processString(std::string_view text) override;
    LanguageHypotheses languageHypotheses(std::size_t maximum) const override;

    // What CLD2 itself says of a text, before constraints and hints.
    static LanguageHypotheses detected(std::string_view text);

private:
    static LanguageHypotheses read(std::string_view text);
    std::vector<std::string> constraints_;
    LanguageHints hints_;
    LanguageHypotheses detected_;
};

class ScriptedLanguageRecognizer final : public LanguageRecognizer {
public:
    // One question put to a scripted recognizer.
    struct Asked {
        std::vector<std::string> constraints;
        LanguageHints hints;
        std::string text;
        std::size_t maximum = 0;
    };

    // The answers, shared by every recognizer a test's factory makes.
    class Script {
    public:
        // The hypotheses for every text without an answer of its own.
        void answer(LanguageHypotheses hypotheses);
        void answer(std::string text, LanguageHypotheses hypotheses);
        std::vector<Asked> asked() const;

        LanguageHypotheses reply(const Asked& question);

    private:
        mutable std::mutex mutex_;
        LanguageHypotheses otherwise_;
        std::map<std::string, LanguageHypotheses, std::less<>> byText_;
        std::vector<Asked> asked_;
    };

    explicit ScriptedLanguageRecognizer(std::shared_ptr<Script> script);

    void setLanguageConstraints(std::vector<std::string> languages) override;
    void setLanguageHints(LanguageHints hints) override;
    void processString(std::string_view text) override;
    // The script's hypotheses exactly as given, without the languages the
    // constraints rule out, cut to the `maximum` most probable.
    LanguageHypotheses languageHypotheses(std::size_t maximum) const override;

    static Factory factory(std::shared_ptr<Script> script);

private:
    std::shared_ptr<Script> script_;
    Asked question_;
};

}  // namespace velmoran::platform
