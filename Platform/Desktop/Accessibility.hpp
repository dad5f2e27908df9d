#pragma once
// The Accessibility interface: elements of other applications' interfaces,
// read and written attribute by attribute. Ranges of text are in UTF-16
// units, as the interface speaks them. This machine grants no Accessibility
// trust (UntrustedAccessibility); the simulated desktop stands in for a
// trusted session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmoran::platform {

enum class AxError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    notImplemented = -25208,
    apiDisabled = -25211,
    noValue = -25212,
};

struct AxRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const AxRange&, const AxRange&) = default;
};
struct AxPoint {
    double x = 0, y = 0;
    friend bool operator==(const AxPoint&, const AxPoint&) = default;
};
struct AxSize {
    double width = 0, height = 0;
    friend bool operator==(const AxSize&, const AxSize&) = default;
};
struct AxRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const AxRect&, const AxRect&) = default;
};

// A handle on an element: the system-wide element, an application's element
// (by process id), or one element of an application's interface.
struct AxElement {
    enum class Kind { systemWide, application, ui };
    Kind kind = Kind::systemWide;
    std::int32_t pid = 0;
    std::uint64_t id = 0;

    static AxElement systemWide() { return {}; }
    static AxElement application(std::int32_t pid) { return {Kind::application, pid, 0}; }
    friend bool operator==(const AxElement&, const AxElement&) = default;
};

using AxValue = std::variant<std::string, bool, double, AxRange, AxPoint, AxSize, AxRect, AxElement>;

struct AxResult {
    AxError error = AxError::noValue;
    std::optional<AxValue> value;  // present exactly when error is success
    static AxResult ok(AxValue v) { return {AxError::success, std::move(v)}; }
    static AxResult fail(AxError e) { return {e, std::nullopt}; }
};

// Attribute names.
namespace Ax {
inline constexpr std::string_view focusedUIElement = "AXFocusedUIElement";
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view value = "AXValue";
inline constexpr std::string_view selectedTextRange = "AXSelectedTextRange";
inline constexpr std::string_view selectedText = "AXSelectedText";
inline constexpr std::string_view position = "AXPosition";
inline constexpr std::string_view size = "AXSize";
inline constexpr std::string_view boundsForRange = "AXBoundsForRange";
inline constexpr std::string_view manualAccessibility = "AXManualAccessibility";
inline constexpr std::string_view enhancedUserInterface = "AXEnhancedUserInterface";

inline constexpr std::string_view secureTextField = "AXSecureTextField";
inline constexpr std::string_view searchField = "AXSearchField";
inline constexpr std::string_view textField = "AXTextField";
inline constexpr std::string_view comboBox = "AXComboBox";
inline constexpr std::string_view textArea = "AXTextArea";
}  // namespace Ax

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may use the interface at all.
    virtual bool isProcessTrusted() const = 0;
    virtual AxResult copyAttribute(const AxElement& element, std::string_view attribute) const = 0;
    virtual AxResult copyParameterizedAttribute(const AxElement& element, std::string_view attribute,
                                                const AxValue& parameter) const = 0;
    virtual AxError setAttribute(const AxElement& element, std::string_view attribute,
                                 const AxValue& value) = 0;
};

// This machine: the process is not trusted, and every call says so.
class UntrustedAccessibility final : public Accessibility {
public:
    bool isProcessTrusted() const override;
    AxResult copyAttribute(const AxElement& element, std::string_view attribute) const override;
    AxResult copyParameterizedAttribute(const AxElement& element, std::string_view attribute,
                                        const AxValue& parameter) const override;
    AxError setAttribute(const AxElement& element, std::string_view attribute, const AxValue& value) override;
};

}  // namespace velmoran::platform
