/*
 * Supplies the kit's shown texts. It locates the resource bundle directory, parses a ".lproj"
 * folder's Localizable.strings into a key-to-text table, and picks among those folders with an ICU
 * locale matcher, starting from the user's POSIX language settings. The chosen bundle and the
 * locale live together in one process-wide published State. Readers load a snapshot of it without
 * locking; writers go through update(), which takes turns on a mutex and replaces the whole state.
 * shown() and filled() look up the current bundle and fall back to the key, while list() and
 * runRightToLeft() follow the current locale.
 */
#include "VelmoranKit/Skills/Words.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <unicode/listformatter.h>
#include <unicode/localebuilder.h>
#include <unicode/localematcher.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Published.hpp"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

constexpr const char* bundleName = "VelmoranKit_VelmoranKit.bundle";
constexpr const char* tableName = "Localizable.strings";

// --- the strings-table reader -----------------------------------------------------

class TableReader {
public:
    // Holds a view only, so the text must outlive the reader.
    explicit TableReader(std::string_view text) : text_(text) {}

    // Reads entries of the form "key" = "value"; until the end. A later duplicate key wins: "a" =
    // "x"; "a" = "y"; leaves a mapped to y.
    std::unordered_map<std::string, std::string> read() {
        std::unordered_map<std::string, std::string> table;
        while (true) {
            skipSpaceAndComments();
            if (at_ >= text_.size()) break;
            auto key = quoted();
            std::optional<std::string> value;
            if (key) {
                skipSpaceAndComments();
                if (take('=')) {
                    skipSpaceAndComments();
                    value = quoted();
                }
            }
            // A missing key, a missing '=' or a bad value drops the entry, and reading resumes
            // just after the next ';' from wherever the parse stopped.
            if (!key || !value) {
                skipPast(';');
                continue;
            }
            skipSpaceAndComments();
            // An entry without its ';' is dropped, but the next one starts
            // right here and still reads.
            if (take(';')) table.insert_or_assign(std::move(*key), std::move(*value));
        }
        return table;
    }

private:
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Moves past the next c, or to the end when there is none.
    void skipPast(char c) {
        auto found = text_.find(c, at_);
        at_ = found == std::string_view::npos ? text_.size() : found + 1;
    }

    // An unterminated block comment swallows the rest of the text.
    void skipSpaceAndComments() {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at_;
            } else if (text_.substr(at_, 2) == "//") {
                skipPast('\n');
            } else if (text_.substr(at_, 2) == "/*") {
                auto end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                break;
            }
        }
    }

    std::optional<std::string> quoted() {
        if (!take('"')) return std::nullopt;
        std::u16string units;  // escapes speak UTF-16; the rest is copied as UTF-8
        std::string out;
        auto flushUnits = [&] {
            if (!units.empty()) {
                out += platform::fromUtf16(units);
                units.clear();
            }
        };
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') {
                flushUnits();
                return out;
            }
            if (c != '\\') {
                flushUnits();
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) break;
            char e = text_[at_++];
            if (e == 'U' || e == 'u') {
                if (at_ + 4 > text_.size()) return std::nullopt;
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    char h = text_[at_++];
                    int digit = (h >= '0' && h <= '9')   ? h - '0'
                                : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                         : -1;
                    if (digit < 0) return std::nullopt;
                    unit = static_cast<char16_t>(unit * 16 + digit);
                }
                // Consecutive escaped units are gathered and converted together, so a surrogate
                // pair written as two escapes becomes one character.
                units.push_back(unit);
                continue;
            }
            // Pending units are flushed before any other character so the output keeps the text's
            // order.
            flushUnits();
            switch (e) {
                case 'n': out.push_back('\n'); break;
                case 't': out.push_back('\t'); break;
                case 'r': out.push_back('\r'); break;
                case '0': break;  // NUL has no place in a shown text
                default: out.push_back(e); break;  // \" \\ \' and the like
            }
        }
        return std::nullopt;  // unterminated
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// --- finding the bundle -------------------------------------------------------------

bool isBundle(const fs::path& path) {
    // Any directory counts; a filesystem error counts as not found.
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// Searches in order: VELMORAN_RESOURCES (either as the bundle's parent or as the bundle itself),
// the executable's folder, ../share/velmoran beside that folder, then the source tree when
// VELMORAN_SOURCE_DIR is defined. An empty path means none was found.
fs::path findKit() {
    if (const char* resources = std::getenv("VELMORAN_RESOURCES"); resources && *resources) {
        fs::path root(resources);
        if (isBundle(root / bundleName)) return root / bundleName;
        if (root.filename() == bundleName && isBundle(root)) return root;
    }
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path dir = exe.parent_path();
        if (isBundle(dir / bundleName)) return dir / bundleName;
        fs::path shared = dir.parent_path() / "share" / "velmoran" / bundleName;
        if (isBundle(shared)) return shared;
    }
#ifdef VELMORAN_SOURCE_DIR
    fs::path source = fs::path(VELMORAN_SOURCE_DIR) / "VelmoranKit" / "Resources" / bundleName;
    if (isBundle(source)) return source;
#endif
    return {};
}

// --- languages and locales ----------------------------------------------------------

// Localization names may be written "pt-BR", "pt_BR" or "zh-Hans".
std::optional<icu::Locale> localeOf(std::string_view code) {
    std::string tag(code);
    // "pt_BR" becomes "pt-BR", which forLanguageTag accepts.
    std::replace(tag.begin(), tag.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

std::string languageOf(std::string_view code) {
    auto locale = localeOf(code);
    // Empty when the code does not parse.
    return locale ? locale->getLanguage() : std::string();
}

// The user's preferred languages as this machine states them.
std::vector<std::string> userLanguages() {
    // Entries from LANGUAGE come first, in their order, followed by only the first of LC_ALL,
    // LC_MESSAGES and LANG that is set, so duplicates can occur.
    std::vector<std::string> out;
    auto addPosix = [&](std::string value) {
        // Codeset and modifier are cut off: "de_DE.UTF-8@euro" gives "de_DE".
        value = value.substr(0, value.find_first_of(".@"));
        if (!value.empty() && value != "C" && value != "POSIX") out.push_back(value);
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::stringstream stream(list);
        std::string item;
        while (std::getline(stream, item, ':')) addPosix(item);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            addPosix(value);
            break;
        }
    }
    return out;
}

struct State {
    std::shared_ptr<const WordsBundle> bundle;
    std::string locale;
};

// Takes the first preferred language that has a bundle, then "en", then an empty bundle, so the
// state's bundle is never null. The locale comes from ICU's default and is set independently of
// the chosen bundle.
std::shared_ptr<const State> initialState() {
    std::shared_ptr<const WordsBundle> chosen;
    for (const auto& code : userLanguages()) {
        if ((chosen = Words::wordsIn(code))) break;
    }
    if (!chosen) chosen = Words::wordsIn("en");  // the kit's own language
    if (!chosen) chosen = std::make_shared<const WordsBundle>();
    return std::make_shared<const State>(State{std::move(chosen), icu::Locale::getDefault().getName()});
}

platform::Published<State>& state() {
    // Built once, on first use, with the function-local static's initialization rules.
    static platform::Published<State> current{initialState()};
    return current;
}

// Writers read, change and store; they take turns so none is lost.
std::mutex& writers() {
    static std::mutex mutex;
    return mutex;
}

// Without the lock, two writers could copy the same state, and the later store would drop the
// earlier change.
template <typename Change>
void update(Change change) {
    std::lock_guard lock(writers());
    State next = *state().load();
    change(next);
    state().store(std::make_shared<const State>(std::move(next)));
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

// --- WordsBundle --------------------------------------------------------------------

WordsBundle::WordsBundle(std::string language, fs::path path, std::unordered_map<std::string, std::string> table)
    : language_(std::move(language)), path_(std::move(path)), table_(std::move(table)) {}

std::unordered_map<std::string, std::string> WordsBundle::parse(std::string_view text) {
    // Drops a UTF-8 byte order mark so the first key still starts with its quote.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return TableReader(text).read();
}

// Null when the folder is not a directory. A missing or unreadable table still gives a bundle,
// with an empty table. The language is the folder's stem, so "pt-BR.lproj" gives "pt-BR".
std::shared_ptr<const WordsBundle> WordsBundle::open(const fs::path& lproj) {
    if (!isBundle(lproj)) return nullptr;
    std::unordered_map<std::string, std::string> table;
    std::ifstream file(lproj / tableName, std::ios::binary);
    if (file) {
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        table = parse(text);
    }
    return std::make_shared<const WordsBundle>(lproj.stem().string(), lproj, std::move(table));
}

// The pointer lives as long as this bundle does.
const std::string* WordsBundle::find(std::string_view key) const {
    auto it = table_.find(std::string(key));
    return it == table_.end() ? nullptr : &it->second;
}

// --- Words ----------------------------------------------------------------------------

const fs::path& Words::kit() {
    // Searched once per process, so later changes to the environment have no effect.
    static const fs::path found = findKit();
    return found;
}

std::shared_ptr<const WordsBundle> Words::bundle() {
    return state().load()->bundle;
}

void Words::setBundle(std::shared_ptr<const WordsBundle> bundle) {
    // A null bundle is replaced with an empty one, keeping the state's bundle non-null, which
    // shown() relies on.
    if (!bundle) bundle = std::make_shared<const WordsBundle>();
    update([&](State& next) { next.bundle = std::move(bundle); });
}

std::string Words::locale() {
    return state().load()->locale;
}

void Words::setLocale(std::string_view identifier) {
    // Stored as given, without checking.
    update([&](State& next) { next.locale = std::string(identifier); });
}

std::string Words::shown(std::string_view key) {
    return shown(key, key);
}

std::string Words::shown(std::string_view key, std::string_view fallback) {
    // Holding the snapshot keeps its bundle alive for the lookup, even if a writer replaces it
    // meanwhile.
    auto current = state().load();
    if (const std::string* text = current->bundle->find(key)) return *text;
    return std::string(fallback);
}

// Fills "%@" in order and "%N$@" by position, and turns "%%" into "%". For values {"3", "5"}, "%@
// of %@" gives "3 of 5" and "%2$@ %1$@" gives "5 3".
std::string Words::filled(std::string_view key, const std::vector<std::string>& values) {
    const std::string pattern = shown(key);
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '%' at the very end is copied as is.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out.push_back(pattern[i]);
            continue;
        }
        if (pattern[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        if (pattern[i + 1] == '@') {
            if (next < values.size()) out += values[next];
            // Advances even when no value is left (nothing is added), so later placeholders stay
            // in line.
            ++next;
            ++i;
            continue;
        }
        // Positional: %N$@
        std::size_t j = i + 1;
        std::size_t position = 0;
        // Stops taking digits once the number reaches 1000, which keeps it from overflowing. The
        // next character is then no '$', so the text is copied literally.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && position < 1000) {
            position = position * 10 + static_cast<std::size_t>(pattern[j] - '0');
            ++j;
        }
        if (j > i + 1 && j + 1 < pattern.size() && pattern[j] == '$' && pattern[j + 1] == '@' && position > 0) {
            // A position beyond the values adds nothing but is still consumed; "%0$@" fails the
            // test above and is copied.
            if (position <= values.size()) out += values[position - 1];
            i = j + 1;
            continue;
        }
        // Only the '%' is emitted here; the characters after it are copied on the following
        // passes.
        out.push_back('%');
    }
    return out;
}

std::string Words::list(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    // Zero or one item never needs a formatter.
    if (items.size() == 1) return items.front();
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const auto& item : items) texts.push_back(unicode(item));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        icu::Locale(locale().c_str()), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    icu::UnicodeString joined;
    if (formatter && U_SUCCESS(status)) {
        formatter->format(texts.data(), static_cast<int32_t>(texts.size()), joined, status);
        if (U_SUCCESS(status)) return utf8(joined);
    }
    // Without locale data the items still read as a list.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out;
}

const std::vector<std::string>& Words::languages() {
    // Computed once: the kit's ".lproj" folder names except "Base". The result is empty when there
    // is no kit or the folder cannot be listed.
    static const std::vector<std::string> offered = [] {
        std::vector<std::string> out;
        std::error_code error;
        if (kit().empty()) return out;
        for (const auto& item : fs::directory_iterator(kit(), error)) {
            if (!item.is_directory(error) || item.path().extension() != ".lproj") continue;
            std::string name = item.path().stem().string();
            if (name != "Base" && !name.empty()) out.push_back(name);
        }
        // The folder has no order of its own; keep one that does not change.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return offered;
}

std::shared_ptr<const WordsBundle> Words::wordsIn(std::string_view code) {
    if (code.empty() || languages().empty()) return nullptr;
    auto desired = localeOf(code);
    if (!desired) return nullptr;

    std::vector<icu::Locale> offered;
    // Names that do not parse are left out of offered, so the matcher's index must be mapped back
    // through names.
    std::vector<std::size_t> names;  // index into languages() of each offered locale
    for (std::size_t i = 0; i < languages().size(); ++i) {
        if (auto locale = localeOf(languages()[i])) {
            offered.push_back(*locale);
            names.push_back(i);
        }
    }
    if (offered.empty()) return nullptr;

    UErrorCode status = U_ZERO_ERROR;
    icu::LocaleMatcher matcher = icu::LocaleMatcher::Builder()
                                     .setSupportedLocales(offered.begin(), offered.end())
                                     .setNoDefaultLocale()
                                     .build(status);
    if (U_FAILURE(status)) return nullptr;
    icu::LocaleMatcher::Result result = matcher.getBestMatchResult(*desired, status);
    if (U_FAILURE(status) || result.getSupportedIndex() < 0) return nullptr;
    const std::string& answer = languages()[names[static_cast<std::size_t>(result.getSupportedIndex())]];

    // Never fall back to another language than the one asked for.
    if (languageOf(answer) != std::string(desired->getLanguage())) return nullptr;
    // Opened anew on every call; nothing is cached.
    return WordsBundle::open(kit() / (answer + ".lproj"));
}

void Words::use(std::string_view code) {
    // The bundle is opened before update() takes the lock, so the file is read outside it.
    auto words = wordsIn(code);
    if (!words) return;
    auto asked = localeOf(code);
    if (!asked) return;
    // Keeps the current locale's other fields but takes the language, and any script or region,
    // from the code asked for. From "en_US", use("fr") gives "fr_US" and use("pt-BR") gives
    // "pt_BR". When building fails, the locale is just the asked language and region. Bundle and
    // locale change in one update, so readers never see one without the other.
    update([&](State& next) {
        icu::Locale current(next.locale.c_str());
        UErrorCode status = U_ZERO_ERROR;
        icu::LocaleBuilder builder;
        builder.setLocale(current).setLanguage(asked->getLanguage());
        if (*asked->getScript()) builder.setScript(asked->getScript());
        if (*asked->getCountry()) builder.setRegion(asked->getCountry());
        // The C locale's "POSIX" variant describes no user preference.
        if (std::string_view(current.getVariant()) == "POSIX") builder.setVariant("");
        icu::Locale changed = builder.build(status);
        if (U_FAILURE(status) || changed.isBogus()) {
            changed = icu::Locale(asked->getLanguage(), asked->getCountry(), "");
        }
        next.bundle = words;
        next.locale = changed.getName();
    });
}

bool Words::runRightToLeft() {
    // Judged from the language alone; a script in the locale does not count.
    icu::Locale current(locale().c_str());
    return icu::Locale(current.getLanguage()).isRightToLeft();
}

// Read from the environment on each call.
std::vector<std::string> Words::preferredLanguages() { return userLanguages(); }

}  // namespace velmoran
