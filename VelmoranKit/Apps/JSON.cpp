#include "VelmoranKit/Apps/JSON.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

// Whole numbers below 10^15 travel as integers; anything else as a double.
bool isSmallWhole(double x) { return std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15; }

}  // namespace

// Builds values straight from the parser's events, refusing any value that
// would sit deeper than JSON::deepest, without an intermediate tree.
struct JSONBuilder {
    using string_t = std::string;
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using binary_t = nlohmann::json::binary_t;

    struct Open {
        bool isObject = false;
        JSON::List list;
        JSON::Object object;
        std::string key;
    };
    std::vector<Open> stack;
    std::optional<JSON> result;

    bool put(JSON value) {
        // A value nests as deep as the containers around it.
        if (static_cast<int>(stack.size()) > JSON::deepest) return false;
        if (stack.empty()) {
            result = std::move(value);
        } else if (stack.back().isObject) {
            stack.back().object.insert_or_assign(std::move(stack.back().key), std::move(value));
        } else {
            stack.back().list.push_back(std::move(value));
        }
        return true;
    }
    bool null() { return put(JSON()); }
    bool boolean(bool value) { return put(JSON::boolean(value)); }
    bool number_integer(std::int64_t value) { return put(JSON::number(static_cast<double>(value))); }
    bool number_unsigned(std::uint64_t value) { return put(JSON::number(static_cast<double>(value))); }
    bool number_float(double value, const std::string&) { return put(JSON::number(value)); }
    bool string(std::string& value) { return put(JSON::string(std::move(value))); }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) {
        if (static_cast<int>(stack.size()) > JSON::deepest) return false;
        stack.push_back(Open{true, {}, {}, {}});
        return true;
    }
    bool key(std::string& value) {
        stack.back().key = std::move(value);
        return true;
    }
    bool end_object() {
        auto done = std::move(stack.back());
        stack.pop_back();
        return put(JSON::object(std::move(done.object)));
    }
    bool start_array(std::size_t) {
        if (static_cast<int>(stack.size()) > JSON::deepest) return false;
        stack.push_back(Open{false, {}, {}, {}});
        return true;
    }
    bool end_array() {
        auto done = std::move(stack.back());
        stack.pop_back();
        return put(JSON::list(std::move(done.list)));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

JSON JSON::boolean(bool value) { return JSON(Payload(value)); }
JSON JSON::number(double value) { return JSON(Payload(value)); }
JSON JSON::string(std::string value) { return JSON(Payload(std::move(value))); }
JSON JSON::list(List values) { return JSON(Payload(std::move(values))); }
JSON JSON::object(Object members) { return JSON(Payload(std::move(members))); }

std::optional<JSON> JSON::read(std::string_view bytes) {
    JSONBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!ok || !builder.stack.empty()) return std::nullopt;
    return builder.result;
}

JSON::Kind JSON::kind() const {
    if (!box_) return Kind::null;
    return static_cast<Kind>(box_->index());
}

const bool* JSON::asBool() const { return box_ ? std::get_if<bool>(box_.get()) : nullptr; }
const double* JSON::asNumber() const { return box_ ? std::get_if<double>(box_.get()) : nullptr; }
const std::string* JSON::asString() const { return box_ ? std::get_if<std::string>(box_.get()) : nullptr; }
const JSON::List* JSON::asList() const { return box_ ? std::get_if<List>(box_.get()) : nullptr; }
const JSON::Object* JSON::asObject() const { return box_ ? std::get_if<Object>(box_.get()) : nullptr; }

std::optional<JSON> JSON::operator[](std::string_view key) const {
    auto members = asObject();
    if (!members) return std::nullopt;
    auto found = members->find(key);
    if (found == members->end() || found->second.kind() == Kind::null) return std::nullopt;
    return found->second;
}

std::optional<JSON> JSON::first(std::initializer_list<std::string_view> keys) const {
    for (auto key : keys) {
        if (auto value = (*this)[key]) return value;
    }
    return std::nullopt;
}

std::optional<JSON::List> JSON::listed(std::initializer_list<std::string_view> keys) const {
    if (const auto* list = asList()) return *list;
    if (const auto member = first(keys); member && member->asList()) return *member->asList();
    return std::nullopt;
}

std::optional<std::string> JSON::text() const {
    if (auto value = asString()) return *value;
    auto number = asNumber();
    if (!number) return std::nullopt;
    if (isSmallWhole(*number)) return std::to_string(static_cast<std::int64_t>(*number));
    // The shortest text that reads back as the same double.
    char buffer[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, *number);
        if (std::strtod(buffer, nullptr) == *number) break;
    }
    return std::string(buffer);
}

bool JSON::isTrue() const {
    auto value = asBool();
    return value && *value;
}

nlohmann::json JSON::any() const {
    switch (kind()) {
        case Kind::boolean: return *asBool();
        case Kind::number: {
            double x = *asNumber();
            if (isSmallWhole(x)) return static_cast<std::int64_t>(x);
            return x;
        }
        case Kind::string: return *asString();
        case Kind::list: {
            auto out = nlohmann::json::array();
            for (const auto& value : *asList()) out.push_back(value.any());
            return out;
        }
        case Kind::object: {
            auto out = nlohmann::json::object();
            for (const auto& [key, value] : *asObject()) out[key] = value.any();
            return out;
        }
        case Kind::null: break;
    }
    return nullptr;
}

namespace {

bool allFinite(const JSON& value) {
    switch (value.kind()) {
        case JSON::Kind::number: return std::isfinite(*value.asNumber());
        case JSON::Kind::list:
            for (const auto& each : *value.asList()) {
                if (!allFinite(each)) return false;
            }
            return true;
        case JSON::Kind::object:
            for (const auto& [key, each] : *value.asObject()) {
                if (!allFinite(each)) return false;
            }
            return true;
        default: return true;
    }
}

}  // namespace

std::optional<std::string> JSON::write() const {
    if (!allFinite(*this)) return std::nullopt;
    std::string text;
    try {
        text = any().dump();  // nlohmann objects keep their keys sorted
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // "/" only ever stands inside strings in a written document.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

bool operator==(const JSON& a, const JSON& b) {
    if (a.box_ == b.box_) return true;
    if (!a.box_ || !b.box_) return false;
    return *a.box_ == *b.box_;
}

}  // namespace velmoran
