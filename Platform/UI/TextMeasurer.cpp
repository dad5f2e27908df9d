#include "Platform/UI/TextMeasurer.hpp"

#include <cmath>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::platform::ui {

namespace {

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The first scalar of a character.
char32_t firstScalar(std::string_view character) {
    const auto c = static_cast<unsigned char>(character[0]);
    if (c < 0x80) return c;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t value = c & (0x3F >> extra);
    for (int i = 1; i <= extra && i < static_cast<int>(character.size()); ++i)
        value = (value << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    return value;
}

class Standard final : public TextMeasurer {
public:
    Size measure(const TextContent& text, std::optional<double> width) override {
        const double em = std::isfinite(text.font.size) && text.font.size > 0 ? text.font.size : 0;
        const double line = em * lineHeightFactor;
        if (text.text.empty()) return {0, line};
        const bool bounded = width && std::isfinite(*width);
        const double room = bounded ? std::max(0.0, *width) : 0;
        const int limit = text.lineLimit && *text.lineLimit > 0 ? *text.lineLimit : 0;
        double widest = 0, current = 0;
        int lines = 1;
        for (auto character : characters(text.text)) {
            if (character == "\n" || character == "\r\n") {
                widest = std::max(widest, current);
                current = 0;
                ++lines;
                continue;
            }
            const double w = em * (isWide(firstScalar(character)) ? 1.0 : 0.5);
            if (bounded && current > 0 && current + w > room) {
                widest = std::max(widest, current);
                current = 0;
                ++lines;
            }
            current += w;
        }
        widest = std::max(widest, current);
        if (limit) lines = std::min(lines, limit);
        if (bounded) widest = std::min(widest, room);
        const double spacing = std::isfinite(text.lineSpacing) ? std::max(0.0, text.lineSpacing) : 0;
        return {widest, lines * line + (lines - 1) * spacing};
    }
};

class Cached final : public TextMeasurer {
public:
    explicit Cached(std::shared_ptr<TextMeasurer> inner) : inner_(std::move(inner)) {}
    Size measure(const TextContent& text, std::optional<double> width) override {
        std::string key = text.text;
        key += '\0';
        key += std::to_string(text.font.size) + '/' + std::to_string(static_cast<int>(text.font.weight)) + '/' +
               std::to_string(static_cast<int>(text.font.design)) + '/' + std::to_string(text.lineLimit.value_or(0)) + '/' + std::to_string(text.lineSpacing) +
               '/' + (width ? std::to_string(*width) : std::string("-"));
        {
            std::lock_guard lock(mutex_);
            if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
        }
        const Size size = inner_->measure(text, width);
        std::lock_guard lock(mutex_);
        if (sizes_.size() > 20000) sizes_.clear();
        sizes_.emplace(std::move(key), size);
        return size;
    }

private:
    std::shared_ptr<TextMeasurer> inner_;
    std::mutex mutex_;
    std::unordered_map<std::string, Size> sizes_;
};

}  // namespace

std::shared_ptr<TextMeasurer> TextMeasurer::standard() {
    static const auto measurer = std::make_shared<Standard>();
    return measurer;
}

std::shared_ptr<TextMeasurer> TextMeasurer::cached(std::shared_ptr<TextMeasurer> inner) {
    return std::make_shared<Cached>(std::move(inner));
}

}  // namespace velmoran::platform::ui
