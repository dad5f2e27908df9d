#pragma once
// User-defaults suites: small typed key-value stores, one JSON file per suite,
// shared between processes.
//
// Where: a suite whose name is an app group's ("group.…") lives in that
// group's container, <home>/<group>/defaults/<suite>.json, as the platform
// keeps a group's settings with the group; every other suite (the standard
// one, the helper's own, "com.apple.HIToolbox" in test mode) lives in
// <home>/defaults/<suite>.json.
//
// File: one JSON object of key -> value. Booleans, integers, doubles, strings
// and arrays are stored as themselves; the three kinds JSON lacks carry a
// one-key tag: {"$data": "<base64>"}, {"$date": <seconds since 2001>} and
// {"$dict": {…}} (so a dictionary is never mistaken for a tag). Entries this
// code cannot read are carried along untouched by every write.
//
// Reading: nothing is cached beyond the file's identity. Every read stats the
// file and re-reads it only when its inode, size, mtime or ctime moved (or it
// was modified less than two seconds before it was last read, as timestamps
// can be coarse), so a value another process wrote is seen by the next read. A file that is not a
// JSON object reads as empty; the next write sets it aside (beside it, named
// "<suite>-unread-<stamp>-<hex>.json") instead of overwriting it.
//
// Writing: a read-modify-write of the whole file under an exclusive flock on
// its sidecar lock, written atomically (mode 0600). A write that fails leaves
// the file as it was and reports false. Several keys that belong together go
// in one write (change() or batch()), so a crash never leaves some applied.
//
// Nesting: a file nested deeper than maxJsonNesting levels reads as empty and
// is set aside by the next write like any unreadable file; a value that would
// nest deeper is refused.
//
// Observers: per key. Every write through this process calls the key's
// observers (once per write, even when the value is the same), on the writing
// thread, after the write. Changes another process made are noticed whenever
// this process next touches the suite (any read, write or poll()): keys whose
// stored value differs from what this process last saw call their observers on
// that thread. A process that must follow another without reading calls
// poll() from a timer of its own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

// One stored value.
class DefaultsValue {
public:
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;
    enum class Type { boolean, integer, real, string, data, date, array, dictionary };

    DefaultsValue(bool value) : storage_(value) {}
    DefaultsValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
    DefaultsValue(long value) : storage_(static_cast<std::int64_t>(value)) {}
    DefaultsValue(long long value) : storage_(static_cast<std::int64_t>(value)) {}
    DefaultsValue(double value) : storage_(value) {}
    DefaultsValue(std::string value) : storage_(std::move(value)) {}
    DefaultsValue(std::string_view value) : storage_(std::string(value)) {}
    DefaultsValue(const char* value) : storage_(std::string(value)) {}
    DefaultsValue(Data value) : storage_(std::move(value)) {}
    DefaultsValue(Date value) : storage_(value) {}
    DefaultsValue(Array value) : storage_(std::move(value)) {}
    DefaultsValue(Dictionary value) : storage_(std::move(value)) {}
    // A list of texts, the commonest array.
    static DefaultsValue strings(const std::vector<std::string>& texts);

    Type type() const { return static_cast<Type>(storage_.index()); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const Data* data() const { return std::get_if<Data>(&storage_); }
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
    // The array when every element is a text.
    std::optional<std::vector<std::string>> stringArray() const;

    friend bool operator==(const DefaultsValue& a, const DefaultsValue& b);

private:
    std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> storage_;
};

// While alive, an observer registration; destroying it ends the observation
// (a call in progress on another thread finishes first).
class DefaultsObservation {
public:
    virtual ~DefaultsObservation() = default;
};

class Defaults {
public:
    // The suite of that name, or nullptr when it cannot be opened (a name that
    // is not a plain file name, or no home directory). Suites of one file share
    // their observers within the process.
    static std::shared_ptr<Defaults> suite(std::string_view name);
    // The process's own domain ("app.velmoran").
    static std::shared_ptr<Defaults> standard();
    static constexpr std::string_view standardName = "app.velmoran";
    // Where a suite's file is (see above); absent when it cannot be opened.
    static std::optional<std::filesystem::path> fileOfSuite(std::string_view name);
    // A suite kept in any file (tests, tools).
    static std::shared_ptr<Defaults> atFile(const std::filesystem::path& file);

    const std::filesystem::path& file() const;

    // The stored value, or nothing.
    std::optional<DefaultsValue> object(std::string_view key) const;
    // The platform's conversions: a boolean as is; a number is true when not
    // zero; a text "YES"/"true" (any case) is true, "NO"/"false" false, any
    // other text by its leading number; everything else, and no value, false.
    bool boolean(std::string_view key) const;
    // A number (doubles cut towards zero, booleans 0/1) or a text's leading
    // integer ("42", " -7", "12abc"); everything else 0.
    std::int64_t integer(std::string_view key) const;
    // A number or a text's leading number; everything else 0.
    double real(std::string_view key) const;
    // A text, or a number's decimal text; everything else nothing.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    std::optional<DefaultsValue::Data> data(std::string_view key) const;
    std::optional<Date> date(std::string_view key) const;
    // Every readable key and value.
    DefaultsValue::Dictionary all() const;

    // Stores a value; false when it could not be written (the file is then
    // unchanged). Doubles must be finite and texts valid UTF-8.
    bool set(std::string_view key, const DefaultsValue& value);
    // Removes a key; false when the change could not be written.
    bool remove(std::string_view key);
    // Stores the value, or removes the key for nothing.
    bool replace(std::string_view key, const std::optional<DefaultsValue>& value);
    // A key's new value, or nothing to remove it.
    using Change = std::pair<std::string, std::optional<DefaultsValue>>;
    // Applies all the changes, in order, in one write: all stored or none.
    bool change(const std::vector<Change>& changes);
    // Runs `changes` and holds back the sets and removes made through this
    // object on the calling thread meanwhile (reads there see them); then
    // writes them all in one write. Gives the outcome of that write (true when
    // nothing was changed). A batch that throws writes nothing. Other threads
    // write directly and wait only to start a batch of their own.
    bool batch(const std::function<void()>& changes);
    // Reads the key's stored value and writes what `make` turns it into (the
    // new value, or nothing to remove the key), all under the suite's file
    // lock, so no writer in this or another process comes between the read
    // and the write. `make` gets nothing for a missing key and must not touch
    // this suite. Not held back by a batch. False when the value could not be
    // written (the file is then unchanged) or `make` threw (rethrown).
    bool update(std::string_view key,
                const std::function<std::optional<DefaultsValue>(std::optional<DefaultsValue>)>& make);

    // Calls `changed` whenever the key changes (see above).
    std::unique_ptr<DefaultsObservation> observe(std::string_view key, std::function<void()> changed);
    // Registrations alive for a key.
    std::size_t observerCount(std::string_view key) const;
    // Looks at the file now and calls observers of keys another process changed.
    void poll();

    struct Store;
    explicit Defaults(std::shared_ptr<Store> store);

private:
    struct Batch {
        std::thread::id thread;
        std::vector<Change> changes;
    };
    std::shared_ptr<Store> store_;
    std::mutex batchRunning_;
    mutable std::mutex batchMutex_;
    std::optional<Batch> batch_;
};

}  // namespace velmoran::platform
