#pragma once
// Bytes as hex text, and SHA-256 digests of bytes (OpenSSL).
#include <span>
#include <string>
#include <string_view>

namespace velmoran::platform {

// Each byte as two hex digits, no separators.
std::string toHex(std::span<const unsigned char> bytes, bool upperCase = false);
std::string toHex(std::string_view bytes, bool upperCase = false);

// SHA-256 of bytes: 32 raw bytes. Throws std::runtime_error when the digest
// cannot be made.
std::string sha256(std::string_view bytes);
// The same as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace velmoran::platform
