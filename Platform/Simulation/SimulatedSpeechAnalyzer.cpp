/*
 * Plays a scripted speech service: one lock guards the script, the fetched and reserved locales
 * and two counters, and every query answers from them. An installation request reports
 * quarter-step progress to its observer and, through a weak pointer back to the analyzer, records
 * its locale as fetched. Each analysis reads audio buffers on a task and yields one more word of
 * the transcript per non-empty buffer. Finalizing waits until that reader marks the input done,
 * then yields the whole transcript as final or fails the results. Setting a script forgets every
 * fetched locale.
 */
#include "Platform/Simulation/SimulatedSpeechAnalyzer.hpp"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {

namespace {

// Splits only on spaces, newlines and tabs; runs of them collapse and no empty word is kept, so "
// a  b\n" gives {"a", "b"} and an empty or all-blank text gives none.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

}  // namespace

// --- SimulatedSpeechAnalyzer ----------------------------------------------------

class SimulatedSpeechAnalyzer::Request final : public AssetInstallationRequest {
public:
    // The owner is weak, so a request that outlives its analyzer still runs but records nothing.
    Request(std::weak_ptr<SimulatedSpeechAnalyzer> owner, std::string locale, bool fails)
        : owner_(std::move(owner)), locale_(std::move(locale)), fails_(fails) {}

    void observe(std::function<void(double)> fn) override {
        std::lock_guard lock(mutex_);
        observer_ = std::move(fn);
    }

    // With downloadFails the error comes after the 0.75 report and before the locale is recorded;
    // otherwise the locale is recorded before 1.0 is reported, so an observer seeing 1.0 already
    // finds the status installed.
    void downloadAndInstall(std::stop_token token) override {
        for (double fraction : {0.25, 0.5, 0.75}) {
            checkCancelled(token);
            report(fraction);
        }
        if (fails_) throw SpeechError("the speech assets could not be downloaded");
        checkCancelled(token);
        if (auto owner = owner_.lock()) owner->installed(locale_);
        report(1.0);
    }

private:
    // The observer is copied under the lock and called outside it, so the callback may call
    // observe without blocking on this mutex.
    void report(double fraction) {
        std::function<void(double)> fn;
        {
            std::lock_guard lock(mutex_);
            fn = observer_;
        }
        if (fn) fn(fraction);
    }

    std::weak_ptr<SimulatedSpeechAnalyzer> owner_;
    std::string locale_;
    bool fails_;
    std::mutex mutex_;
    std::function<void(double)> observer_;
};

class SimulatedSpeechAnalyzer::Analysis final : public SpeechAnalysis {
public:
    // words_ is declared before transcript_, so it is built from the parameter before the
    // parameter is moved.
    Analysis(std::string transcript, bool fails) : words_(words(transcript)), transcript_(std::move(transcript)), fails_(fails) {
        auto [stream, continuation] = makeStream<SpeechResult>();
        results_ = std::move(stream);
        state_ = std::make_shared<State>(std::move(continuation));
    }

    ~Analysis() override { cancelAndFinishNow(); }

    void prepareToAnalyze(const AudioFormat&) override {}

    // The task gets its own copies of the shared state and the word list, and a shared pointer to
    // the input; the stop callback cancels the input so a blocked next() returns when the reader
    // is cancelled.
    void start(Stream<AnalyzerInput> input) override {
        auto state = state_;
        auto heard = words_;
        reader_ = tasks_.start([state, heard, input = std::make_shared<Stream<AnalyzerInput>>(std::move(input))](
                                   std::stop_token token) {
            std::stop_callback stopReading(token, [&input] { input->cancel(); });
            std::size_t buffers = 0;
            while (!token.stop_requested()) {
                std::optional<AnalyzerInput> buffer;
                try {
                    buffer = input->next();
                } catch (...) {
                    // Rule: input that fails ends the analysis's input, as
                    // its end does; the results say what was heard.
                    break;
                }
                if (!buffer) break;
                // Null and zero-length buffers neither count nor yield.
                if (!*buffer || (*buffer)->frameLength() == 0) continue;
                // Buffers past the word count are read but yield nothing: for "hi there" and three
                // buffers the results are "hi", "hi there", then nothing more.
                if (++buffers > heard.size()) continue;
                std::string text;
                // Each volatile result is the whole prefix of the first `buffers` words joined by
                // single spaces, not just the new word.
                for (std::size_t i = 0; i < buffers; ++i) text += (i ? " " : "") + heard[i];
                state->results.yield({text, false});
            }
            {
                std::lock_guard lock(state->mutex);
                state->inputDone = true;
            }
            state->changed.notify_all();
        });
        started_ = true;
    }

    // Moves the stream out: only the first call gets the results.
    Stream<SpeechResult> results() override { return std::move(results_); }

    // The wait happens only after start; with no reader, nothing would ever set inputDone. An
    // empty transcript finishes with no final result, and with fails the same error fails the
    // results and is thrown to the caller.
    void finalizeAndFinishThroughEndOfInput() override {
        if (started_) {
            std::unique_lock lock(state_->mutex);
            state_->changed.wait(lock, [&] { return state_->inputDone; });
        }
        if (fails_) {
            auto error = std::make_exception_ptr(SpeechError("the speech analyzer failed"));
            state_->results.fail(error);
            std::rethrow_exception(error);
        }
        if (!transcript_.empty()) state_->results.yield({transcript_, true});
        state_->results.finish();
    }

    // Cancelling the reader triggers its stop callback, which cancels the input.
    void cancelAndFinishNow() override {
        reader_.cancel();
        state_->results.finish();
    }

private:
    struct State {
        explicit State(Continuation<SpeechResult> c) : results(std::move(c)) {}
        Continuation<SpeechResult> results;
        std::mutex mutex;
        std::condition_variable changed;
        bool inputDone = false;
    };

    std::vector<std::string> words_;
    std::string transcript_;
    bool fails_;
    bool started_ = false;
    Stream<SpeechResult> results_;
    std::shared_ptr<State> state_;
    Task reader_;
    TaskGroup tasks_;  // last: the reader goes first
};

// Clearing fetched_ makes every locale need its download again when the new script asks for one.
void SimulatedSpeechAnalyzer::setScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
    fetched_.clear();
}

SimulatedSpeechAnalyzer::Script SimulatedSpeechAnalyzer::script() const {
    std::lock_guard lock(mutex_);
    return script_;
}

// Starts from the current script so absent keys keep their values; a wrong-typed key returns
// before setScript, leaving the script unchanged, and a line that is not an object changes nothing
// and succeeds.
bool SimulatedSpeechAnalyzer::configure(const nlohmann::json& line, std::string& error) {
    Script next = script();
    for (auto [key, field] : {std::pair{"ready", &Script::ready}, std::pair{"download", &Script::download},
                              std::pair{"supported", &Script::supported},
                              std::pair{"downloadFails", &Script::downloadFails}, std::pair{"fails", &Script::fails}}) {
        if (!line.is_object() || !line.contains(key)) continue;
        if (!line[key].is_boolean()) {
            error = std::string("\"") + key + "\" must be a boolean";
            return false;
        }
        next.*field = line[key].get<bool>();
    }
    if (line.is_object() && line.contains("transcript")) {
        if (!line["transcript"].is_string()) {
            error = "\"transcript\" must be a string";
            return false;
        }
        next.transcript = line["transcript"].get<std::string>();
    }
    setScript(std::move(next));
    return true;
}

int SimulatedSpeechAnalyzer::downloads() const {
    std::lock_guard lock(mutex_);
    return downloads_;
}

int SimulatedSpeechAnalyzer::analyses() const {
    std::lock_guard lock(mutex_);
    return analyses_;
}

bool SimulatedSpeechAnalyzer::speechTranscriberAvailable() {
    std::lock_guard lock(mutex_);
    return script_.supported;
}

// A locale is offered only when it can be heard, installed already or after a download; an
// identifier bcp47 turns into an empty tag gives nullopt.
std::optional<std::string> SimulatedSpeechAnalyzer::supportedLocale(TranscriberKind kind, std::string_view identifier) {
    std::lock_guard lock(mutex_);
    if (kind != TranscriberKind::speech || !script_.supported) return std::nullopt;
    if (!script_.download && !script_.ready) return std::nullopt;
    std::string tag = bcp47(identifier);
    if (tag.empty()) return std::nullopt;
    return tag;
}

std::vector<std::string> SimulatedSpeechAnalyzer::installedLocales(TranscriberKind kind) {
    std::lock_guard lock(mutex_);
    if (kind != TranscriberKind::speech) return {};
    return {fetched_.begin(), fetched_.end()};
}

// A fetched locale reads installed even while the script still asks for downloads; otherwise
// download means supported but not yet fetched, and with neither download nor ready it is
// unsupported.
AssetStatus SimulatedSpeechAnalyzer::status(TranscriberKind kind, const std::string& locale) {
    std::lock_guard lock(mutex_);
    if (kind != TranscriberKind::speech || !script_.supported) return AssetStatus::unsupported;
    if (fetched_.count(locale)) return AssetStatus::installed;
    if (script_.download) return AssetStatus::supported;
    return script_.ready ? AssetStatus::installed : AssetStatus::unsupported;
}

std::vector<std::string> SimulatedSpeechAnalyzer::reservedLocales() {
    std::lock_guard lock(mutex_);
    return reserved_;
}

// Refuses a locale already reserved and a fifth one, matching maximumReservedLocales.
bool SimulatedSpeechAnalyzer::reserve(const std::string& locale) {
    std::lock_guard lock(mutex_);
    if (std::find(reserved_.begin(), reserved_.end(), locale) != reserved_.end()) return false;
    if (reserved_.size() >= 4) return false;
    reserved_.push_back(locale);
    return true;
}

bool SimulatedSpeechAnalyzer::release(const std::string& locale) {
    std::lock_guard lock(mutex_);
    auto it = std::find(reserved_.begin(), reserved_.end(), locale);
    if (it == reserved_.end()) return false;
    reserved_.erase(it);
    return true;
}

// Throws when no transcriber exists, returns nullptr when nothing needs fetching, and counts only
// the requests it hands out; downloadFails is fixed when the request is made.
std::shared_ptr<AssetInstallationRequest> SimulatedSpeechAnalyzer::installationRequest(TranscriberKind kind,
                                                                                       const std::string& locale) {
    std::lock_guard lock(mutex_);
    if (kind != TranscriberKind::speech || !script_.supported) throw SpeechError("no assets for this transcriber");
    if (fetched_.count(locale) || !script_.download) return nullptr;
    ++downloads_;
    return std::make_shared<Request>(weak_from_this(), locale, script_.downloadFails);
}

void SimulatedSpeechAnalyzer::installed(const std::string& locale) {
    std::lock_guard lock(mutex_);
    fetched_.insert(locale);
}

std::optional<AudioFormat> SimulatedSpeechAnalyzer::bestAudioFormat(TranscriberKind kind, const std::string&) {
    std::lock_guard lock(mutex_);
    if (kind != TranscriberKind::speech || !script_.supported) return std::nullopt;
    return AudioFormat::standard(16000, 1);
}

// Ignores kind and locale; the transcript and fails are copied now, so a later script leaves this
// analysis as it is.
std::shared_ptr<SpeechAnalysis> SimulatedSpeechAnalyzer::analyzer(TranscriberKind, const std::string&) {
    std::lock_guard lock(mutex_);
    ++analyses_;
    return std::make_shared<Analysis>(script_.transcript, script_.fails);
}

}  // namespace velmoran::platform
