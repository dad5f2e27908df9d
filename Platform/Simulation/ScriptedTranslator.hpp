#pragma once
// A translator for tests and the helper's test mode.
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Intelligence/Translator.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

// A translator that answers from a script: installed pairs with canned
// answers, pairs that would need a download, a delay before every answer on
// the injected clock (Duration::max() hangs until cancelled) and an optional
// error every answer ends with. Safe to configure from one thread while
// sessions run on others.
class ScriptedTranslator : public Translator {
public:
    explicit ScriptedTranslator(std::shared_ptr<Clock> clock = Clock::system());

    // --- the script ---
    void setOffered(bool offered);
    // Installs the pair; `answers` maps a source text to its translation. A
    // text without an answer fails with TranslationError::failed.
    void install(std::string from, std::string to, std::map<std::string, std::string> answers = {});
    // The pair can be had only by downloading: status supported, and its
    // sessions say they would request downloads.
    void offerDownload(std::string from, std::string to);
    void setDelay(Clock::Duration delay);
    // The error every translation ends with (after the delay); nullptr for none.
    void setError(std::exception_ptr error);

    // --- what happened ---
    int statusAsks() const;
    int sessionsMade() const;
    // Texts handed to translate, in order.
    std::vector<std::string> asked() const;
    int cancels() const;
    // Translations still in progress.
    int running() const;

    // --- Translator ---
    bool offered() const override;
    TranslationStatus status(std::string_view from, std::string_view to) override;
    std::shared_ptr<TranslationSession> session(std::string_view from, std::string_view to) override;

private:
    class Session;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velmoran::platform
