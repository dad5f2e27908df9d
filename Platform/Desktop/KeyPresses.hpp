#pragma once
// Synthesized key presses, posted into the session as if typed (Command+A,
// Command+V). This machine has no session to post into (SessionlessKeyPresses).
#include <cstdint>

namespace velmoran::platform {

namespace KeyCode {
inline constexpr std::uint16_t a = 0;
inline constexpr std::uint16_t v = 9;
}  // namespace KeyCode

class KeyPresses {
public:
    virtual ~KeyPresses() = default;
    // Posts one key event with exactly these flags; false when it could not
    // be posted.
    virtual bool post(std::uint16_t code, std::uint64_t flags, bool keyDown) = 0;
};

class SessionlessKeyPresses final : public KeyPresses {
public:
    bool post(std::uint16_t code, std::uint64_t flags, bool keyDown) override;
};

}  // namespace velmoran::platform
