#pragma once
// The catalogue of outside AI assistants the user can connect, in its fixed
// order (lists of chosen assistants follow it), with what each one's API
// speaks and where it lives. Entries are rebuilt on every call, so their
// shown texts follow the current interface language.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Cloud/AssistantFailure.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

namespace platform::Http {
struct Request;
}

// One question for an assistant.
struct AssistantAsk {
    std::string instructions;
    std::string text;
    std::string model;
    friend bool operator==(const AssistantAsk&, const AssistantAsk&) = default;
};

// How a question is authorised: the user's API key or the ChatGPT plan's
// access token. Either way the secret prints as "•••".
struct AssistantPass {
    enum class Kind { key, signIn };
    Kind kind = Kind::key;
    Secret secret;

    static AssistantPass key(std::string secret) { return {Kind::key, Secret(std::move(secret))}; }
    static AssistantPass signIn(std::string token) { return {Kind::signIn, Secret(std::move(token))}; }
    friend bool operator==(const AssistantPass&, const AssistantPass&) = default;
};

struct Assistant {
    struct Model {
        std::string id;
        std::string name;
        std::string detail;
        friend bool operator==(const Model&, const Model&) = default;
    };
    // The request and event format of the provider's API.
    enum class Wire { responses, anthropic, gemini, perplexity, chat };

    std::string id;
    std::string name;
    std::string company;
    Wire wire = Wire::chat;
    // The API's host name, without scheme or path.
    std::string host;
    // Where the user creates an API key.
    std::string keyPage;
    // Never empty; the first is the default.
    std::vector<Model> models;
    SkillColor color = SkillColor::graphite;

    static constexpr std::string_view chatgpt = "chatgpt";
    static constexpr std::string_view claude = "claude";
    static constexpr std::string_view gemini = "gemini";
    static constexpr std::string_view perplexity = "perplexity";
    static constexpr std::string_view grok = "grok";
    static constexpr std::string_view mistral = "mistral";

    // An entry is known by its id alone, whatever language its texts are in.
    friend bool operator==(const Assistant& a, const Assistant& b) { return a.id == b.id; }

    static std::vector<Assistant> all();
    // Exactly an id of the catalogue, same case.
    static std::optional<Assistant> of(std::string_view id);
    static bool isAssistant(std::string_view id);
    // The entry named by the first of the skill's apps that names one.
    static std::optional<Assistant> reached(const Skill& skill);

    const Model& defaultModel() const { return models.front(); }
    // What the assistant lets skills do, and what the provider keeps.
    std::vector<std::string> can() const;
    std::string keeps() const;
    // A new user skill that asks this assistant, and whether a list holds one.
    Skill askSkill() const;
    bool hasAskSkill(const std::vector<Skill>& skills) const;
    // Example jobs to give an assistant.
    static std::vector<std::string> jobs();

    // The streamed question. A question that cannot be written as JSON (text
    // that is not UTF-8) goes without a body, and the provider refuses it.
    platform::Http::Request request(const AssistantAsk& ask, const AssistantPass& pass) const;
    // The cheap request that tells whether the provider takes a key.
    platform::Http::Request check(const Secret& key) const;

    // The failure of a question answered with a status outside 200...299.
    AssistantFailure failure(int status, std::string_view body) const;
    // The verdict on a key probe's answer: nothing when the key is good.
    std::optional<AssistantFailure> checked(int status, std::string_view body) const;

private:
    void sign(platform::Http::Request& request, const AssistantPass& pass) const;
};

}  // namespace velmoran
