#pragma once
// The environment of a view tree: typed values with defaults, set for a
// subtree and read below it. Keys are declared by their owners:
//
//   inline const ui::EnvKey<KeyboardColors> keyboardColors{"keyboardColors", KeyboardColors::system()};
//   node.environment(keyboardColors, colors);      // for the subtree
//   env[keyboardColors]                            // below it
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/UI/Color.hpp"

namespace velmoran::platform::ui {

template <class T>
struct EnvKey {
    const char* name;
    T fallback;
};

enum class LayoutDirection { leftToRight, rightToLeft };
enum class SizeClass { compact, regular };
enum class DynamicTypeSize { xSmall, small, medium, large, xLarge, xxLarge, xxxLarge, accessibility1 };


class Host;

// A value of a view's own state, kept by the host under the view's identity.
template <class T>
class StateRef {
public:
    // `changed` is told which box changed, so the host can evaluate again
    // only the view that keeps it.
    StateRef(std::shared_ptr<std::any> box, std::function<void(const std::any*)> changed)
        : box_(std::move(box)), changed_(std::move(changed)) {}
    const T& get() const { return *std::any_cast<T>(box_.get()); }
    // Stores a new value; the host evaluates the view again.
    void set(T value) const {
        *box_ = std::move(value);
        if (changed_) changed_(box_.get());
    }

private:
    std::shared_ptr<std::any> box_;
    std::function<void(const std::any*)> changed_;
};

class Env {
public:
    Env() = default;

    template <class T>
    const T& operator[](const EnvKey<T>& key) const {
        for (auto entry = values_.get(); entry; entry = entry->next.get()) {
            if (entry->key == static_cast<const void*>(&key)) return *std::any_cast<T>(&entry->value);
        }
        return key.fallback;
    }
    template <class T>
    Env with(const EnvKey<T>& key, T value) const {
        Env out = *this;
        out.values_ = std::make_shared<const Entry>(Entry{&key, std::any(std::move(value)), values_});
        return out;
    }

    // The view's own state under `name`, made from `seed` the first time the
    // view is evaluated and kept while it stays in the tree. Without a host
    // (a body evaluated by hand), a fresh value each time.
    template <class T>
    StateRef<T> state(std::string_view name, T seed) const {
        auto box = stateBox(name);
        if (!box->has_value()) *box = std::move(seed);
        return StateRef<T>(box, changer());
    }

    // The identity of the view being evaluated: its path from the root.
    const std::string& path() const { return path_; }
    // Posts an accessibility announcement (the host keeps them in order).
    void announce(const std::string& text) const {
        if (link_ && link_->announce) link_->announce(text);
    }
    std::function<void(const std::string&)> announcer() const {
        return link_ ? link_->announce : std::function<void(const std::string&)>();
    }

private:
    friend class Host;
    struct Entry {
        const void* key;
        std::any value;
        std::shared_ptr<const Entry> next;
    };
    // What a host hands every view it evaluates, made once per host: an
    // environment is copied for each view and each change of a value, and
    // then shares these instead of copying three closures.
    struct Link {
        std::function<std::shared_ptr<std::any>(const std::string&)> store;
        std::function<void(const std::any*)> changed;
        std::function<void(const std::string&)> announce;
    };
    std::shared_ptr<std::any> stateBox(std::string_view name) const;
    std::function<void(const std::any*)> changer() const {
        return link_ ? link_->changed : std::function<void(const std::any*)>();
    }

    std::shared_ptr<const Entry> values_;
    std::string path_ = "/";
    std::shared_ptr<const Link> link_;
};

}  // namespace velmoran::platform::ui
