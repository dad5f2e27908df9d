#include "Platform/Foundation/Defaults.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include "Platform/Foundation/Json.hpp"
#include <set>
#include <sys/stat.h>
#include <thread>
#include <ctime>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"

namespace velmoran::platform {

using nlohmann::json;

// --- values ----------------------------------------------------------------

DefaultsValue DefaultsValue::strings(const std::vector<std::string>& texts) {
    Array array;
    array.reserve(texts.size());
    for (const auto& text : texts) array.emplace_back(text);
    return DefaultsValue(std::move(array));
}

std::optional<std::vector<std::string>> DefaultsValue::stringArray() const {
    const Array* list = array();
    if (!list) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(list->size());
    for (const auto& element : *list) {
        const std::string* text = element.string();
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

bool operator==(const DefaultsValue& a, const DefaultsValue& b) { return a.storage_ == b.storage_; }

namespace {

const char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += base64Digits[(n >> 18) & 63];
        out += base64Digits[(n >> 12) & 63];
        out += base64Digits[(n >> 6) & 63];
        out += base64Digits[n & 63];
    }
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += base64Digits[(n >> 18) & 63];
        out += base64Digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? base64Digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int d[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            if (c == '=' && last && k >= 2) {
                d[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;
            d[k] = digit(c);
            if (d[k] < 0) return std::nullopt;
        }
        const unsigned n = (static_cast<unsigned>(d[0]) << 18) | (static_cast<unsigned>(d[1]) << 12) |
                           (static_cast<unsigned>(d[2]) << 6) | static_cast<unsigned>(d[3]);
        out += static_cast<char>((n >> 16) & 255);
        if (padding < 2) out += static_cast<char>((n >> 8) & 255);
        if (padding < 1) out += static_cast<char>(n & 255);
    }
    return out;
}

// `depth` is the nesting level the encoded value will sit at in the file (the
// file's object is level 1). A value that would nest deeper than a file may is
// refused, as its file could never be read back.
json encode(const DefaultsValue& value, int depth) {
    const bool container =
        value.type() == DefaultsValue::Type::array || value.type() == DefaultsValue::Type::dictionary;
    if (container && depth + (value.type() == DefaultsValue::Type::dictionary ? 1 : 0) > maxJsonNesting) {
        throw std::invalid_argument("a stored value nests too deeply");
    }
    switch (value.type()) {
        case DefaultsValue::Type::boolean: return *value.boolean();
        case DefaultsValue::Type::integer: return *value.integer();
        case DefaultsValue::Type::real:
            if (!std::isfinite(*value.real())) throw std::invalid_argument("a stored number must be finite");
            return *value.real();
        case DefaultsValue::Type::string: return *value.string();
        case DefaultsValue::Type::data: return json{{"$data", base64Encode(value.data()->bytes)}};
        case DefaultsValue::Type::date: {
            const double seconds = value.date()->secondsSince2001;
            if (!std::isfinite(seconds)) throw std::invalid_argument("a stored date must be finite");
            return json{{"$date", seconds}};
        }
        case DefaultsValue::Type::array: {
            json list = json::array();
            for (const auto& element : *value.array()) list.push_back(encode(element, depth + 1));
            return list;
        }
        case DefaultsValue::Type::dictionary: {
            json object = json::object();
            for (const auto& [key, element] : *value.dictionary()) object[key] = encode(element, depth + 2);
            return json{{"$dict", std::move(object)}};
        }
    }
    throw std::invalid_argument("unknown value");
}

std::optional<DefaultsValue> decode(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean: return DefaultsValue(value.get<bool>());
        case json::value_t::number_integer: return DefaultsValue(value.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            const auto n = value.get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return DefaultsValue(static_cast<std::int64_t>(n));
            }
            return DefaultsValue(static_cast<double>(n));
        }
        case json::value_t::number_float: return DefaultsValue(value.get<double>());
        case json::value_t::string: return DefaultsValue(value.get<std::string>());
        case json::value_t::array: {
            DefaultsValue::Array list;
            list.reserve(value.size());
            for (const auto& element : value) {
                auto decoded = decode(element);
                if (!decoded) return std::nullopt;
                list.push_back(std::move(*decoded));
            }
            return DefaultsValue(std::move(list));
        }
        case json::value_t::object: {
            if (value.size() != 1) return std::nullopt;
            const auto first = value.begin();
            const std::string& tag = first.key();
            const json& inner = first.value();
            if (tag == "$data" && inner.is_string()) {
                auto bytes = base64Decode(inner.get_ref<const std::string&>());
                if (!bytes) return std::nullopt;
                return DefaultsValue(DefaultsValue::Data{std::move(*bytes)});
            }
            if (tag == "$date" && inner.is_number()) return DefaultsValue(Date{inner.get<double>()});
            if (tag == "$dict" && inner.is_object()) {
                DefaultsValue::Dictionary dictionary;
                for (const auto& [key, element] : inner.items()) {
                    auto decoded = decode(element);
                    if (!decoded) return std::nullopt;
                    dictionary.emplace(key, std::move(*decoded));
                }
                return DefaultsValue(std::move(dictionary));
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// --- text conversions as the platform makes them -----------------------------

std::string_view skipSpace(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text;
}

std::int64_t leadingInteger(std::string_view text) {
    text = skipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const int d = c - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        }
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

double leadingReal(std::string_view text) {
    text = skipSpace(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error != std::errc{} || !std::isfinite(value)) return 0;
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::int64_t truncate(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// A suite name becomes a file name: nothing hidden, nothing that climbs out.
bool isSuiteName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; });
}

// What identifies one version of the file without reading it.
struct FileKey {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    friend bool operator==(const FileKey&, const FileKey&) = default;
};

FileKey keyOf(const struct stat& info) {
    return FileKey{true,
                   info.st_dev,
                   info.st_ino,
                   info.st_size,
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                   static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

std::int64_t wallClockNanoseconds() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Timestamps can be as coarse as a clock tick (or a second on some file
// systems): a file modified this close to when it was read may change again
// without its stamp moving.
bool isRacy(const FileKey& key, std::int64_t readAt) {
    constexpr std::int64_t margin = 2'000'000'000;
    return key.exists && readAt - key.modified < margin;
}

struct Observer {
    std::recursive_mutex calling;
    bool alive = true;
    std::function<void()> changed;
};

}  // namespace

// --- the shared state of one suite file ---------------------------------------

struct Defaults::Store {
    std::filesystem::path file;
    mutable std::mutex mutex;
    bool loaded = false;
    bool racy = false;
    FileKey key;
    DefaultsValue::Dictionary values;
    std::map<std::string, std::vector<std::shared_ptr<Observer>>, std::less<>> observers;

    explicit Store(std::filesystem::path f) : file(std::move(f)) {}

    // Decodes a parsed file; entries that do not decode are left out.
    static DefaultsValue::Dictionary decodeAll(const json& object) {
        DefaultsValue::Dictionary values;
        for (const auto& [name, entry] : object.items()) {
            if (auto value = decode(entry)) values.emplace(name, std::move(*value));
        }
        return values;
    }

    // Observers of keys whose values differ between the two dictionaries.
    std::vector<std::shared_ptr<Observer>> observersOfChanges(const DefaultsValue::Dictionary& before,
                                                              const DefaultsValue::Dictionary& after) const {
        std::vector<std::shared_ptr<Observer>> due;
        for (const auto& [name, list] : observers) {
            auto a = before.find(name);
            auto b = after.find(name);
            const bool same = (a == before.end() && b == after.end()) ||
                              (a != before.end() && b != after.end() && a->second == b->second);
            if (!same) due.insert(due.end(), list.begin(), list.end());
        }
        return due;
    }

    // Brings the cache up to the file and returns the observers of keys that
    // changed behind this process's back. The file is read outside the mutex;
    // a file replaced between the stat and the read is cached under the older
    // key and simply read again next time. A file changed in place within the
    // file system's timestamp granularity can keep its key, so a file modified
    // shortly before it was read is read again every time until it is older.
    std::vector<std::shared_ptr<Observer>> refresh() {
        struct stat info {};
        FileKey now;
        if (::stat(file.c_str(), &info) == 0) now = keyOf(info);
        {
            std::lock_guard guard(mutex);
            if (loaded && now == key && !racy) return {};
        }
        const std::int64_t readAt = wallClockNanoseconds();
        DefaultsValue::Dictionary fresh;
        if (now.exists) {
            AtomicFile::ReadResult read = AtomicFile::read(file);
            // Decoding recurses once per level: a file nested deeper than
            // any suite could be is read as empty, like any unreadable file.
            if (read.status == AtomicFile::ReadResult::Status::ok && !nestsDeeperThan(read.bytes)) {
                json parsed = json::parse(read.bytes, nullptr, false);
                if (parsed.is_object()) fresh = decodeAll(parsed);
            }
        }
        std::lock_guard guard(mutex);
        if (loaded && now == key && !racy) return {};
        auto due = loaded ? observersOfChanges(values, fresh) : std::vector<std::shared_ptr<Observer>>{};
        values = std::move(fresh);
        key = now;
        racy = isRacy(now, readAt);
        loaded = true;
        return due;
    }

    static void call(const std::vector<std::shared_ptr<Observer>>& due) {
        for (const auto& observer : due) {
            std::lock_guard guard(observer->calling);
            if (observer->alive && observer->changed) observer->changed();
        }
    }

    std::optional<DefaultsValue> lookup(std::string_view name) {
        std::optional<DefaultsValue> found;
        auto due = refresh();
        {
            std::lock_guard guard(mutex);
            if (auto it = values.find(std::string(name)); it != values.end()) found = it->second;
        }
        call(due);
        return found;
    }

    // An entry as it goes into the file, or nothing when it cannot be stored.
    static std::optional<json> entryOf(std::string_view name, const DefaultsValue& value) {
        try {
            json entry = encode(value, 2);
            (void)entry.dump();  // refuses invalid UTF-8 before anything is touched
            (void)json(std::string(name)).dump();
            return entry;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Applies every change in one write, in order (a later change of a key
    // wins); all or nothing.
    using Entries = std::vector<std::pair<std::string, std::optional<json>>>;

    // The changes as file entries; nothing when one cannot be stored.
    static std::optional<Entries> entriesOf(const std::vector<Defaults::Change>& changes) {
        Entries entries;
        entries.reserve(changes.size());
        for (const auto& [name, value] : changes) {
            if (!value) {
                entries.emplace_back(name, std::nullopt);
                continue;
            }
            auto entry = entryOf(name, *value);
            if (!entry) return std::nullopt;
            entries.emplace_back(name, std::move(entry));
        }
        return entries;
    }

    bool change(const std::vector<Defaults::Change>& changes) {
        auto entries = entriesOf(changes);
        if (!entries) return false;
        return write([&](const json&) { return std::move(entries); });
    }

    // One write whose changes are made from the file as it stands under the
    // lock; `make` gives nothing to write nothing (and fail).
    bool write(const std::function<std::optional<Entries>(const json& base)>& make) {
        bool written = false;
        std::vector<std::shared_ptr<Observer>> due;
        FileCoordination::coordinate(file, FileCoordination::Access::writing, [&] {
            json base = json::object();
            AtomicFile::ReadResult read = AtomicFile::read(file);
            if (read.status == AtomicFile::ReadResult::Status::ok) {
                if (!nestsDeeperThan(read.bytes)) base = json::parse(read.bytes, nullptr, false);
                else base = json();
                if (!base.is_object()) {
                    // Not ours to overwrite: keep it beside the new file.
                    if (!AtomicFile::moveAside(file, AtomicFile::asideName(file))) return;
                    base = json::object();
                }
            } else if (read.status == AtomicFile::ReadResult::Status::unavailable) {
                if (read.code != EISDIR || !AtomicFile::moveAside(file, AtomicFile::asideName(file))) return;
            }
            auto made = make(base);
            if (!made) return;
            auto& entries = *made;
            for (auto& [name, entry] : entries) {
                if (entry) base[name] = std::move(*entry);
                else base.erase(name);
            }
            try {
                AtomicFile::write(file, base.dump());
            } catch (const std::exception&) {
                return;
            }
            written = true;
            struct stat info {};
            FileKey now;
            if (::stat(file.c_str(), &info) == 0) now = keyOf(info);
            DefaultsValue::Dictionary fresh = decodeAll(base);
            std::lock_guard guard(mutex);
            if (loaded) due = observersOfChanges(values, fresh);
            values = std::move(fresh);
            key = now;
            racy = isRacy(now, wallClockNanoseconds());
            loaded = true;
            // Every write is a change report for its keys, same value or not.
            for (const auto& [name, entry] : entries) {
                if (auto it = observers.find(name); it != observers.end()) {
                    for (const auto& observer : it->second) {
                        if (std::find(due.begin(), due.end(), observer) == due.end()) due.push_back(observer);
                    }
                }
            }
        });
        call(due);
        return written;
    }
};

namespace {

std::mutex registryMutex;

std::shared_ptr<Defaults::Store> storeFor(const std::filesystem::path& file) {
    static std::map<std::string, std::weak_ptr<Defaults::Store>> stores;
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(file, ignored).lexically_normal();
    if (absolute.empty()) absolute = file;
    std::lock_guard guard(registryMutex);
    for (auto it = stores.begin(); it != stores.end();) {
        if (it->second.expired()) it = stores.erase(it);
        else ++it;
    }
    auto& slot = stores[absolute.string()];
    if (auto existing = slot.lock()) return existing;
    auto store = std::make_shared<Defaults::Store>(absolute);
    slot = store;
    return store;
}

class ObservationOf : public DefaultsObservation {
public:
    ObservationOf(std::shared_ptr<Defaults::Store> store, std::string key, std::shared_ptr<Observer> observer)
        : store_(std::move(store)), key_(std::move(key)), observer_(std::move(observer)) {}
    ~ObservationOf() override {
        {
            std::lock_guard guard(store_->mutex);
            auto it = store_->observers.find(key_);
            if (it != store_->observers.end()) {
                auto& list = it->second;
                list.erase(std::remove(list.begin(), list.end(), observer_), list.end());
                if (list.empty()) store_->observers.erase(it);
            }
        }
        std::lock_guard calling(observer_->calling);
        observer_->alive = false;
    }

private:
    std::shared_ptr<Defaults::Store> store_;
    std::string key_;
    std::shared_ptr<Observer> observer_;
};

}  // namespace

// --- Defaults ----------------------------------------------------------------

Defaults::Defaults(std::shared_ptr<Store> store) : store_(std::move(store)) {}

std::optional<std::filesystem::path> Defaults::fileOfSuite(std::string_view name) {
    if (!isSuiteName(name)) return std::nullopt;
    const std::string fileName = std::string(name) + ".json";
    if (name.starts_with("group.")) {
        auto container = AppGroup::container(name);
        if (!container) return std::nullopt;
        return *container / "defaults" / fileName;
    }
    auto home = homeDirectory();
    if (!home) return std::nullopt;
    return *home / "defaults" / fileName;
}

std::shared_ptr<Defaults> Defaults::suite(std::string_view name) {
    auto file = fileOfSuite(name);
    if (!file) return nullptr;
    return atFile(*file);
}

std::shared_ptr<Defaults> Defaults::standard() { return suite(standardName); }

std::shared_ptr<Defaults> Defaults::atFile(const std::filesystem::path& file) {
    return std::make_shared<Defaults>(storeFor(file));
}

const std::filesystem::path& Defaults::file() const { return store_->file; }

std::optional<DefaultsValue> Defaults::object(std::string_view key) const {
    {
        std::lock_guard guard(batchMutex_);
        if (batch_ && batch_->thread == std::this_thread::get_id()) {
            // The latest held-back change of the key, if any, is what a read sees.
            for (auto it = batch_->changes.rbegin(); it != batch_->changes.rend(); ++it) {
                if (it->first == key) return it->second;
            }
        }
    }
    return store_->lookup(key);
}

bool Defaults::boolean(std::string_view key) const {
    auto value = object(key);
    if (!value) return false;
    if (auto b = value->boolean()) return *b;
    if (auto i = value->integer()) return *i != 0;
    if (auto r = value->real()) return *r != 0;
    if (auto s = value->string()) {
        std::string_view text = skipSpace(*s);
        if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true")) return true;
        if (equalsIgnoringCase(text, "no") || equalsIgnoringCase(text, "false")) return false;
        return leadingInteger(text) != 0;
    }
    return false;
}

std::int64_t Defaults::integer(std::string_view key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto i = value->integer()) return *i;
    if (auto r = value->real()) return truncate(*r);
    if (auto b = value->boolean()) return *b ? 1 : 0;
    if (auto s = value->string()) return leadingInteger(*s);
    return 0;
}

double Defaults::real(std::string_view key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto r = value->real()) return *r;
    if (auto i = value->integer()) return static_cast<double>(*i);
    if (auto b = value->boolean()) return *b ? 1 : 0;
    if (auto s = value->string()) return leadingReal(*s);
    return 0;
}

std::optional<std::string> Defaults::string(std::string_view key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto s = value->string()) return *s;
    if (auto i = value->integer()) return std::to_string(*i);
    if (auto b = value->boolean()) return std::string(*b ? "1" : "0");
    if (auto r = value->real()) return json(*r).dump();
    return std::nullopt;
}

std::optional<std::vector<std::string>> Defaults::stringArray(std::string_view key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    return value->stringArray();
}

std::optional<DefaultsValue::Data> Defaults::data(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->data()) return std::nullopt;
    return *value->data();
}

std::optional<Date> Defaults::date(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->date()) return std::nullopt;
    return *value->date();
}

DefaultsValue::Dictionary Defaults::all() const {
    auto due = store_->refresh();
    DefaultsValue::Dictionary values;
    {
        std::lock_guard guard(store_->mutex);
        values = store_->values;
    }
    Store::call(due);
    std::lock_guard guard(batchMutex_);
    if (batch_ && batch_->thread == std::this_thread::get_id()) {
        for (const auto& [name, value] : batch_->changes) {
            if (value) values.insert_or_assign(name, *value);
            else values.erase(name);
        }
    }
    return values;
}

bool Defaults::set(std::string_view key, const DefaultsValue& value) { return replace(key, value); }

bool Defaults::remove(std::string_view key) { return replace(key, std::nullopt); }

bool Defaults::replace(std::string_view key, const std::optional<DefaultsValue>& value) {
    {
        std::lock_guard guard(batchMutex_);
        if (batch_ && batch_->thread == std::this_thread::get_id()) {
            if (value && !Store::entryOf(key, *value)) return false;
            batch_->changes.emplace_back(std::string(key), value);
            return true;
        }
    }
    return store_->change({Change{std::string(key), value}});
}

bool Defaults::change(const std::vector<Change>& changes) {
    if (changes.empty()) return true;
    {
        std::lock_guard guard(batchMutex_);
        if (batch_ && batch_->thread == std::this_thread::get_id()) {
            for (const auto& [name, value] : changes) {
                if (value && !Store::entryOf(name, *value)) return false;
            }
            batch_->changes.insert(batch_->changes.end(), changes.begin(), changes.end());
            return true;
        }
    }
    return store_->change(changes);
}

bool Defaults::batch(const std::function<void()>& changes) {
    const auto thread = std::this_thread::get_id();
    bool nested = false;
    {
        std::lock_guard guard(batchMutex_);
        nested = batch_ && batch_->thread == thread;
    }
    // A batch inside a batch of this thread joins it.
    if (nested) {
        changes();
        return true;
    }
    std::lock_guard running(batchRunning_);
    {
        std::lock_guard guard(batchMutex_);
        batch_.emplace(Batch{thread, {}});
    }
    // Whatever way `changes` ends, the batch ends with it; held-back changes
    // of a batch that threw are dropped.
    struct End {
        Defaults& self;
        ~End() {
            std::lock_guard guard(self.batchMutex_);
            self.batch_.reset();
        }
    };
    std::vector<Change> held;
    {
        End end{*this};
        changes();
        std::lock_guard guard(batchMutex_);
        held = std::move(batch_->changes);
    }
    if (held.empty()) return true;
    return store_->change(held);
}

bool Defaults::update(std::string_view key,
                      const std::function<std::optional<DefaultsValue>(std::optional<DefaultsValue>)>& make) {
    const std::string name(key);
    std::exception_ptr thrown;
    const bool written = store_->write([&](const json& base) -> std::optional<Store::Entries> {
        std::optional<DefaultsValue> current;
        if (auto it = base.find(name); it != base.end()) current = decode(*it);
        std::optional<DefaultsValue> next;
        try {
            next = make(std::move(current));
        } catch (...) {
            // Carried out of the file lock and rethrown to the caller below.
            thrown = std::current_exception();
            return std::nullopt;
        }
        return Store::entriesOf({Change{name, std::move(next)}});
    });
    if (thrown) std::rethrow_exception(thrown);
    return written;
}

std::unique_ptr<DefaultsObservation> Defaults::observe(std::string_view key, std::function<void()> changed) {
    auto observer = std::make_shared<Observer>();
    observer->changed = std::move(changed);
    // Know the current state first, so the new observer is called only for
    // what changes after it was registered.
    auto due = store_->refresh();
    {
        std::lock_guard guard(store_->mutex);
        store_->observers[std::string(key)].push_back(observer);
    }
    Store::call(due);
    return std::make_unique<ObservationOf>(store_, std::string(key), observer);
}

std::size_t Defaults::observerCount(std::string_view key) const {
    std::lock_guard guard(store_->mutex);
    auto it = store_->observers.find(key);
    return it == store_->observers.end() ? 0 : it->second.size();
}

void Defaults::poll() {
    Store::call(store_->refresh());
}

}  // namespace velmoran::platform
