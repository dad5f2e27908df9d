#pragma once
// The system's on-device translator, as the kit expects of it: whether the
// system offers on-device translation at all, the status of a language pair
// under the most faithful strategy, sessions over installed languages that
// translate one text and can be cancelled, and whether a session would have
// to download languages first (the kit never lets it).
//
// This machine has no offline translator: the default (MachineTranslator)
// has no pair installed. ScriptedTranslator (Platform/Simulation) stands in
// for one in tests and in the helper's test mode. The process-wide translator is Translator::current().
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

enum class TranslationStatus {
    installed,    // both languages are on the device
    supported,    // the pair can be translated once languages are downloaded
    unsupported,  // the pair cannot be translated on the device
};

std::string_view rawValue(TranslationStatus status);
std::optional<TranslationStatus> fromTranslationStatusRaw(std::string_view raw);

// A session's failure other than cancellation.
class TranslationError : public std::exception {
public:
    enum class Case { notInstalled, unsupportedPair, failed };
    explicit TranslationError(Case c) : case_(c) {}
    Case kind() const { return case_; }
    const char* what() const noexcept override;

private:
    Case case_;
};

class TranslationSession {
public:
    virtual ~TranslationSession() = default;
    // Whether translating would first ask to download languages.
    virtual bool canRequestDownloads() const = 0;
    // The text in the target language. Throws TranslationError, or Cancelled
    // once cancel() has been called or `token` stops.
    virtual std::string translate(std::string_view text, std::stop_token token = {}) = 0;
    // Ends a translation in progress (and every later one) with Cancelled.
    // Safe from any thread.
    virtual void cancel() = 0;
};

class Translator {
public:
    virtual ~Translator() = default;

    // Whether this system offers on-device translation at all (the platform
    // version the kit needs).
    virtual bool offered() const = 0;
    // The status of translating from one language code to another.
    virtual TranslationStatus status(std::string_view from, std::string_view to) = 0;
    // A session over the installed source language and the target.
    virtual std::shared_ptr<TranslationSession> session(std::string_view from, std::string_view to) = 0;

    // The process-wide translator: this machine's truthful one unless replaced.
    static std::shared_ptr<Translator> current();
    static void setCurrent(std::shared_ptr<Translator> translator);
};

// This machine: the service is there but no language is installed, so every
// pair is unsupported and a session fails at once.
class MachineTranslator : public Translator {
public:
    bool offered() const override;
    TranslationStatus status(std::string_view from, std::string_view to) override;
    std::shared_ptr<TranslationSession> session(std::string_view from, std::string_view to) override;
};

}  // namespace velmoran::platform
