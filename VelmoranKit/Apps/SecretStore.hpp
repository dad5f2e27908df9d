#pragma once
// Every secret the kit keeps goes through one small interface: a flat map
// from text keys to bytes, where each value carries a 64-bit version and
// every write is a compare-and-swap on that version. The store never invents
// a version; writers draw fresh random ones, so a value replaced by any
// process no longer matches what an earlier reader saw.
//
// KeychainStore is the product's keychain, shared by every process of the
// product; MemoryStore is the same in memory, and can be shut to act locked.
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct Sealed {
    std::string data;
    std::uint64_t version = 0;
    friend bool operator==(const Sealed&, const Sealed&) = default;
};

// The one failure of a store: a keychain status, or locked. The account book
// adds two statuses of its own.
struct VaultError : std::exception {
    enum Case { failed, locked };
    // A record that is there but cannot be used.
    static constexpr std::int32_t unreadable = 0;
    // A compare-and-swap that lost every race.
    static constexpr std::int32_t gaveUp = 1;

    static VaultError failure(std::int32_t status) { return VaultError(failed, status); }
    static VaultError lockedStore() { return VaultError(locked, 0); }

    const char* what() const noexcept override;
    friend bool operator==(const VaultError& a, const VaultError& b) {
        return a.value == b.value && (a.value == locked || a.status == b.status);
    }

    Case value;
    std::int32_t status;

private:
    VaultError(Case value, std::int32_t status) : value(value), status(status) {}
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<Sealed> read(const std::string& key) const = 0;
    // Every key that begins with the prefix, ascending.
    virtual std::vector<std::string> keys(std::string_view prefix) const = 0;
    // False, changing nothing, when the key is in use whatever its version.
    virtual bool add(const std::string& key, const std::string& data, std::uint64_t version) const = 0;
    // Only when the stored version is `from`.
    virtual bool replace(const std::string& key, const std::string& data, std::uint64_t from,
                         std::uint64_t to) const = 0;
    // With a version, only when the stored one equals it.
    virtual bool remove(const std::string& key, std::optional<std::uint64_t> version = std::nullopt) const = 0;
};

// The version as the keychain's generic attribute: 8 bytes, most significant first.
std::string versionBytes(std::uint64_t version);
// Bytes folded most significant first; none reads as 0.
std::uint64_t versionOf(const std::optional<std::string>& bytes);

class KeychainStore final : public SecretStore {
public:
    static constexpr std::string_view service = "app.velmoran";
    // Every item's account is this followed by the key.
    static constexpr std::string_view prefix = "connection:";

    // An empty group is no group.
    explicit KeychainStore(std::optional<std::string> group = std::nullopt);
    const std::optional<std::string>& group() const { return group_; }

    std::optional<Sealed> read(const std::string& key) const override;
    std::vector<std::string> keys(std::string_view prefix) const override;
    bool add(const std::string& key, const std::string& data, std::uint64_t version) const override;
    bool replace(const std::string& key, const std::string& data, std::uint64_t from,
                 std::uint64_t to) const override;
    bool remove(const std::string& key, std::optional<std::uint64_t> version = std::nullopt) const override;

private:
    std::optional<std::string> group_;
};

class MemoryStore final : public SecretStore {
public:
    bool isLocked() const;
    void setLocked(bool locked);

    std::optional<Sealed> read(const std::string& key) const override;
    std::vector<std::string> keys(std::string_view prefix) const override;
    bool add(const std::string& key, const std::string& data, std::uint64_t version) const override;
    bool replace(const std::string& key, const std::string& data, std::uint64_t from,
                 std::uint64_t to) const override;
    bool remove(const std::string& key, std::optional<std::uint64_t> version = std::nullopt) const override;

private:
    void checkOpen() const;

    mutable std::mutex shutLock_;
    bool shut_ = false;
    mutable std::mutex itemsLock_;
    mutable std::map<std::string, Sealed, std::less<>> items_;
};

}  // namespace velmoran
