#pragma once
// What a performer's or a find source's reader reads a request from.
#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

struct AskedDraft {
    std::string text;
    std::string language;
    platform::Date now;
    platform::Calendar calendar;
    std::optional<FoundItem> recent;  // the item found last, which the text may point at
    std::optional<std::string> copied;  // a copied message being answered
    // The caller already knows the text is meant for this kind of reader.
    bool isSure = false;

    friend bool operator==(const AskedDraft&, const AskedDraft&) = default;
};

}  // namespace velmoran
