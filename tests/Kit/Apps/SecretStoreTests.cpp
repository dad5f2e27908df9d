#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Keychain.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace Keychain = platform::Keychain;
using testing::TempHome;

enum class Kind { keychain, memory };

class StoreContract : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::keychain) {
            home = std::make_unique<TempHome>();
            store = std::make_shared<KeychainStore>();
        } else {
            store = std::make_shared<MemoryStore>();
        }
    }

    std::unique_ptr<TempHome> home;
    std::shared_ptr<SecretStore> store;
};

TEST_P(StoreContract, addTakesOnlyFreeKeys) {
    EXPECT_EQ(store->read("account:acme:a"), std::nullopt);
    EXPECT_TRUE(store->add("account:acme:a", "one", 7));
    EXPECT_FALSE(store->add("account:acme:a", "two", 8));
    EXPECT_FALSE(store->add("account:acme:a", "two", 7));
    EXPECT_EQ(store->read("account:acme:a"), (Sealed{"one", 7}));
}

TEST_P(StoreContract, replaceIsACompareAndSwap) {
    ASSERT_TRUE(store->add("k", "one", 7));
    EXPECT_FALSE(store->replace("k", "stale", 6, 9));
    EXPECT_FALSE(store->replace("missing", "x", 7, 9));
    EXPECT_EQ(store->read("k"), (Sealed{"one", 7}));
    EXPECT_TRUE(store->replace("k", "two", 7, 9));
    EXPECT_EQ(store->read("k"), (Sealed{"two", 9}));
    EXPECT_FALSE(store->replace("k", "three", 7, 10));
}

TEST_P(StoreContract, deleteWithAndWithoutVersion) {
    ASSERT_TRUE(store->add("a", "1", 5));
    ASSERT_TRUE(store->add("b", "2", 6));
    EXPECT_FALSE(store->remove("a", 4));
    EXPECT_TRUE(store->remove("a", 5));
    EXPECT_FALSE(store->remove("a"));
    EXPECT_TRUE(store->remove("b"));
    EXPECT_EQ(store->read("b"), std::nullopt);
}

TEST_P(StoreContract, keysByPrefixInOrder) {
    for (auto key : {"account:acme:zed", "account:acme:Ann", "account:acmeco:x", "lock:acme:a", "account:acme:b/../c"}) {
        ASSERT_TRUE(store->add(key, "v", 1));
    }
    EXPECT_EQ(store->keys("account:acme:"),
              (std::vector<std::string>{"account:acme:Ann", "account:acme:b/../c", "account:acme:zed"}));
    EXPECT_EQ(store->keys("").size(), 5u);
    EXPECT_TRUE(store->keys("ending:").empty());
}

TEST_P(StoreContract, extremeVersionsAndBinaryData) {
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(store->add("big", bytes, largest));
    ASSERT_TRUE(store->add("small", "", 258));
    EXPECT_EQ(store->read("big"), (Sealed{bytes, largest}));
    EXPECT_EQ(store->read("small"), (Sealed{"", 258}));
    EXPECT_TRUE(store->replace("big", "x", largest, 1));
    EXPECT_EQ(store->read("big")->version, 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values(Kind::keychain, Kind::memory),
                         [](const auto& info) { return info.param == Kind::keychain ? "keychain" : "memory"; });

TEST(VersionBytes, areBigEndian) {
    EXPECT_EQ(versionBytes(258), std::string("\0\0\0\0\0\0\x01\x02", 8));
    EXPECT_EQ(versionBytes(std::numeric_limits<std::uint64_t>::max()), std::string(8, '\xff'));
    EXPECT_EQ(versionOf(std::string("\x01\x02", 2)), 258u);
    EXPECT_EQ(versionOf(std::nullopt), 0u);
}

TEST(MemoryStoreLock, failsEveryOperationAndKeepsItems) {
    MemoryStore store;
    ASSERT_TRUE(store.add("k", "v", 3));
    store.setLocked(true);
    auto locked = [](auto&& operation) {
        try {
            operation();
        } catch (const VaultError& error) {
            return error == VaultError::lockedStore();
        }
        return false;
    };
    EXPECT_TRUE(locked([&] { store.read("k"); }));
    EXPECT_TRUE(locked([&] { store.keys(""); }));
    EXPECT_TRUE(locked([&] { store.add("j", "v", 1); }));
    EXPECT_TRUE(locked([&] { store.replace("k", "w", 3, 4); }));
    EXPECT_TRUE(locked([&] { store.remove("k"); }));
    store.setLocked(false);
    EXPECT_EQ(store.read("k"), (Sealed{"v", 3}));
    EXPECT_EQ(store.keys(""), std::vector<std::string>{"k"});
}

TEST(KeychainStoreLayout, keepsTheItemsAsTheKeychainWould) {
    TempHome home;
    KeychainStore store(std::string(""));
    EXPECT_EQ(store.group(), std::nullopt);
    ASSERT_TRUE(store.add("account:acme:a", "data", 258));
    Keychain::Item item;
    ASSERT_EQ(Keychain::copyOne({"app.velmoran", std::nullopt, "connection:account:acme:a", std::nullopt}, item),
              Keychain::success);
    EXPECT_EQ(item.generic, std::string("\0\0\0\0\0\0\x01\x02", 8));
    // Items of the service outside the "connection:" family are never listed.
    ASSERT_EQ(Keychain::add({"app.velmoran", std::nullopt, "other", std::nullopt}, "x"), Keychain::success);
    EXPECT_EQ(store.keys(""), std::vector<std::string>{"account:acme:a"});
    // Another access group is another set of items.
    KeychainStore grouped(std::string("team.group"));
    EXPECT_TRUE(grouped.keys("").empty());
    EXPECT_TRUE(grouped.add("account:acme:a", "mine", 1));
    EXPECT_EQ(store.read("account:acme:a")->data, "data");
}

TEST(KeychainStoreLayout, itemWithoutVersionMatchesNoVersionedChange) {
    TempHome home;
    KeychainStore store;
    ASSERT_EQ(Keychain::add({"app.velmoran", std::nullopt, "connection:bare", std::nullopt}, "v"), Keychain::success);
    EXPECT_EQ(store.read("bare"), (Sealed{"v", 0}));
    EXPECT_FALSE(store.replace("bare", "w", 0, 1));
    EXPECT_FALSE(store.remove("bare", 0));
    EXPECT_TRUE(store.remove("bare"));
}

TEST(KeychainStoreFile, isPrivateAndRefusedWhenOthersMayRead) {
    TempHome home;
    KeychainStore store;
    ASSERT_TRUE(store.add("k", "secret-value", 1));
    auto file = Keychain::file();
    ASSERT_TRUE(file);
    struct stat info {};
    ASSERT_EQ(::stat(file->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod(file->c_str(), 0644), 0);
    try {
        store.read("k");
        FAIL() << "a file others may read was used";
    } catch (const VaultError& error) {
        EXPECT_EQ(error.value, VaultError::failed);
        EXPECT_EQ(error.status, Keychain::notAvailable);
    }
    ASSERT_EQ(::chmod(file->c_str(), 0600), 0);
    EXPECT_EQ(store.read("k")->data, "secret-value");
}

TEST(KeychainStoreFile, deletedItemsLeaveNoTraceInTheFile) {
    TempHome home;
    KeychainStore store;
    std::string token = "tok-" + std::string(200, 'Q') + "-end";
    ASSERT_TRUE(store.add("k", token, 1));
    ASSERT_TRUE(store.remove("k"));
    ASSERT_TRUE(store.add("other", "x", 1));  // a later write, so the file is settled
    std::string contents;
    for (const auto& entry : std::filesystem::directory_iterator(Keychain::file()->parent_path())) {
        FILE* f = std::fopen(entry.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) contents.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_EQ(contents.find(std::string(200, 'Q')), std::string::npos);
}

// The bytes of a store file holding the item "old", made in a home of its own.
std::string storeFileWithAnItem() {
    TempHome home;
    KeychainStore store;
    EXPECT_TRUE(store.add("old", "old-token", 1));
    const auto read = platform::AtomicFile::read(*Keychain::file());
    EXPECT_EQ(read.status, platform::AtomicFile::ReadResult::Status::ok);
    return read.bytes;
}

TEST(KeychainStoreFile, aDamagedFileIsSetAsideAndEveryWriteReadsBack) {
    const std::string good = storeFileWithAnItem();
    ASSERT_GT(good.size(), 4096u);
    // Every b-tree page after the first gets a page type that does not exist.
    std::string flipped = good;
    const std::size_t page = (static_cast<unsigned char>(good[16]) << 8) | static_cast<unsigned char>(good[17]);
    ASSERT_GE(page, 512u);
    for (std::size_t at = page; at < flipped.size(); at += page) flipped[at] = static_cast<char>(~flipped[at]);
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"truncated", good.substr(0, 1032)},
        {"byte-flipped", flipped},
        {"not a store", "these are not the pages of any store file"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const auto file = *Keychain::file();
        ASSERT_TRUE(platform::makePrivateDirectory(file.parent_path()));
        platform::AtomicFile::write(file, c.bytes, 0600);

        KeychainStore store;
        EXPECT_EQ(store.read("old"), std::nullopt);
        ASSERT_TRUE(store.add("new", "token", 1));
        EXPECT_EQ(store.read("new"), (Sealed{"token", 1}));
        EXPECT_EQ(store.keys(""), std::vector<std::string>{"new"});
        EXPECT_FALSE(store.add("new", "again", 1));
        EXPECT_TRUE(store.replace("new", "token-2", 1, 2));
        EXPECT_EQ(store.read("new"), (Sealed{"token-2", 2}));

        // The damaged file is kept beside the fresh one, as it was.
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("items-unread-") && name.ends_with(".sqlite")) {
                aside.push_back(platform::AtomicFile::read(entry.path()).bytes);
            }
        }
        EXPECT_EQ(aside, std::vector<std::string>{c.bytes});
    }
}

}  // namespace
}  // namespace velmoran
