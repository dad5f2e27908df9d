/*
 * Caches key caption fonts per size and weight in a process-wide map guarded by one mutex. compact
 * looks the face up under the lock; on a miss it copies the current provider pointer, builds the
 * font outside the lock, falls back to the standard design when the provider gives nothing, and
 * stores the result. setProvider swaps the provider and clears the map, so later lookups rebuild
 * their faces with the new one. Two threads that miss the same face may both build it, and the
 * later insert wins.
 */
#include "VelmoranKit/Design/KeyFont.hpp"

#include <cmath>
#include <compare>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace velmoran::KeyFont {

namespace {

namespace ui = platform::ui;

struct Face {
    double size;
    KeyLabelWeight weight;
    friend std::weak_ordering operator<=>(const Face& a, const Face& b) {
        // NaN sizes share one face instead of breaking the map's order.
        const double as = std::isnan(a.size) ? -1 : a.size, bs = std::isnan(b.size) ? -1 : b.size;
        if (as != bs) return as < bs ? std::weak_ordering::less : std::weak_ordering::greater;
        return a.weight <=> b.weight;
    }
    friend bool operator==(const Face& a, const Face& b) { return (a <=> b) == 0; }
};

// Always yields the compact design, so the standard-design fallback in compact is reached only
// through a replacement provider that returns nothing.
std::optional<ui::Font> standIn(double size, ui::FontWeight weight) {
    return ui::Font{size, weight, ui::FontDesign::compact};
}

struct Cache {
    std::mutex lock;
    std::map<Face, ui::Font> faces;
    // Held by shared_ptr so that compact keeps the provider it copied alive even if setProvider
    // replaces it during a build.
    std::shared_ptr<const Provider> provider = std::make_shared<const Provider>(standIn);
};

Cache& cache() {
    static Cache shared;
    return shared;
}

}  // namespace

ui::FontWeight weight(KeyLabelWeight weight) {
    switch (weight) {
        case KeyLabelWeight::light: return ui::FontWeight::light;
        case KeyLabelWeight::regular: return ui::FontWeight::regular;
        case KeyLabelWeight::medium: return ui::FontWeight::medium;
        case KeyLabelWeight::semibold: return ui::FontWeight::semibold;
    }
    // Reached only by values outside the four listed weights.
    return ui::FontWeight::regular;
}

ui::Font compact(double size, KeyLabelWeight caption) {
    Cache& shared = cache();
    const Face face{size, caption};
    std::shared_ptr<const Provider> provider;
    {
        std::lock_guard hold(shared.lock);
        if (const auto found = shared.faces.find(face); found != shared.faces.end()) return found->second;
        provider = shared.provider;
    }
    // Built outside the lock: a slow provider holds up no other caption.
    std::optional<ui::Font> made = (*provider)(size, weight(caption));
    const ui::Font font = made ? *made : ui::Font{size, weight(caption), ui::FontDesign::standard};
    std::lock_guard hold(shared.lock);
    // insert_or_assign overwrites any entry another thread stored for this face in the meantime.
    shared.faces.insert_or_assign(face, font);
    return font;
}

void setProvider(Provider provider) {
    Cache& shared = cache();
    auto next = std::make_shared<const Provider>(provider ? std::move(provider) : Provider(standIn));
    std::lock_guard hold(shared.lock);
    shared.provider = std::move(next);
    shared.faces.clear();
}

}  // namespace velmoran::KeyFont
