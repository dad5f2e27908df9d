// URLs read into their parts as written.
#include <gtest/gtest.h>

#include "Platform/Foundation/Url.hpp"

namespace velmoran::platform {
namespace {

TEST(Url, PartsAsWritten) {
    const auto parts = platform::parseUrl("HTTPS://user:pw@Api.Test:8443/a/b?c");
    // ASSERT stops the test here on failure, so the dereferences below never run on an empty
    // result.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "HTTPS");
    EXPECT_EQ(parts->host, "Api.Test");
    EXPECT_EQ(parts->user, "user");
    EXPECT_EQ(parts->password, "pw");
    EXPECT_EQ(parts->port, 8443);
    EXPECT_EQ(parts->path, "/a/b");
    const auto plain = platform::parseUrl("https://api.test");
    ASSERT_TRUE(plain);
    // A URL without a port or user info yields empty optionals for those parts.
    EXPECT_FALSE(plain->port);
    EXPECT_FALSE(plain->user);
    // Rejected inputs: empty text, no scheme separator, a space in the host, and an empty scheme.
    for (const char* bad : {"", "api.test/x", "https://a b/", "://x"}) EXPECT_FALSE(platform::parseUrl(bad)) << bad;
}

}  // namespace
}  // namespace velmoran::platform
