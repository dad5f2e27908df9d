#include "VelmoranKit/Cloud/Assistants.hpp"

#include <chrono>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/SignIn.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "VelmoranKit/Cloud/AssistantNet.hpp"
#include "VelmoranKit/Cloud/AssistantStream.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace Http = platform::Http;

namespace {

std::string trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string valueOf(const std::map<std::string, std::string>& info, const std::string& key) {
    const auto found = info.find(key);
    return found == info.end() ? std::string() : trimmedBlanks(found->second);
}

bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Two to five lower-case letters and a hyphen, then (as OpenAI's project keys
// and Anthropic's keys have) "proj-" or "ant-": the part of a key that says
// what kind it is without giving any of it away.
std::string kindPrefix(std::string_view key) {
    std::size_t letters = 0;
    while (letters < key.size() && letters < 6 && isLowerLetter(key[letters])) ++letters;
    if (letters < 2 || letters > 5 || letters >= key.size() || key[letters] != '-') return {};
    std::string_view prefix = key.substr(0, letters + 1);
    const auto rest = key.substr(prefix.size());
    for (std::string_view marker : {"proj-", "ant-"})
        if (rest.starts_with(marker)) return std::string(prefix) + std::string(marker);
    return std::string(prefix);
}

AssistantFailure storeFailure(const VaultError& error) {
    return AssistantFailure::failed(error.value == VaultError::locked ? "locked" : "keychain");
}

}  // namespace

// --- configuration -------------------------------------------------------------

Assistants::Config::Config(const platform::Bundle& bundle) : Config(bundle.info()) {}

Assistants::Config::Config(const std::map<std::string, std::string>& info)
    : on(valueOf(info, "VLAssistants") == "YES"),
      openAIClientID(valueOf(info, "VLOpenAIClientID")),
      redirectHost(Connections::Config::host(valueOf(info, "VLRedirectHost"))),
      cloud(valueOf(info, "VLCloud") == "YES"),
      keychainGroup(valueOf(info, "VLKeychainGroup")) {}

Assistants::Config::Config(bool on, std::string openAIClientID, std::optional<std::string> keychainGroup)
    : on(on), openAIClientID(std::move(openAIClientID)), keychainGroup(std::move(keychainGroup)) {}

Assistants::Assistants(Config config, std::shared_ptr<const SecretStore> store, KeyboardSettings settings,
                       std::shared_ptr<const AssistantNet> net, const ConnectionNet& auth, Now now)
    : config_(std::move(config)),
      store_(std::move(store)),
      settings_(std::move(settings)),
      net_(std::move(net)),
      now_(now ? std::move(now) : Now([] { return platform::Date::now(); })) {
    chatgpt_ = std::make_unique<TokenKeeper>(OAuthProvider::chatgpt(config_.openAIClientID, config_.redirectHost),
                                             store_, auth, now_);
}

Assistants::~Assistants() = default;

std::shared_ptr<Assistants> Assistants::shared() {
    static const std::shared_ptr<Assistants> instance = [] {
        Config config(platform::Bundle::main());
        auto store = std::make_shared<KeychainStore>(config.keychainGroup);
        return std::make_shared<Assistants>(std::move(config), std::move(store), KeyboardSettings::shared(),
                                            std::make_shared<AssistantNet>(), ConnectionNet());
    }();
    return instance;
}

// --- questions -----------------------------------------------------------------

bool Assistants::isAvailable(std::string_view id) const { return config_.on && Assistant::isAssistant(id); }

Assistants::State Assistants::state(std::string_view id) const {
    if (!isAvailable(id)) return {State::soon, {}, std::nullopt};
    if (id == Assistant::chatgpt && offersPlan()) {
        std::vector<Account> accounts;
        try {
            accounts = chatgpt_->book().accounts();
        } catch (const std::exception&) {
            return {State::locked, {}, std::nullopt};
        }
        if (!accounts.empty()) {
            auto& first = accounts.front();
            return {first.mustConnectAgain ? State::again : State::plan, {}, std::move(first)};
        }
    }
    std::optional<Secret> stored;
    try {
        stored = key(id);
    } catch (const std::exception&) {
        return {State::locked, {}, std::nullopt};
    }
    if (stored) return {State::key, masked(*stored), std::nullopt};
    if (id == Assistant::claude && cloudClaude() && CloudSettings::claudeThroughCloud(settings_))
        return {State::cloud, {}, std::nullopt};
    return {State::off, {}, std::nullopt};
}

bool Assistants::isConnected(std::string_view id) const {
    const auto now = state(id).value;
    return (now == State::key || now == State::plan || now == State::cloud) && agreedAt(id).has_value();
}

std::pair<std::string, std::string> Assistants::card(std::string_view id) const {
    const auto entry = Assistant::of(id);
    const std::string name = entry ? entry->name : std::string(id);
    switch (state(id).value) {
        case State::again:
            return {Words::filled("Connect %@ again", {name}),
                    Words::shown("The sign-in has ended. You can connect it again in the app.")};
        case State::locked:
            return {Words::filled("%@ is locked", {name}), Words::shown("Unlock your iPhone once, then try again.")};
        default:
            return {Words::filled("%@ isn't connected", {name}),
                    Words::shown("Connect it in the app, and skills can use it.")};
    }
}

std::string Assistants::model(const Assistant& assistant) const {
    if (const auto chosen = CloudSettings::assistantModel(settings_, assistant.id)) {
        for (const auto& offered : assistant.models)
            if (offered.id == *chosen) return *chosen;
        // The ChatGPT plan lists models of its own.
        if (state(assistant.id).value == State::plan) return *chosen;
    }
    return assistant.defaultModel().id;
}

std::optional<Secret> Assistants::key(std::string_view id) const {
    const auto item = store_->read(keyName(id));
    if (!item) return std::nullopt;
    auto text = platform::repairUtf8(item->data);
    if (text.empty()) return std::nullopt;
    return Secret(std::move(text));
}

std::optional<platform::Date> Assistants::agreedAt(std::string_view id) const {
    return CloudSettings::assistantAgreedAt(settings_, std::string(id));
}

bool Assistants::offersPlan() const { return config_.on && chatgpt_->provider().isSetUp(); }

bool Assistants::cloudClaude() const {
    return config_.cloud && CloudSettings::cloudAgreedAt(settings_).has_value();
}

std::string Assistants::keyName(std::string_view id) { return "assistant:" + std::string(id); }

std::optional<std::string> Assistants::plain(std::string_view typed) {
    const auto trimmed = platform::trimWhitespaceAndNewlines(typed);
    const auto length = platform::characterCount(trimmed);
    if (length < 16 || length > 512) return std::nullopt;
    for (const char c : trimmed)
        if (c < 0x21 || c > 0x7e) return std::nullopt;  // a blank, a control or any byte of a non-ASCII letter
    return std::string(trimmed);
}

std::string Assistants::masked(const Secret& key) {
    return kindPrefix(key.value) + "\u2026" + std::string(platform::suffixCharacters(key.value, 4));
}

// --- changes -------------------------------------------------------------------

void Assistants::connect(std::string_view id, std::string_view typedKey, std::stop_token stop) const {
    const auto assistant = Assistant::of(id);
    if (!isAvailable(id) || !assistant) throw AssistantFailure::notConnected();
    const auto key = plain(typedKey);
    if (!key) throw AssistantFailure::badKey();

    const auto answer = net_->once(assistant->check(Secret(*key)), assistant->host, stop);
    if (auto refused = assistant->checked(answer.status, answer.body)) throw *refused;

    // One write over the stored key, so a store that fails part way keeps
    // the old key rather than none.
    const auto name = keyName(id);
    try {
        const auto stored = store_->read(name);
        const auto version = Randomness::version();
        const bool written = stored ? store_->replace(name, *key, stored->version, version)
                                    : store_->add(name, *key, version);
        if (!written) throw AssistantFailure::failed("kept");
    } catch (const VaultError& error) {
        throw storeFailure(error);
    }
}

void Assistants::disconnect(std::string_view id) const {
    if (id == Assistant::chatgpt) {
        std::vector<std::string> subjects;
        try {
            subjects = chatgpt_->book().subjects();
        } catch (const std::exception&) {
            // An unreadable book has no account to forget.
        }
        for (const auto& subject : subjects) {
            try {
                chatgpt_->disconnect(subject);
            } catch (const std::exception&) {
                // This account stays; the others are still forgotten.
            }
        }
    }
    if (id == Assistant::claude) CloudSettings::setClaudeThroughCloud(settings_, false);
    store_->remove(keyName(id));
}

void Assistants::disconnectAll() const {
    for (const auto& assistant : Assistant::all()) {
        try {
            disconnect(assistant.id);
        } catch (const std::exception&) {
            // Signing out of everything goes on past one that cannot.
        }
    }
}

void Assistants::agree(std::string_view id) const {
    CloudSettings::setAssistantAgreed(settings_, std::string(id), now_());
}

void Assistants::useCloud(std::string_view id) const {
    if (id != Assistant::claude || !cloudClaude()) return;
    CloudSettings::setClaudeThroughCloud(settings_, true);
    agree(Assistant::claude);
}

void Assistants::choose(const std::string& model, std::string_view id) const {
    CloudSettings::setAssistantModel(settings_, std::string(id), model);
}

// --- the ChatGPT plan ----------------------------------------------------------

std::shared_ptr<SignIn> Assistants::signInWithChatGPT() const {
    if (!offersPlan()) return nullptr;
    std::optional<Account> again;
    try {
        const auto accounts = chatgpt_->book().accounts();
        if (!accounts.empty()) again = accounts.front();
    } catch (const std::exception&) {
        // An unreadable book: a fresh sign-in.
    }
    const std::string use(OpenAIScope::use);
    auto signIn = std::make_shared<SignIn>(chatgpt_->provider(), std::set<std::string>{"resource.invoke", use},
                                           std::set<std::string>{use}, std::move(again), true, std::nullopt);
    chatgpt_->begins(signIn);
    return signIn;
}

SignedIn Assistants::finish(SignIn& signIn, const std::string& url, std::stop_token stop) const {
    try {
        auto signedIn = signIn.finish(url, *chatgpt_, stop);
        chatgpt_->begins({});
        return signedIn;
    } catch (...) {
        chatgpt_->begins({});
        throw;
    }
}

std::optional<std::vector<Assistant::Model>> Assistants::planModels(std::stop_token stop) const {
    const auto now = state(Assistant::chatgpt);
    if (now.value != State::plan) return std::nullopt;
    const auto assistant = Assistant::of(Assistant::chatgpt);
    if (!assistant) return std::nullopt;
    std::optional<JSON> answer;
    try {
        const auto token =
            chatgpt_->token(*now.account, std::string(OpenAIScope::use), Patience(std::chrono::seconds(20)), {}, stop);
        Http::Request request;
        request.url = "https://" + assistant->host + "/v1/models";
        request.timeout = std::chrono::seconds(60);
        request.headers = {{"Authorization", "Bearer " + token.value}};
        const auto reply = net_->once(request, assistant->host, stop);
        if (reply.status != 200) return std::nullopt;
        answer = JSON::read(reply.body);
    } catch (const std::exception&) {
        // No token, out of reach or cancelled: the caller shows no plan models.
        return std::nullopt;
    }
    const auto list = answer ? (*answer)["models"] : std::nullopt;
    if (!list || !list->asList()) return std::nullopt;
    std::vector<Assistant::Model> models;
    for (const auto& element : *list->asList()) {
        if (!element.asObject()) continue;
        const auto visibility = element["visibility"];
        if (const auto seen = visibility ? visibility->text() : std::nullopt; seen && *seen != "list") continue;
        const auto slug = element["slug"] ? element["slug"]->text() : std::nullopt;
        if (!slug) continue;
        const auto shown = element["display_name"] ? element["display_name"]->text() : std::nullopt;
        models.push_back({*slug, shown.value_or(*slug), ""});
    }
    return models;
}

// --- asking --------------------------------------------------------------------

AssistantPass Assistants::pass(const Assistant& assistant, const std::optional<Secret>& refused,
                               std::stop_token stop) const {
    auto now = state(assistant.id);
    switch (now.value) {
        case State::again: throw AssistantFailure::signInAgain();
        case State::locked: throw AssistantFailure::failed("locked");
        case State::plan:
            try {
                const auto token = chatgpt_->token(*now.account, std::string(OpenAIScope::use),
                                                   Patience(std::chrono::seconds(8)), refused, stop);
                return AssistantPass::signIn(token.value);
            } catch (const ConnectionError& error) {
                switch (error.value) {
                    case ConnectionError::noFullAccess: throw AssistantFailure::noFullAccess();
                    case ConnectionError::permissionMissing: throw AssistantFailure::notEligible();
                    case ConnectionError::signInAgain: throw AssistantFailure::signInAgain();
                    default: throw AssistantFailure::offline();
                }
            }
        default: break;
    }
    std::optional<Secret> stored;
    try {
        stored = key(assistant.id);
    } catch (const std::exception&) {
        throw AssistantFailure::notConnected();
    }
    if (!stored) throw AssistantFailure::notConnected();
    return AssistantPass::key(std::move(stored->value));
}

std::string Assistants::ask(const Assistant& assistant, const AssistantAsk& question, const Shown& text,
                            const Shown& thinking, std::stop_token stop) const {
    auto authorised = pass(assistant, std::nullopt, stop);
    const AssistantStream reader{assistant};
    for (bool retried = false;; retried = true) {
        struct Record {
            std::mutex lock;
            std::string answer, thought;
            bool ended = false;
            std::optional<AssistantFailure> failure;
        } record;
        const auto answer = net_->stream(
            assistant.request(question, authorised), assistant.host,
            [&](std::string_view line) {
                std::lock_guard guard(record.lock);
                for (const auto& piece : reader.read(line)) {
                    switch (piece.kind) {
                        case AssistantStream::Piece::Kind::text:
                            record.answer += piece.text;
                            if (text) text(record.answer);
                            break;
                        case AssistantStream::Piece::Kind::thinking:
                            record.thought += piece.text;
                            if (thinking) thinking(record.thought);
                            break;
                        case AssistantStream::Piece::Kind::failed:
                            if (!record.failure) record.failure = piece.failure;
                            break;
                        case AssistantStream::Piece::Kind::done: record.ended = true; break;
                    }
                }
                return record.ended || record.failure.has_value();
            },
            stop);
        // A plan token the provider no longer takes: once, with a fresh one.
        if (!retried && answer.status == 401 && authorised.kind == AssistantPass::Kind::signIn) {
            authorised = pass(assistant, authorised.secret, stop);
            continue;
        }
        if (answer.status < 200 || answer.status > 299) throw assistant.failure(answer.status, answer.body);
        std::lock_guard guard(record.lock);
        if (record.failure) throw *record.failure;
        if (!record.ended) throw AssistantFailure::failed("cut off");
        const auto said = platform::trimWhitespaceAndNewlines(record.answer);
        if (said.empty()) throw AssistantFailure::failed("empty");
        return std::string(said);
    }
}

}  // namespace velmoran
