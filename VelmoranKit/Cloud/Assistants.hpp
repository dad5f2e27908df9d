#pragma once
// The user's own accounts with the outside AI assistants: an API key per
// assistant in the secret store, or for ChatGPT a sign-in to the user's plan;
// the agreement to send text to each; the model chosen for each; Claude
// through the product's cloud. Nothing is cached: every question re-reads the
// stores, so a change made by another process shows at the next call.
//
// The host's configuration switches assistants on ("VLAssistants" in its
// "Info.json"); the helper ships none, so there every assistant is `soon`.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

namespace platform {
class Bundle;
}
class AssistantNet;
class ConnectionNet;
class SecretStore;
class SignIn;
struct SignedIn;
class TokenKeeper;

class Assistants {
public:
    struct Config {
        bool on = false;
        std::string openAIClientID;
        // Empty unless wholly a dotted host name.
        std::string redirectHost;
        bool cloud = false;
        std::optional<std::string> keychainGroup;

        Config() = default;
        // Never fails: a missing key or a value that is no text reads as empty.
        explicit Config(const platform::Bundle& bundle);
        explicit Config(const std::map<std::string, std::string>& info);
        Config(bool on, std::string openAIClientID, std::optional<std::string> keychainGroup);
        friend bool operator==(const Config&, const Config&) = default;
    };

    // What one assistant is to the user now.
    struct State {
        enum Case { key, plan, again, soon, off, cloud, locked };
        Case value = off;
        // The masked key of `key`.
        std::string masked;
        // The ChatGPT account of `plan` and `again`.
        std::optional<Account> account;
        friend bool operator==(const State&, const State&) = default;
    };

    using Now = std::function<platform::Date()>;
    using Shown = std::function<void(const std::string& soFar)>;

    Assistants(Config config, std::shared_ptr<const SecretStore> store, KeyboardSettings settings,
               std::shared_ptr<const AssistantNet> net, const ConnectionNet& auth, Now now = {});
    ~Assistants();
    Assistants(const Assistants&) = delete;
    Assistants& operator=(const Assistants&) = delete;

    // Made on first use from the host's bundle, keychain and settings.
    static std::shared_ptr<Assistants> shared();

    const Config& config() const { return config_; }
    const KeyboardSettings& settings() const { return settings_; }
    TokenKeeper& chatgpt() const { return *chatgpt_; }

    // --- questions -------------------------------------------------------
    bool isAvailable(std::string_view id) const;
    State state(std::string_view id) const;
    // Connected and agreed to.
    bool isConnected(std::string_view id) const;
    // The title and explanation shown for an assistant that cannot be used.
    std::pair<std::string, std::string> card(std::string_view id) const;
    // The model to ask.
    std::string model(const Assistant& assistant) const;
    // The stored key; throws the store's error.
    std::optional<Secret> key(std::string_view id) const;
    std::optional<platform::Date> agreedAt(std::string_view id) const;
    bool offersPlan() const;
    bool cloudClaude() const;

    static std::string keyName(std::string_view id);
    // A typed key in plain form: trimmed, 16...512 printable ASCII characters.
    static std::optional<std::string> plain(std::string_view typed);
    // The key's kind prefix, "…" and its last four characters.
    static std::string masked(const Secret& key);

    // --- changes ---------------------------------------------------------
    // Probes the key with the provider first; a refused key leaves the stored
    // one as it was. Throws AssistantFailure (or platform::Cancelled).
    void connect(std::string_view id, std::string_view typedKey, std::stop_token stop = {}) const;
    void disconnect(std::string_view id) const;
    void disconnectAll() const;
    void agree(std::string_view id) const;
    void useCloud(std::string_view id) const;
    void choose(const std::string& model, std::string_view id) const;

    // --- the ChatGPT plan ------------------------------------------------
    // A sign-in to show the user; none when the plan is not offered.
    std::shared_ptr<SignIn> signInWithChatGPT() const;
    // Throws the sign-in's errors; the sign-in is no longer under way either way.
    SignedIn finish(SignIn& signIn, const std::string& url, std::stop_token stop = {}) const;
    // The models the plan offers; none on any failure.
    std::optional<std::vector<Assistant::Model>> planModels(std::stop_token stop = {}) const;

    // --- asking ----------------------------------------------------------
    // How a request to the assistant is authorised, never with `refused`.
    AssistantPass pass(const Assistant& assistant, const std::optional<Secret>& refused = std::nullopt,
                       std::stop_token stop = {}) const;
    // Streams the answer: `text` and `thinking` get the whole text so far as
    // it grows. Gives the trimmed answer; throws AssistantFailure,
    // platform::Cancelled, or what the token keeper throws besides its
    // ConnectionError.
    std::string ask(const Assistant& assistant, const AssistantAsk& question, const Shown& text,
                    const Shown& thinking, std::stop_token stop = {}) const;

private:
    Config config_;
    std::shared_ptr<const SecretStore> store_;
    KeyboardSettings settings_;
    std::shared_ptr<const AssistantNet> net_;
    std::unique_ptr<TokenKeeper> chatgpt_;
    Now now_;
};

}  // namespace velmoran
