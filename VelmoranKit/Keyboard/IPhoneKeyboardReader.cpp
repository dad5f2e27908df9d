/*
 * Reads on/off states of named rows from the recognised text lines and pixels of a picture. Titles
 * loaded from JSON become Pages of named Words, either rows and others or feedback titles. All
 * matching runs on plain() text, compared with a bounded edit distance. read joins neighbouring
 * text boxes into extra candidate lines and refuses any picture holding a notThis phrase. It then
 * takes the page whose names match best through Page::find and checks isShown. Finally it asks
 * SwitchFinder about each matched line and keeps only the switches whose box agrees with the
 * median switch.
 */
#include "VelmoranKit/Keyboard/IPhoneKeyboardReader.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>

#include "Platform/Foundation/Json.hpp"
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

using Name = IPhoneKeyboardReader::Name;
using Word = IPhoneKeyboardReader::Word;
using Page = IPhoneKeyboardReader::Page;
using Line = IPhoneKeyboardReader::Line;
using Titles = std::map<std::string, std::vector<std::string>>;

IPhoneKeyboardWords entry(const nlohmann::json& j) {
    IPhoneKeyboardWords words;
    // at() throws when a key is missing, so a malformed entry fails the whole parse.
    words.rows = j.at("rows").get<Titles>();
    words.others = j.at("others").get<std::vector<std::string>>();
    words.feedback = j.at("feedback").get<Titles>();
    return words;
}

int allowance(std::size_t n) {
    // The edits allowed grow with title length: 0 up to 3 letters, 1 up to 7, then n / 5 (12
    // letters allow 2).
    if (n <= 3) return 0;
    if (n <= 7) return 1;
    return static_cast<int>(n / 5);
}

Word word(std::string_view title) {
    Word w;
    w.letters = IPhoneKeyboardReader::plain(title);
    static const std::u32string quotes = U"\u201C\u201D\u201E\u201F\u2018\u2019\u201A\u00AB\u00BB\u0022\u05F4\u0027";
    const std::u32string scalars = platform::toUtf32(title);
    const auto quote = scalars.find_first_of(quotes);
    const bool stop = scalars.find_first_of(U".\u0964") != std::u32string::npos;
    // sign is set only when the title holds both a scalar of the quotes set and one of the stop
    // set. It is the count of plain letters before the first quote, capped at the word's length,
    // and valueOf uses it.
    if (quote != std::u32string::npos && stop) {
        w.sign = std::min(IPhoneKeyboardReader::plain(platform::fromUtf32(scalars.substr(0, quote))).size(),
                          w.letters.size());
    }
    return w;
}

void rowNames(const Titles& titles, std::vector<std::pair<Name, Word>>& names) {
    for (const auto& [key, list] : titles) {
        const auto row = fromIPhoneKeyboardRowRaw(key);
        // Keys that fromIPhoneKeyboardRowRaw does not recognise are skipped without error.
        if (!row) continue;
        for (const auto& title : list) names.emplace_back(Name{Name::Kind::row, *row, 0}, word(title));
    }
}

Page keyboardPage(const IPhoneKeyboardWords& words) {
    Page page;
    rowNames(words.rows, page.names);
    for (std::size_t i = 0; i < words.others.size(); ++i)
        page.names.emplace_back(Name{Name::Kind::other, IPhoneKeyboardRow::sound, static_cast<int>(i)}, word(words.others[i]));
    // Titles with no plain letters are dropped from keyboard pages. Feedback pages keep them.
    std::erase_if(page.names, [](const auto& pair) { return pair.second.letters.empty(); });
    return page;
}

Page feedbackPage(const IPhoneKeyboardWords& words) {
    Page page;
    page.isFeedback = true;
    rowNames(words.feedback, page.names);
    // Titles under the "page" key take the default Name{}, which isShown requires on a feedback
    // page.
    if (auto titles = words.feedback.find("page"); titles != words.feedback.end())
        for (const auto& title : titles->second) page.names.emplace_back(Name{}, word(title));
    return page;
}

// A box as the recogniser may give it, with negative sizes turned around.
platform::Rect standard(platform::Rect r) {
    // For example, x = 10 with width -4 becomes x = 6 with width 4.
    if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
    if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
    return r;
}

// A total order for the sort: a top that is not a number goes last.
double topOf(const Line& line) {
    const double y = line.box.minY();
    // Sending NaN to the end keeps the comparison a strict weak order, which the sort requires.
    return std::isnan(y) ? std::numeric_limits<double>::infinity() : y;
}

std::vector<Line> linesOf(const std::vector<PictureText>& texts) {
    std::vector<Line> lines;
    for (const auto& text : texts) {
        Line line;
        line.box = standard(text.box);
        line.height = line.box.height();
        bool any = false;
        for (const auto& reading : text.readings) {
            line.readings.push_back(IPhoneKeyboardReader::plain(reading));
            any = any || !line.readings.back().empty();
        }
        // A text whose readings are all empty after plain is dropped.
        if (any) lines.push_back(std::move(line));
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return topOf(a) < topOf(b); });
    const std::size_t n = lines.size();
    // n is fixed to the original count, so appended joins are never joined again. The total, joins
    // included, is capped at mostLines.
    for (std::size_t j = 0; j < n && lines.size() < IPhoneKeyboardReader::mostLines; ++j) {
        platform::Rect box = lines[j].box;
        std::u32string text = lines[j].readings.front();
        const double u = lines[j].height;
        // Each line tries up to joinAhead later lines. Text and box accumulate, so every accepted
        // line k pushes a candidate running from j through k.
        for (std::size_t k = j + 1; k <= j + IPhoneKeyboardReader::joinAhead && k < n; ++k) {
            if (lines.size() >= IPhoneKeyboardReader::mostLines) break;
            const Line& next = lines[k];
            const double w = next.height;
            const double f = std::min(u, w);
            const double gap = next.box.minY() - box.maxY();
            const bool aligned = std::abs(next.box.minX() - lines[j].box.minX()) < 0.6 * f ||
                                 std::abs(next.box.maxX() - lines[j].box.maxX()) < 0.6 * f;
            // The gap from the accumulated box must be within 0.6 of the smaller height, the
            // heights within a factor of 1.5, and a left or right edge within 0.6 of line j's.
            // With heights 20 and 24, the gap must lie in (-12, 12).
            if (!(-0.6 * f < gap && gap < 0.6 * f && u < 1.5 * w && w < 1.5 * u && aligned)) continue;
            // Only the first reading of each line is joined.
            text += next.readings.front();
            box = box.united(next.box);
            Line joined;
            joined.readings = {text};
            joined.box = box;
            joined.height = u;
            joined.off = lines[j].off;
            lines.push_back(std::move(joined));
        }
    }
    return lines;
}

std::optional<int> valueOf(const std::u32string& r, const Word& word, int bound) {
    const std::size_t n = word.letters.size();
    const std::size_t lr = r.size();
    std::optional<int> value;
    // Both lengths must be within bound of each other. An exact match returns 0 at once.
    if (lr <= n + static_cast<std::size_t>(bound) && n <= lr + static_cast<std::size_t>(bound)) {
        if (r == word.letters) return 0;
        value = IPhoneKeyboardReader::distance(r, word.letters, bound);
    }
    // When the reading is 1 to 4 scalars longer, the middle surplus after the sign is cut out.
    // With n = 6, s = 2 and lr = 9, r[0..2) is kept and joined to r[5..9). A distance within bound
    // replaces the plain comparison.
    if (word.sign && n < lr && lr <= n + 4) {
        const std::size_t s = *word.sign;
        std::u32string adjusted = r.substr(0, s);
        adjusted += r.substr(lr - (n - s));
        if (auto d = IPhoneKeyboardReader::distance(adjusted, word.letters, bound)) return d;
    }
    return value;
}

}  // namespace

// Assigns each line to at most one name: the best match within that name's allowance, and only if
// it strictly beats the best distance of any rival.
std::map<Name, std::vector<Line>> Page::find(const std::vector<Line>& lines) const {
    std::map<Name, std::vector<Line>> found;
    if (names.empty()) return found;
    for (const Line& line : lines) {
        std::optional<Name> best;
        int bestDistance = 0;
        std::size_t bestLength = 0;
        int runnerUp = INT_MAX;
        for (const auto& [name, word] : names) {
            const std::size_t n = word.letters.size();
            const int a = allowance(n);
            std::optional<int> u;
            for (const auto& r : line.readings) {
                // The bound is allowance + 1, so a distance one over the allowance is still seen
                // and counts against the best as a runner-up.
                const auto v = valueOf(r, word, a + 1);
                if (v && (!u || *v < *u)) u = v;
            }
            if (!u) continue;
            if (!best) {
                if (*u > a) {
                    runnerUp = std::min(runnerUp, *u);
                } else {
                    best = name, bestDistance = *u, bestLength = n;
                }
            } else if (name == *best) {
                // One name can carry several titles, and the closest of them counts.
                if (*u < bestDistance) bestDistance = *u, bestLength = n;
            } else if (*u > a || *u >= bestDistance) {
                runnerUp = std::min(runnerUp, *u);
            } else {
                // A displaced best becomes the runner-up.
                runnerUp = std::min(runnerUp, bestDistance);
                best = name, bestDistance = *u, bestLength = n;
            }
        }
        // A tie with the runner-up leaves the line unassigned.
        if (best && bestDistance < runnerUp) {
            Line matched = line;
            // A title with no letters can only have been met exactly.
            matched.off = bestLength == 0 ? 0 : static_cast<double>(bestDistance) / static_cast<double>(bestLength);
            found[*best].push_back(std::move(matched));
        }
    }
    for (auto& [name, list] : found) {
        std::vector<Line> kept;
        for (const Line& line : list) {
            // Within one name, a line is dropped when an overlapping line matched with a smaller
            // off, for example a joined line against one of its parts.
            const bool beaten = std::any_of(list.begin(), list.end(), [&](const Line& other) {
                return other.off < line.off && other.box.intersects(line.box);
            });
            if (!beaten) kept.push_back(line);
        }
        list = std::move(kept);
    }
    return found;
}

bool Page::isShown(const std::map<Name, std::vector<Line>>& found) const {
    // A feedback page needs the default name and at least one other name. A keyboard page needs
    // more than two names, including an "other".
    if (isFeedback) return !found.empty() && found.contains(Name{}) && found.size() > 1;
    const bool other = std::any_of(found.begin(), found.end(), [](const auto& e) { return e.first.kind == Name::Kind::other; });
    return found.size() > 2 && other;
}

std::map<std::string, IPhoneKeyboardWords> IPhoneKeyboardWords::all(std::string_view json) {
    const auto document = nlohmann::json::parse(json);
    // Only a top-level object is accepted. Its keys become the keys of the returned map.
    if (!document.is_object()) throw nlohmann::json::type_error::create(302, "the titles table is not an object", &document);
    std::map<std::string, IPhoneKeyboardWords> table;
    for (const auto& [key, value] : document.items()) table.emplace(key, entry(value));
    return table;
}

std::vector<std::string> IPhoneKeyboardWords::all() const {
    std::vector<std::string> titles = others;
    for (const auto& [key, list] : rows) titles.insert(titles.end(), list.begin(), list.end());
    for (const auto& [key, list] : feedback) titles.insert(titles.end(), list.begin(), list.end());
    // Duplicates across rows, others and feedback are kept. The sort only orders them.
    std::sort(titles.begin(), titles.end());
    return titles;
}

std::u32string IPhoneKeyboardReader::plain(std::string_view text) {
    std::u32string out;
    for (char32_t c : platform::toUtf32(platform::folded(platform::nfkc(text)))) {
        // Keeps scalars whose general category is a letter, mark or number, so spaces and
        // punctuation vanish: "a-b c" becomes "abc".
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) out.push_back(c);
    }
    return out;
}

// Levenshtein distance with a two-row table. It gives nothing as soon as the answer must exceed
// atMost: "kitten" to "sitting" is 3, so atMost 2 gives nothing.
std::optional<int> IPhoneKeyboardReader::distance(std::u32string_view a, std::u32string_view b, int atMost) {
    if (atMost < 0) return std::nullopt;
    const std::size_t la = a.size(), lb = b.size();
    // A length difference above atMost already needs more edits than allowed.
    if ((la > lb ? la - lb : lb - la) > static_cast<std::size_t>(atMost)) return std::nullopt;
    if (a == b) return 0;
    if (atMost == 0) return std::nullopt;
    std::vector<int> previous(lb + 1), current(lb + 1);
    for (std::size_t j = 0; j <= lb; ++j) previous[j] = static_cast<int>(std::min<std::size_t>(j, INT_MAX));
    for (std::size_t i = 1; i <= la; ++i) {
        current[0] = static_cast<int>(std::min<std::size_t>(i, INT_MAX));
        int smallest = current[0];
        for (std::size_t j = 1; j <= lb; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            smallest = std::min(smallest, current[j]);
        }
        // A row's minimum never falls in later rows, so once it exceeds atMost the final distance
        // must as well.
        if (smallest > atMost) return std::nullopt;
        std::swap(previous, current);
    }
    const int d = previous[lb];
    if (d > atMost) return std::nullopt;
    return d;
}

IPhoneKeyboardReader::IPhoneKeyboardReader(const std::map<std::string, IPhoneKeyboardWords>& words,
                                           const std::vector<std::string>& notThis) {
    for (const auto& [key, entryWords] : words) {
        // Each entry yields a keyboard page and a feedback page. Pages with no names are skipped.
        for (Page page : {keyboardPage(entryWords), feedbackPage(entryWords)})
            if (!page.names.empty()) pages_.push_back(std::move(page));
    }
    for (const auto& phrase : notThis) {
        auto p = plain(phrase);
        // Phrases shorter than 4 plain letters are dropped.
        if (p.size() >= 4) notThis_.push_back(std::move(p));
    }
}

std::optional<IPhoneKeyboardReading> IPhoneKeyboardReader::read(const std::vector<PictureText>& texts,
                                                                const PicturePixels& pixels) const {
    const std::vector<Line> lines = linesOf(texts);
    for (const Line& line : lines)
        for (const auto& reading : line.readings)
            for (const auto& phrase : notThis_)
                if (distance(reading, phrase, static_cast<int>(phrase.size() / 8))) return std::nullopt;

    const Page* chosen = nullptr;
    std::map<Name, std::vector<Line>> chosenFound;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (const Page& page : pages_) {
        auto found = page.find(lines);
        double score = 0;
        for (const auto& [name, list] : found)
            if (!list.empty()) score += 1 - list.front().off;
        // Scores sum 1 - off of the first line per name. The first page is chosen even with score
        // 0, and ties keep the earlier page.
        if (!chosen || score > bestScore) {
            chosen = &page;
            bestScore = score;
            chosenFound = std::move(found);
        }
    }
    if (!chosen || !chosen->isShown(chosenFound)) return std::nullopt;

    std::map<Name, std::vector<std::optional<SwitchFinder::Found>>> switches;
    std::vector<platform::Rect> boxes;
    for (const auto& [name, list] : chosenFound) {
        for (const Line& line : list) {
            auto found = SwitchFinder::find(line.box, line.height, pixels);
            // A switch in the colored state anywhere refuses the whole reading.
            if (found && found->state == SwitchFinder::State::colored) return std::nullopt;
            if (found) boxes.push_back(found->box);
            switches[name].push_back(found);
        }
    }
    std::map<IPhoneKeyboardRow, bool> on;
    std::set<IPhoneKeyboardRow> unsure;
    std::optional<double> mw, mx;
    if (!boxes.empty()) {
        std::vector<double> widths, centres;
        for (const auto& b : boxes) widths.push_back(b.width()), centres.push_back(b.midX());
        std::sort(widths.begin(), widths.end());
        std::sort(centres.begin(), centres.end());
        // For an even count this takes the upper of the two middle values.
        mw = widths[widths.size() / 2];
        mx = centres[centres.size() / 2];
    }
    for (const auto& [name, found] : switches) {
        if (name.kind != Name::Kind::row) continue;
        std::set<bool> values;
        if (mw && mx) {
            for (const auto& s : found) {
                // Keeps switches whose width is within 12% of the median width and whose centre
                // lies within 20% of the median width from the median centre. Written negated so
                // that NaN values are dropped too.
                if (!s || !(std::abs(s->box.width() - *mw) < 0.12 * *mw) || !(std::abs(s->box.midX() - *mx) < 0.2 * *mw))
                    continue;
                values.insert(s->state == SwitchFinder::State::on);
            }
        }
        // A row is decided only when every kept switch agrees. Rows with conflicting or no kept
        // switches are unsure.
        if (values.size() == 1) on[name.row] = *values.begin();
        else unsure.insert(name.row);
    }
    // Returns nothing when no row could be decided.
    if (on.empty()) return std::nullopt;
    return IPhoneKeyboardReading(std::move(on), std::move(unsure));
}

}  // namespace velmoran
