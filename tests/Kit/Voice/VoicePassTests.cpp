// The voice pass in the secret store, and the relay door's addresses,
// usability, refusals and back-offs on a pinned wall clock; two processes
// writing one keychain.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Keychain.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Voice/VoicePass.hpp"
#include "VelmoranKit/Voice/VoicePassDoor.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using platform::Date;
using platform::Defaults;

// Seconds in a day, so `pinned.adding(n * day)` moves an instant by whole days; `Date::adding`
// takes seconds.
constexpr double day = 86400;
// The one instant that every pass and door test measures from, so expiry, issue and refusal times
// can be compared exactly.
const Date pinned{800'000'000};

// While it lives, Date::now returns `now`, so a test changes the time the code sees by assigning
// `clock.now`. The destructor installs an empty provider so the pinned time does not carry into
// the next test.
struct PinnedClock {
    Date now = pinned;
    PinnedClock() {
        // The provider reads the live member through `this`, so later assignments to `now` take
        // effect at once.
        Date::setNowProvider([this] { return now; });
    }
    ~PinnedClock() { Date::setNowProvider({}); }
};

// A store that fails in a way no store names.
struct BrokenStore final : SecretStore {
    std::optional<Sealed> read(const std::string&) const override { return std::nullopt; }
    std::vector<std::string> keys(std::string_view) const override { return {}; }
    bool add(const std::string&, const std::string&, std::uint64_t) const override { return false; }
    bool replace(const std::string&, const std::string&, std::uint64_t, std::uint64_t) const override { return false; }
    bool remove(const std::string&, std::optional<std::uint64_t>) const override {
        throw std::runtime_error("the disk is gone");
    }
};

// forget must catch the store's exception and record it exactly once, with the original message
// kept in the description.
TEST(VoicePass, forgettingReportsAFailureThatIsNotALockedStore) {
    // Collects every failure reported while it lives; the assertions read them after forget
    // returns.
    testing::CapturedFailures failures;
    VoicePass::forget(BrokenStore{});
    ASSERT_EQ(failures.all().size(), 1u);
    EXPECT_NE(failures.all()[0].describe().find("the disk is gone"), std::string::npos);
}

// Versions count writes to one item, so the second write replaces the first and moves the version
// from 1 to 2. A locked store makes write throw, while forget on it is silent and removes nothing.
TEST(VoicePass, writesByVersionForgetsAndLasts) {
    MemoryStore store;
    const std::string key(VoicePass::key);
    // The arguments are the pass text, its expiry and its issue time: this pass expires 20 days
    // after pinned and was issued at pinned.
    VoicePass first{"first", pinned.adding(20 * day), pinned};
    first.write(store);
    EXPECT_EQ(store.read(key)->version, 1u);
    // Issued a minute later with a later expiry. read returns the whole second pass, not only its
    // text.
    VoicePass second{"second", pinned.adding(29 * day), pinned.adding(60)};
    second.write(store);
    EXPECT_EQ(store.read(key)->version, 2u);
    EXPECT_EQ(VoicePass::read(store), second);

    // Unlocking afterwards shows that the silent forget on the locked store left the item in
    // place.
    store.setLocked(true);
    EXPECT_THROW(first.write(store), VaultError);
    VoicePass::forget(store);  // a locked store: nothing to report
    store.setLocked(false);
    EXPECT_EQ(VoicePass::read(store), second);
    VoicePass::forget(store);
    EXPECT_EQ(VoicePass::read(store), std::nullopt);
    // The item was removed, so this write is an add again and the version counting restarts.
    first.write(store);
    EXPECT_EQ(store.read(key)->version, 1u) << "a forgotten pass starts again at 1";

    // Each pair is the seconds left before expiry and whether lasts(pinned) holds. A pass lasts
    // only with strictly more than seven days left: exactly 7 days is false, one second more is
    // true, an expired pass (-1) is false, and 29 days is true.
    const std::pair<double, bool> lasting[] = {
        {7 * day, false}, {7 * day + 1, true}, {-1, false}, {29 * day, true}};
    for (auto [left, lasts] : lasting) {
        EXPECT_EQ((VoicePass{"p", pinned.adding(left), pinned}.lasts(pinned)), lasts) << left;
    }
}

// relay() turns https into wss and http into ws, but http only for loopback hosts. It drops one
// trailing slash from a path and appends /v1/voice/stream. Plain http to any other host, an
// uppercase HTTP scheme, and a missing, empty or schemeless origin all give no relay.
TEST(VoicePassDoor, relayAddresses) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"https://api.example.com", "wss://api.example.com/v1/voice/stream"},
        {"https://api.example.com/base", "wss://api.example.com/base/v1/voice/stream"},
        {"https://api.example.com/base/", "wss://api.example.com/base/v1/voice/stream"},
        {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/v1/voice/stream"},
        {"http://localhost/", "ws://localhost/v1/voice/stream"},
        {"http://[::1]:9", "ws://[::1]:9/v1/voice/stream"},
        // The pass is a bearer: never in the clear past this machine.
        {"http://api.example.com", std::nullopt},
        {"HTTP://10.0.0.2", std::nullopt},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"no scheme here", std::nullopt},
    };
    // A current pass is already stored, so whether access() returns anything depends only on the
    // origin having a relay.
    auto store = std::make_shared<MemoryStore>();
    VoicePass{"p4ss", Date::now().adding(20 * day), Date::now()}.write(*store);
    for (const auto& [origin, relay] : cases) {
        SCOPED_TRACE(origin.value_or("(none)"));
        // Both defaults suites are null. The door still answers every call, and canAsk is true
        // even for origins with no relay.
        VoicePassDoor door(origin, store, nullptr, nullptr);
        EXPECT_EQ(door.relay(), relay);
        EXPECT_TRUE(door.canAsk());
        auto access = door.access();
        EXPECT_EQ(access.has_value(), relay.has_value());
        if (access) {
            // Access pairs the relay address with the stored pass text.
            EXPECT_EQ(*access, (DeepgramAccess{*relay, "p4ss"}));
        }
    }
}

// Members are built in declaration order. The temporary home exists before the two defaults files
// are placed in it, and the pinned clock is installed before the door is made. The shared suite
// holds the refusal and busy marks, and the local suite holds this door's own back-off.
class DoorTest : public ::testing::Test {
protected:
    testing::TempHome home;
    PinnedClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<Defaults> shared = Defaults::atFile(home.path() / "shared.json");
    std::shared_ptr<Defaults> local = Defaults::atFile(home.path() / "local.json");
    VoicePassDoor door{"https://api.example.com", store, shared, local};

    void keep(const VoicePass& pass) { pass.write(*store); }
    // Whether the stored pass would be used `after` seconds past pinned; only the presence of the
    // optional result is checked.
    bool usableAt(double after) { return door.usable(pinned.adding(after)).has_value(); }
};

// With no pass, nothing is usable and renewal is wanted. An expired pass is still stored and
// readable, but it is neither usable nor askable. The renewal threshold matches lasts: 7 days left
// wants renewing, 7 days plus one second does not.
TEST_F(DoorTest, expiryRenewalAndRefusalDates) {
    EXPECT_FALSE(usableAt(0));
    EXPECT_TRUE(VoicePassDoor::wantsRenewing(std::nullopt, shared.get()));

    VoicePass expired{"old", pinned.adding(-1), pinned.adding(-30 * day)};
    keep(expired);
    EXPECT_EQ(VoicePass::read(*store), expired);
    EXPECT_FALSE(usableAt(0));
    EXPECT_FALSE(door.canAsk());
    EXPECT_TRUE(VoicePassDoor::wantsRenewing(expired, shared.get()));

    VoicePass week{"week", pinned.adding(7 * day), pinned};
    VoicePass longer{"longer", pinned.adding(7 * day + 1), pinned};
    EXPECT_TRUE(VoicePassDoor::wantsRenewing(week, shared.get()));
    EXPECT_FALSE(VoicePassDoor::wantsRenewing(longer, shared.get()));
    EXPECT_TRUE(longer.lasts(pinned));

    keep(longer);
    EXPECT_TRUE(usableAt(0));
    // A refusal mark only counts against a pass issued at or before it. One second before this
    // pass's issue time, the pass stays usable; at exactly its issue time, the pass becomes
    // unusable, wants renewing and gives no access.
    shared->set(VoicePassDoor::refusedKey, pinned.adding(-1));
    EXPECT_TRUE(usableAt(0)) << "refused before this pass was issued";
    shared->set(VoicePassDoor::refusedKey, pinned);
    EXPECT_FALSE(usableAt(0));
    EXPECT_TRUE(VoicePassDoor::wantsRenewing(longer, shared.get()));
    EXPECT_EQ(door.access(), std::nullopt);

    // Values that are not dates count as absent.
    shared->set(VoicePassDoor::refusedKey, "yesterday");
    // The off mark is a bare number, and the refused and busy marks are strings. None of the three
    // reads as a date, so the pass is usable again and the door is not busy.
    local->set(VoicePassDoor::offKey, 1e12);
    shared->set(VoicePassDoor::busyKey, "later");
    EXPECT_TRUE(usableAt(0));
    EXPECT_FALSE(VoicePassDoor::busy(shared.get(), pinned));

    // A refusal heard now; a pass issued later is usable again.
    door.refused(401);
    // refused(401) stamps the refusal mark with the clock's current time, pinned. That blocks the
    // pass issued at pinned, while a pass issued one second later falls after the mark and is
    // usable.
    EXPECT_EQ(shared->date(VoicePassDoor::refusedKey), pinned);
    EXPECT_FALSE(usableAt(0));
    keep(VoicePass{"newer", pinned.adding(20 * day), pinned.adding(1)});
    EXPECT_TRUE(usableAt(0));
    EXPECT_EQ(door.access(), (DeepgramAccess{"wss://api.example.com/v1/voice/stream", "newer"}));
}

// A 429 backs off 1800 seconds and a 503 backs off 3600. One second before the end of the back-off
// the pass is unusable and busy is true; at exactly the end both clear.
TEST_F(DoorTest, backOffsAfterTooManyAndUnavailable) {
    keep(VoicePass{"p", pinned.adding(20 * day), pinned});
    struct Case {
        int status;
        double backOff;
    };
    for (auto [status, backOff] : {Case{429, 1800}, Case{503, 3600}}) {
        SCOPED_TRACE(status);
        // Reset each round, since refused measures the back-off from the clock's current time.
        clock.now = pinned;
        door.refused(status);
        EXPECT_FALSE(usableAt(backOff - 1));
        EXPECT_TRUE(VoicePassDoor::busy(shared.get(), pinned.adding(backOff - 1)));
        EXPECT_TRUE(usableAt(backOff));
        EXPECT_FALSE(VoicePassDoor::busy(shared.get(), pinned.adding(backOff)));
    }
    // A 429 after a 503 shortens the back-off.
    door.refused(503);
    // The later refusal overwrites the longer back-off instead of keeping it: after 503 and then
    // 429 at pinned, the pass is usable at 1800 s, not 3600 s.
    door.refused(429);
    EXPECT_TRUE(usableAt(1800));

    // Snapshots of both suites show that statuses other than 401, 429 and 503 write nothing. busy
    // with a null suite is false.
    const auto before = shared->all();
    const auto beforeLocal = local->all();
    door.refused(404);
    door.refused(500);
    EXPECT_EQ(shared->all(), before);
    EXPECT_EQ(local->all(), beforeLocal);
    EXPECT_FALSE(VoicePassDoor::busy(nullptr, pinned));

    // Without a shared suite a refusal is not remembered; the local back-off still holds.
    store->remove(std::string(VoicePass::key));
    keep(VoicePass{"q", pinned.adding(20 * day), pinned.adding(10)});
    auto lonely = Defaults::atFile(home.path() / "lonely.json");
    // With no shared suite, a 401 is not recorded, so the pass stays usable. A 429 still writes
    // its back-off into this door's local suite and blocks use at once.
    VoicePassDoor alone("https://api.example.com", store, nullptr, lonely);
    alone.refused(401);
    EXPECT_TRUE(alone.usable(pinned).has_value());
    alone.refused(429);
    EXPECT_FALSE(alone.usable(pinned).has_value());
}

// ---- two processes, one keychain

constexpr const char* roleVariable = "VELMORAN_TEST_VOICE_ROLE";

// Writes passes named after the role until told to stop (or for ever),
// checking after each that the stored pass is whole.
TEST(VoicePassChild, writesPasses) {
    // The role the parent passed under roleVariable. It is empty when the test runner reaches this
    // test directly, and then the test skips.
    const auto role = testing::childSetting(roleVariable);
    if (role.empty()) GTEST_SKIP() << "run by VoicePassProcesses";
    KeychainStore store;
    // Records one 503 on the app group's shared suite and exits, so the parent can see the
    // back-off from another process.
    if (role == "busy") {
        VoicePassDoor door("https://api.example.com", std::make_shared<KeychainStore>(),
                           Defaults::suite("group.app.velmoran"), Defaults::suite("child"));
        door.refused(503);
        return;
    }
    // "forever" writes until the parent kills it mid-way; the other roles write 150 passes to
    // match the parent's loop.
    const int count = role == "forever" ? 1'000'000 : 150;
    for (int i = 0; i < count; ++i) {
        VoicePass{role + "-" + std::to_string(i), Date::now().adding(20 * day), Date::now()}.write(store);
        auto stored = VoicePass::read(store);
        ASSERT_TRUE(stored.has_value());
        // After each write the stored item must be one whole pass from some writer. The three
        // prefixes cover every role that writes passes.
        ASSERT_TRUE(stored->pass.rfind("child-", 0) == 0 || stored->pass.rfind("parent-", 0) == 0 ||
                    stored->pass.rfind("forever-", 0) == 0)
            << stored->pass;
    }
}

// Parent and child each write 150 passes into one keychain at the same time. Every read must be
// whole, and the last stored pass must be the 149th of one of the two writers.
TEST(VoicePassProcesses, twoWritersKeepTheItemReadable) {
    testing::TempHome home;
    KeychainStore store;
    // Started before the parent's loop so that the two processes write at the same time.
    testing::SelfProcess child("VoicePassChild.writesPasses", {{roleVariable, "child"}});
    for (int i = 0; i < 150; ++i) {
        VoicePass{"parent-" + std::to_string(i), Date::now().adding(20 * day), Date::now()}.write(store);
        auto stored = VoicePass::read(store);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->pass.rfind("child-", 0) == 0 || stored->pass.rfind("parent-", 0) == 0) << stored->pass;
    }
    ASSERT_EQ(child.wait(), 0);
    auto last = VoicePass::read(store);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->pass == "child-149" || last->pass == "parent-149") << last->pass;
    // The keychain is the only file the passes rest in.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        // Files beside the keychain file are skipped. Any other file under the home that contains
        // "-149", the suffix of each writer's last pass, would hold a pass outside the keychain.
        if (!entry.is_regular_file() || entry.path().parent_path() == platform::Keychain::file()->parent_path()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("-149"), std::string::npos) << entry.path();
    }
}

// The child's 503 is written to the shared suite and read here: the parent sees busy now, and sees
// it cleared 3601 seconds later, past the 3600-second back-off.
TEST(VoicePassProcesses, aBackOffIsSeenByTheOtherProcess) {
    testing::TempHome home;
    auto shared = Defaults::suite("group.app.velmoran");
    ASSERT_FALSE(VoicePassDoor::busy(shared.get(), Date::now()));
    testing::SelfProcess child("VoicePassChild.writesPasses", {{roleVariable, "busy"}});
    ASSERT_EQ(child.wait(), 0);
    EXPECT_TRUE(VoicePassDoor::busy(shared.get(), Date::now()));
    EXPECT_FALSE(VoicePassDoor::busy(shared.get(), Date::now().adding(3601)));
}

// A pass exists before the child starts, and the child is killed only after its writes have
// replaced it. The item must then still read as a whole "forever" pass, and a new write must
// replace it.
TEST(VoicePassProcesses, aWriterKilledMidWayLeavesAWholePass) {
    testing::TempHome home;
    KeychainStore store;
    VoicePass{"parent-old", Date::now().adding(20 * day), Date::now()}.write(store);
    {
        testing::SelfProcess child("VoicePassChild.writesPasses", {{roleVariable, "forever"}});
        // Waits up to 20 s for the child's first write, so that the kill lands while writes are
        // under way.
        ASSERT_TRUE(testing::eventually([&] {
            auto stored = VoicePass::read(store);
            return stored && stored->pass.rfind("forever-", 0) == 0;
        }, std::chrono::seconds(20)));
    }  // killed with SIGKILL here
    auto stored = VoicePass::read(store);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->pass.rfind("forever-", 0), 0u);
    VoicePass{"parent-after", Date::now().adding(20 * day), Date::now()}.write(store);
    EXPECT_EQ(VoicePass::read(store)->pass, "parent-after");
}

}  // namespace
}  // namespace velmoran
