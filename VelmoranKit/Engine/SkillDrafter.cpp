/*
 * Produces a skill draft from a description: a name, an icon and the apps it needs. It gets this
 * either by asking a language model for a GeneratedDraft or by word rules. `draft` trims the
 * description, fences it with `prompt`, asks for content in `GeneratedDraft::schema()`'s shape and
 * reads it back with `GeneratedDraft::from`. It then caps the name and limits the icon to `icons`.
 * An unavailable model or a thrown exception sends it to `fallbackName` and `fallbackApps` with
 * the "pencil" icon.
 */
#include "VelmoranKit/Engine/SkillDrafter.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// The fence of the description: typed tags cannot close it.
const Find::Pattern descriptionTag(R"(<(/?) ?(description) ?>)");

// The icon names as owned strings, the form the schema's icon property takes as its list of
// choices.
std::vector<std::string> iconList() { return {SkillDrafter::icons.begin(), SkillDrafter::icons.end()}; }

// The rule-based draft always uses the "pencil" icon.
SkillDraft fallback(std::string_view description) {
    return SkillDraft{SkillDrafter::fallbackName(description), "pencil", SkillDrafter::fallbackApps(description)};
}

// An exact, case-sensitive match against `icons`; any other icon the model returns is replaced.
bool isIcon(std::string_view name) {
    return std::find(SkillDrafter::icons.begin(), SkillDrafter::icons.end(), name) != SkillDrafter::icons.end();
}

}  // namespace

const platform::GenerationSchema& GeneratedDraft::schema() {
    using Property = platform::GenerationSchema::Property;
    // Built once on first call and shared by later calls. Its property keys must match the ones
    // `from` reads and `content` writes.
    static const platform::GenerationSchema schema{
        "GeneratedDraft",
        std::nullopt,
        {Property{"name",
                  "A short name for the skill, one to three words, in title case, like \"Standup update\" or \"Formal email\"",
                  Property::Kind::string,
                  {}},
         Property{"icon", "The icon that fits best", Property::Kind::string, iconList()},
         Property{"needsCalendar", "Whether the skill needs the person's calendar (meetings, free time, scheduling)",
                  Property::Kind::boolean,
                  {}},
         Property{"needsLocation", "Whether the skill needs to know where the person is", Property::Kind::boolean, {}}}};
    return schema;
}

// Each field is read by key with its expected type. A missing key, or a value of another type,
// gives "" or false instead of failing, so a partial answer still yields a draft.
GeneratedDraft GeneratedDraft::from(const platform::GeneratedContent& content) {
    GeneratedDraft out;
    const auto text = [&](const std::string& key) -> std::string {
        const auto found = content.properties.find(key);
        if (found == content.properties.end()) return {};
        const auto* value = std::get_if<std::string>(&found->second);
        return value ? *value : std::string();
    };
    const auto flag = [&](const std::string& key) {
        const auto found = content.properties.find(key);
        if (found == content.properties.end()) return false;
        const auto* value = std::get_if<bool>(&found->second);
        return value && *value;
    };
    out.name = text("name");
    out.icon = text("icon");
    out.needsCalendar = flag("needsCalendar");
    out.needsLocation = flag("needsLocation");
    return out;
}

// The inverse of `from`: writing these four keys and reading them back gives an equal
// GeneratedDraft.
platform::GeneratedContent GeneratedDraft::content() const {
    platform::GeneratedContent out;
    out.properties["name"] = name;
    out.properties["icon"] = icon;
    out.properties["needsCalendar"] = needsCalendar;
    out.properties["needsLocation"] = needsLocation;
    return out;
}

std::string SkillDrafter::prompt(std::string_view description) {
    // At most the first 1000 characters reach the model.
    std::string cut(platform::prefixCharacters(description, 1000));
    // The search for '<' skips the pattern when no tag can occur. A typed tag, with or without
    // inner spaces, is rewritten with spaces inside: "</description>" becomes "< /description >",
    // which no longer matches the closing fence.
    if (cut.find('<') != std::string::npos && Find::has(descriptionTag, cut)) {
        cut = Find::replace(descriptionTag, cut, "< $1$2 >");
    }
    return "What the skill should do:\n<description>\n" + cut + "\n</description>";
}

SkillDraft SkillDrafter::draft(std::string_view description, std::shared_ptr<platform::LanguageModel> model) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(description);
    // A blank description gets a fixed draft without asking the model.
    if (trimmed.empty()) return SkillDraft{"New skill", "pencil", {}};
    // A null model is replaced by the process's current one.
    if (!model) model = platform::LanguageModel::current();
    // Any state other than available goes to the word rules.
    if (model->availability() != platform::ModelAvailability::available) return fallback(trimmed);

    platform::GenerationOptions options;
    options.temperature = 0.2;
    // Whatever the model's failure, the rules still give a draft.
    const auto drafted = platform::catching(
        [&] {
            auto session = model->session(platform::SystemLanguageModel{}, std::optional<std::string>(instructions));
            return GeneratedDraft::from(session->respond(prompt(trimmed), GeneratedDraft::schema(), true, options));
        },
        [](const std::exception&) {});
    // An exception while opening the session or answering leaves `drafted` empty, and the rules
    // answer instead.
    if (!drafted) return fallback(trimmed);
    const GeneratedDraft& generated = *drafted;

    SkillDraft out;
    const std::string_view name = platform::trimWhitespaceAndNewlines(generated.name);
    // The model's name is trimmed and capped at 40 characters; an empty one takes the rule-based
    // name.
    out.name = name.empty() ? fallbackName(trimmed) : std::string(platform::prefixCharacters(name, 40));
    out.icon = isIcon(generated.icon) ? generated.icon : "pencil";
    // Apps follow the fixed order calendar, then location.
    if (generated.needsCalendar) out.apps.emplace_back("calendar");
    if (generated.needsLocation) out.apps.emplace_back("location");
    return out;
}

// Words are runs of letters and number characters, and anything else separates them. Reading stops
// once three words are complete: "write my standup, daily" gives "Write my standup".
std::string SkillDrafter::fallbackName(std::string_view description) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : platform::toUtf32(description)) {
        const auto scalar = static_cast<UChar32>(c);
        if (u_isalpha(scalar) || (U_GET_GC_MASK(scalar) & U_GC_N_MASK) != 0) {
            word += c;
            continue;
        }
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
        if (words.size() == 3) break;
    }
    // A word still open at the end of the text counts only if fewer than three were found.
    if (!word.empty() && words.size() < 3) words.push_back(std::move(word));
    if (words.empty()) return "New skill";
    std::string out;
    for (std::size_t i = 0; i < words.size() && i < 3; ++i) {
        if (i) out += ' ';
        const std::string lower = platform::lowercased(platform::fromUtf32(words[i]));
        // Every word is lowercased, and only the first character of the first word is uppercased.
        if (i == 0) {
            const auto chars = platform::characters(lower);
            out += platform::uppercased(chars.front());
            for (std::size_t j = 1; j < chars.size(); ++j) out.append(chars[j]);
        } else {
            out += lower;
        }
    }
    return out;
}

std::vector<std::string> SkillDrafter::fallbackApps(std::string_view description) {
    // These are plain substring tests on the lowercased text, so "meetings" matches "meeting".
    const std::string lower = platform::lowercased(description);
    const auto holds = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return lower.find(w) != std::string::npos; });
    };
    std::vector<std::string> out;
    if (holds({"calendar", "meeting", "schedule", "free time", "일정", "캘린더"})) out.emplace_back("calendar");
    if (holds({"where i am", "location", "위치"})) out.emplace_back("location");
    return out;
}

}  // namespace velmoran
