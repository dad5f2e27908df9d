#include <set>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern weatherCue{
    R"(weather|forecast|rain|snow|umbrella|temperature|\bwear\b|\bcoat\b|\bjacket\b|날씨|기온|우산|비가|눈이|옷)"};
const Find::Pattern travelCue{
    R"(how long|\beta\b|arriv|get there|be there|be at|on[- ]my[- ]way|travel time|commute|far|도착|걸리|가는 ?데|얼마나)"};
const Find::Pattern dayPhrase{
    "(today|tonight|tomorrow|the day after tomorrow|this weekend|the weekend|this week|on "
    "(?:mon|tues|wednes|thurs|fri|satur|sun)day|(?:mon|tues|wednes|thurs|fri|satur|sun)day|오늘 ?(?:밤|저녁)?|내일|모레|"
    "이번 ?주말|주말|이번 ?주|[월화수목금토일]요일)"};
const Find::Pattern hereCue{
    R"(내 ?위치|현재 ?위치|지금 ?(?:내가 ?)?있는|여기|도착|가는 ?(?:중|길)|\b(?:where i am|my (?:current )?location|current location|here|eta|on my way|near me)\b)"};

constexpr std::size_t topicCharacters = 80;

std::size_t letters(std::string_view text) {
    std::size_t count = 0;
    for (const char32_t c : platform::toUtf32(text))
        if (u_isalpha(static_cast<UChar32>(c))) ++count;
    return count;
}

FindAsk askOf(const FindSource& source, std::string words, FindAsk::Want want, std::string draft,
              const std::string& language) {
    FindAsk asked;
    asked.app = source.app();
    asked.words = std::move(words);
    asked.want = want;
    asked.draft = std::move(draft);
    asked.language = language;
    return asked;
}

// The conversions the text and instructions ask for, worked out by the
// finder, as one line; none when nothing converts.
std::optional<std::string> converted(FindSource& convert, const std::string& text, const std::string& instructions,
                                     const std::string& language, platform::Date now, const RunContext& run) {
    const auto pieces = ConvertAsk::pieces(text, instructions, platform::Locale{platform::Calendar::current().locale});
    if (pieces.empty()) return std::nullopt;
    run.emit(reads::looking(convert));
    std::vector<std::string> worked;
    for (const auto& piece : pieces) {
        // One piece that cannot be converted leaves the others; a stopped
        // run still stops.
        platform::catching(
            [&] {
                const auto items =
                    convert.find(askOf(convert, piece, FindAsk::Want::item, piece, language), now, run.token);
                if (!items.empty())
                    if (const auto* form = items.front().form(FoundItem::Form::Kind::whole))
                        worked.push_back(form->text);
            },
            [&](const std::exception&) { reads::keepCancellation(run.token); });
    }
    std::optional<std::string> line;
    if (!worked.empty()) {
        line = language == "ko" ? "환산(코드가 계산함): " : "Converted, worked out by code: ";
        for (std::size_t i = 0; i < worked.size(); ++i) *line += (i ? "; " : "") + worked[i];
    }
    run.emit(reads::looked(convert));
    return line;
}

}  // namespace

std::vector<std::string> Runner::publicData(const std::set<std::string>& apps, const std::string& instructions,
                                            const std::string& text, const std::string& language,
                                            const RunContext& run) const {
    const auto finder = [&](std::string_view id) -> std::shared_ptr<FindSource> {
        if (!apps.contains(std::string(id))) return nullptr;
        for (const auto& source : tools.finders)
            if (source && source->app() == id) return source;
        return nullptr;
    };
    const auto ask = [&](const FindSource& source, std::string words, FindAsk::Want want, std::string draft) {
        return askOf(source, std::move(words), want, std::move(draft), language);
    };
    const bool korean = language == "ko";
    const std::string combined = instructions + " " + text;
    std::vector<std::string> lines;

    if (Find::has(weatherCue, instructions)) {
        if (const auto weather = apps.contains("weather") ? finder("weather") : nullptr) {
            std::string day;
            if (const auto found = Find::first(dayPhrase, combined); found && found->size() > 1 && (*found)[1])
                day = *(*found)[1];
            const std::string place = placeWordsIn(text, instructions).value_or("");
            run.emit(reads::looking(*weather));
            const auto kind = !place.empty() || Find::has(hereCue, instructions) ? FoundItem::Form::Kind::whole
                                                                                : FoundItem::Form::Kind::text;
            const auto items =
                weather->find(ask(*weather, place, FindAsk::Want::text, korean ? day + " 날씨" : "weather " + day),
                              request.now, run.token);
            if (!items.empty())
                if (const auto* form = items.front().form(kind))
                    lines.push_back((korean ? "날씨: " : "Weather: ") + form->text);
            run.emit(reads::looked(*weather));
        }
    }

    if (Find::has(travelCue, instructions)) {
        if (const auto route = finder("maps")) {
            if (const auto place = placeWordsIn(text, instructions)) {
                run.emit(reads::looking(*route));
                const auto items =
                    route->find(ask(*route, *place, FindAsk::Want::text, combined), request.now, run.token);
                if (!items.empty() && items.front().form(FoundItem::Form::Kind::whole))
                    lines.push_back((korean ? "가는 길: " : "The way there: ") +
                                    items.front().form(FoundItem::Form::Kind::whole)->text);
                run.emit(reads::looked(*route));
            }
        }
    }

    if (const auto wikipedia = finder("wikipedia")) {
        const std::string topic = FoundItem::line(text, topicCharacters);
        if (letters(topic) >= 2) {
            run.emit(reads::looking(*wikipedia));
            const auto items = wikipedia->find(ask(*wikipedia, topic, FindAsk::Want::text, "wikipedia " + topic),
                                               request.now, run.token);
            if (!items.empty())
                if (const auto* form = items.front().form(FoundItem::Form::Kind::text))
                    lines.push_back("Wikipedia, “" + items.front().title + "”: " + form->text);
            run.emit(reads::looked(*wikipedia));
        }
    }

    if (const auto convert = finder("convert"))
        if (auto line = converted(*convert, text, instructions, language, request.now, run))
            lines.push_back(std::move(*line));
    return lines;
}

}  // namespace velmoran
