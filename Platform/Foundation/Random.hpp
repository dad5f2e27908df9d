#pragma once
// Random identifiers from the system's secure generator (OpenSSL).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

// n random bytes. Falls back to a time- and process-seeded generator only if
// the secure one fails, which is fine for the uniqueness these serve but
// never for secrets: secret material must call secureRandomBytes.
std::vector<unsigned char> randomBytes(std::size_t n);
// n random bytes or an exception when the secure generator fails.
std::vector<unsigned char> secureRandomBytes(std::size_t n);
// Hex text of n random bytes.
std::string randomHex(std::size_t n, bool upperCase = false);
// A random (version 4) UUID, 36 characters, upper case as the platform writes it.
std::string uuidString(bool upperCase = true);
// The upper-case form of a UUID written as 36 characters (8-4-4-4-12 hex
// digits, either case), or nothing when the text is not one.
std::optional<std::string> uuidFromString(std::string_view text);

}  // namespace velmoran::platform
