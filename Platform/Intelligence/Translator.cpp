/*
 * Keeps the process-wide translator in a mutex-guarded slot that starts as a MachineTranslator,
 * and maps statuses to and from their raw names through one table. MachineTranslator reports every
 * pair as unsupported. Its sessions throw notInstalled on every translate, unless the stop token
 * has already ended the call.
 */
#include "Platform/Intelligence/Translator.hpp"

#include <array>
#include <mutex>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

// rawValue and fromTranslationStatusRaw both walk this table, so each name listed here converts
// both ways.
constexpr std::array<std::pair<TranslationStatus, std::string_view>, 3> statusNames = {{
    {TranslationStatus::installed, "installed"},
    {TranslationStatus::supported, "supported"},
    {TranslationStatus::unsupported, "unsupported"},
}};

std::mutex& currentLock() {
    // The mutex and the slot are allocated and never deleted, so they are never destroyed and can
    // still be used while statics are being torn down at exit.
    static std::mutex* const m = new std::mutex;
    return *m;
}

std::shared_ptr<Translator>& currentSlot() {
    static auto* const slot = new std::shared_ptr<Translator>(std::make_shared<MachineTranslator>());
    return *slot;
}

class FailingSession : public TranslationSession {
public:
    bool canRequestDownloads() const override { return true; }
    std::string translate(std::string_view, std::stop_token token) override {
        // The token is checked first, so a call whose token has stopped ends there, before the
        // not-installed error is thrown.
        checkCancelled(token);
        throw TranslationError(TranslationError::Case::notInstalled);
    }
    void cancel() override {}
};

}  // namespace

std::string_view rawValue(TranslationStatus status) {
    for (const auto& [s, name] : statusNames) {
        if (s == status) return name;
    }
    // Only a value outside the table reaches this line, and it reads as unsupported.
    return "unsupported";
}

std::optional<TranslationStatus> fromTranslationStatusRaw(std::string_view raw) {
    for (const auto& [s, name] : statusNames) {
        if (name == raw) return s;
    }
    // A name not in the table, including one that differs only in case, gives nothing.
    return std::nullopt;
}

const char* TranslationError::what() const noexcept {
    switch (case_) {
        case Case::notInstalled: return "the languages are not installed";
        case Case::unsupportedPair: return "the language pair is not supported";
        case Case::failed: return "the translation failed";
    }
    return "the translation failed";
}

std::shared_ptr<Translator> Translator::current() {
    std::lock_guard guard(currentLock());
    return currentSlot();
}

void Translator::setCurrent(std::shared_ptr<Translator> translator) {
    // A null translator puts the machine one back, so current never returns null. The replacement
    // is built before the lock is taken.
    if (!translator) translator = std::make_shared<MachineTranslator>();
    std::lock_guard guard(currentLock());
    currentSlot() = std::move(translator);
}

bool MachineTranslator::offered() const { return true; }

TranslationStatus MachineTranslator::status(std::string_view, std::string_view) {
    return TranslationStatus::unsupported;
}

std::shared_ptr<TranslationSession> MachineTranslator::session(std::string_view, std::string_view) {
    return std::make_shared<FailingSession>();
}

// --- scripted -------------------------------------------------------------------

}  // namespace velmoran::platform
