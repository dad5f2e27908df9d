#pragma once
// The panels of a run that stopped to ask: one of several found things to
// pick, or a place word to save in the app first; with the found item's row
// and the symbol-and-text row that later panels share.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

class RunController;

struct FoundRow {
    FoundItem item;
    static constexpr double height = 46;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct PanelRow {
    std::string symbol;
    std::string text;  // already in the interface language
    bool muted = false;
    static constexpr double height = 40;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct ChoosingPanel {
    std::shared_ptr<RunController> run;
    Choosing list;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct NeedsPlacePanel {
    std::shared_ptr<RunController> run;
    std::string word;
    std::function<void(const std::string&)> openApp;
    // The host page that saves the word: "places/" and the word with every
    // character but letters, marks and digits percent-encoded.
    static std::string page(std::string_view word);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
