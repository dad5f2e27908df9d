#pragma once
// Reads which of the phone's keyboard switches are on from a screenshot of
// its keyboard settings: the recognised text of the picture finds the page
// and the switch rows, the pixels beside each row hold its switch. The
// caller brings the text recognition, the titles table and the phrases that
// mark a picture as not to be read.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/IPhoneKeyboardReading.hpp"
#include "VelmoranKit/Keyboard/SwitchFinder.hpp"

namespace velmoran {

// One entry of the titles table: the texts of the keyboard settings page and
// of the keyboard feedback page in one display language.
struct IPhoneKeyboardWords {
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> others;
    std::map<std::string, std::vector<std::string>> feedback;

    // The whole table, entry key to entry; throws the JSON reader's error for
    // a document that is not an object of entries with all three members.
    static std::map<std::string, IPhoneKeyboardWords> all(std::string_view json);
    // Every title of the entry, sorted, duplicates kept.
    std::vector<std::string> all() const;

    friend bool operator==(const IPhoneKeyboardWords&, const IPhoneKeyboardWords&) = default;
};

// A piece of recognised text: its readings, the preferred first, and its box
// in the picture's pixels (origin top-left, y downwards).
struct PictureText {
    std::vector<std::string> readings;
    platform::Rect box;
};

class IPhoneKeyboardReader {
public:
    IPhoneKeyboardReader(const std::map<std::string, IPhoneKeyboardWords>& words, const std::vector<std::string>& notThis);

    std::optional<IPhoneKeyboardReading> read(const std::vector<PictureText>& texts, const PicturePixels& pixels) const;

    // Edit distance, or none past `atMost`.
    static std::optional<int> distance(std::u32string_view a, std::u32string_view b, int atMost);
    // NFKC, folded for case, diacritics and width, letters, marks and digits only.
    static std::u32string plain(std::string_view text);

    // Reading limits: lines joined at most, and lines looked ahead to join.
    static constexpr std::size_t mostLines = 600;
    static constexpr std::size_t joinAhead = 8;

    struct Name {
        enum class Kind { row, other, title };
        Kind kind = Kind::title;
        IPhoneKeyboardRow row = IPhoneKeyboardRow::sound;
        int other = 0;
        friend auto operator<=>(const Name&, const Name&) = default;
    };
    struct Word {
        std::u32string letters;
        std::optional<std::size_t> sign;
    };
    struct Line {
        std::vector<std::u32string> readings;
        platform::Rect box;
        double height = 0;
        double off = 1;
    };
    struct Page {
        std::vector<std::pair<Name, Word>> names;
        bool isFeedback = false;

        // The lines that carry each of the page's names, best first.
        std::map<Name, std::vector<Line>> find(const std::vector<Line>& lines) const;
        // Whether what was found shows this page clearly enough.
        bool isShown(const std::map<Name, std::vector<Line>>& found) const;
    };

private:
    std::vector<Page> pages_;
    std::vector<std::u32string> notThis_;
};

}  // namespace velmoran
