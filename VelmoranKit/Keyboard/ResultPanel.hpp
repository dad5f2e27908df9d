#pragma once
// The panel of a finished run's result: the text with the lines that say
// where it came from, and the row that inserts or opens it, takes another
// form of what was found, makes an event of it or refines it.
#include <memory>
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

class RunController;

// The one-line header of a found item over the result.
struct FoundLine {
    FoundItem item;
    std::string text;  // the result text, whose parts the header leaves out
    // Whether the item can be opened, and so has a header at all.
    static bool shows(const FoundItem& item);
    // The header's title and detail.
    static std::string title(const FoundItem& item);
    static std::string detail(const FoundItem& item, const std::string& text);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct ResultPanel {
    std::shared_ptr<RunController> run;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
