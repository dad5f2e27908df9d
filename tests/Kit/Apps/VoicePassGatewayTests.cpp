/*
 * Checks that an HTTPCloudGateway built over a pass store offers the stored VoicePass text as its
 * bearer only while the store is unlocked, the pass is unexpired and the stored text decodes. The
 * test walks one MemoryStore through each state in turn: empty, a live pass, locked, an expired
 * pass, then three malformed bodies. VoicePass::read is checked next to the gateway each time,
 * which shows when a pass still decodes but the gateway refuses it.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"
#include "VelmoranKit/Voice/VoicePass.hpp"

namespace velmoran {
namespace {

using platform::Date;

TEST(VoicePassBearer, isTheStoredPassWhileItLasts) {
    auto store = std::make_shared<MemoryStore>();
    auto gateway = HTTPCloudGateway::withPasses("https://gw.test", store);
    // An empty store yields no bearer rather than an error.
    EXPECT_EQ(gateway.bearer(), std::nullopt);

    auto now = Date::now();
    VoicePass pass{"pass-text", now.adding(3600), now.adding(-60)};
    // The add creates the entry at version 1; the replace below moves it from 1 to 2 and only
    // succeeds if the stored version still matches.
    ASSERT_TRUE(store->add(std::string(VoicePass::key), pass.encoded(), 1));
    EXPECT_EQ(VoicePass::read(*store)->pass, "pass-text");
    EXPECT_EQ(gateway.bearer(), "pass-text");

    store->setLocked(true);
    // A locked store hides the pass, so the gateway sends nothing.
    EXPECT_EQ(gateway.bearer(), std::nullopt);
    store->setLocked(false);

    // Expired one second ago: read still decodes it, as the next check shows, so only the
    // gateway's expiry test turns it away.
    VoicePass expired{"old", now.adding(-1), now.adding(-3600)};
    ASSERT_TRUE(store->replace(std::string(VoicePass::key), expired.encoded(), 1, 2));
    EXPECT_EQ(gateway.bearer(), std::nullopt);
    EXPECT_EQ(VoicePass::read(*store)->pass, "old");

    // A non-date expiry, an expiry with fractional seconds and a truncated object each make read
    // return nothing.
    for (const char* broken : {R"({"pass":"p","expiresAt":"soon","issuedAt":"2026-01-01T00:00:00Z"})",
                               R"({"pass":"p","expiresAt":"2026-01-01T00:00:00.000Z","issuedAt":"2026-01-01T00:00:00Z"})",
                               "{cut"}) {
        // Removing first lets add start a fresh entry at version 1 each round.
        store->remove(std::string(VoicePass::key));
        store->add(std::string(VoicePass::key), broken, 1);
        EXPECT_EQ(VoicePass::read(*store), std::nullopt) << broken;
        EXPECT_EQ(gateway.bearer(), std::nullopt);
    }
    // Reading never writes.
    EXPECT_EQ(store->read(std::string(VoicePass::key))->version, 1u);
}

}  // namespace
}  // namespace velmoran
