/*
 * Lists, reads and edits one provider's account records in the shared store, under keys made of
 * the provider's prefix and the subject. subjects() feeds accounts(), which reads each record
 * through record(). change() also reads through record(), then writes back only if the store's
 * version is still the one it read, retrying up to tries times. leftover() reads the raw document
 * without full decoding, so a disconnection can still get the refresh token and client.
 */
#include "VelmoranKit/Apps/AccountBook.hpp"

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {

std::vector<std::string> AccountBook::subjects() const {
    auto start = prefix();
    auto keys = store->keys(start);
    // Each key is cut by the prefix's length, so for provider google the key account:google:abc
    // yields abc; this relies on every returned key beginning with the prefix.
    for (auto& key : keys) key.erase(0, start.size());
    return keys;
}

std::vector<Account> AccountBook::accounts() const {
    std::vector<Account> out;
    for (const auto& subject : subjects()) {
        try {
            // A subject whose record is gone by the time it is read gives nothing and is skipped.
            if (auto found = record(subject)) out.push_back(found->first.account());
        } catch (const VaultError& error) {
            // A locked vault stops the whole listing. Any other vault failure on one record
            // becomes a placeholder, so the other accounts still show.
            if (error.value == VaultError::locked) throw;
            Account placeholder;
            placeholder.provider = provider;
            placeholder.subject = subject;
            placeholder.mustConnectAgain = true;
            placeholder.isUnreadable = true;
            out.push_back(std::move(placeholder));
        }
    }
    return out;
}

std::optional<std::pair<AccountRecord, std::uint64_t>> AccountBook::record(const std::string& subject) const {
    auto stored = store->read(key(subject));
    if (!stored) return std::nullopt;
    auto decoded = AccountRecord::decode(stored->data);
    // A document under this key that names another provider or subject counts as unreadable, the
    // same as one that does not decode.
    if (!decoded || decoded->provider != provider || decoded->subject != subject) {
        throw VaultError::failure(VaultError::unreadable);
    }
    return std::make_pair(std::move(*decoded), stored->version);
}

bool AccountBook::change(const std::string& subject, const std::function<void(AccountRecord&)>& edit) const {
    for (int attempt = 0; attempt < tries; ++attempt) {
        auto found = record(subject);
        if (!found) return false;
        auto edited = found->first;
        edit(edited);
        // The edit runs on a copy, and an edit that changes nothing writes nothing.
        if (edited == found->first) return true;
        // The replace succeeds only while the stored version still equals the one read, and it
        // stores a fresh version. A false return means another writer got in first, so the loop
        // rereads and edits again.
        if (store->replace(key(subject), edited.encoded(), found->second, Randomness::version())) return true;
    }
    // Reached after tries (12) lost races in a row.
    throw VaultError::failure(VaultError::gaveUp);
}

std::optional<std::pair<Secret, std::optional<OwnClient>>> AccountBook::leftover(const std::string& subject) const noexcept {
    try {
        auto stored = store->read(key(subject));
        if (!stored) return std::nullopt;
        // Parsed without exceptions and without AccountRecord::decode, so a document lacking other
        // keys or holding wrong types still gives up its refresh token.
        auto json = nlohmann::json::parse(stored->data, nullptr, false);
        if (!json.is_object() || !json.contains("refresh") || !json.at("refresh").is_string()) return std::nullopt;
        auto refresh = json.at("refresh").get<std::string>();
        if (refresh.empty()) return std::nullopt;
        std::optional<OwnClient> client;
        // A client that does not convert is dropped, and the refresh token is still returned.
        try {
            if (json.contains("client")) client = json.at("client").get<OwnClient>();
        } catch (const nlohmann::json::exception&) {
        }
        return std::make_pair(Secret(std::move(refresh)), std::move(client));
    } catch (const VaultError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace velmoran
