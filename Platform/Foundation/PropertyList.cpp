/*
 * Looks up dictionary members, and writes and reads the binary property list format: the
 * "bplist00" magic, the objects, an offset table and a 32-byte trailer. write sizes object
 * references from objectsIn. Writer then lays out every value as its own object, numbering parents
 * before their members, and finish appends the offsets and the trailer. read hands the bytes to
 * Reader, which first checks the trailer against the file and then rebuilds the tree from the root
 * reference. Reader confines every read to the object area, caps nesting at a depth limit, catches
 * loops with a per-container flag, and caps total output with budgets scaled to the file's size.
 * Malformed input makes Reader throw PropertyListError.
 */
#include "Platform/Foundation/PropertyList.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::platform {

// Null both when the value is not a dictionary and when the key is absent; otherwise the pointer
// is into this value's dictionary.
const PropertyList* PropertyList::member(std::string_view key) const {
    const auto* dictionary = as<Dictionary>();
    if (dictionary == nullptr) return nullptr;
    const auto found = dictionary->find(key);
    return found == dictionary->end() ? nullptr : &found->second;
}

namespace BinaryPropertyList {

namespace {

constexpr std::string_view magic = "bplist00";
constexpr std::size_t trailerSize = 32;

void putBigEndian(std::string& out, std::uint64_t value, unsigned size) {
    // Writes the low `size` bytes, most significant first: 0x1234 with size 2 gives 12 34.
    for (unsigned i = size; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The fewest bytes, from 1 to 8, that hold the value: 255 needs 1, 300 needs 2, and 0 still takes
// 1.
unsigned bytesFor(std::uint64_t value) {
    unsigned size = 1;
    while (size < 8 && (value >> (8 * size)) != 0) ++size;
    return size;
}

// Non-negative values take the smallest of 1, 2 or 4 bytes. Negative ones always take 8, so -1 is
// 13 followed by eight FF bytes, which the reader reads back as signed.
void putInteger(std::string& out, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    if (value >= 0 && bits < (1ULL << 8)) {
        out.push_back('\x10');
        putBigEndian(out, bits, 1);
    } else if (value >= 0 && bits < (1ULL << 16)) {
        out.push_back('\x11');
        putBigEndian(out, bits, 2);
    } else if (value >= 0 && bits < (1ULL << 32)) {
        out.push_back('\x12');
        putBigEndian(out, bits, 4);
    } else {
        out.push_back('\x13');
        putBigEndian(out, bits, 8);
    }
}

// Counts below 15 sit in the marker's low half. Larger ones put 0xF there and follow it with an
// integer object, so 20 data bytes start 4F 10 14.
void putHeader(std::string& out, unsigned type, std::uint64_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((type << 4) | count));
    } else {
        out.push_back(static_cast<char>((type << 4) | 0xF));
        putInteger(out, static_cast<std::int64_t>(count));
    }
}

// Counts exactly the objects Writer emits, including one per dictionary key. The largest reference
// is therefore this count minus one, and bytesFor of the count is wide enough for it.
std::size_t objectsIn(const PropertyList& value) {
    if (const auto* array = value.as<PropertyList::Array>()) {
        std::size_t n = 1;
        for (const auto& item : *array) n += objectsIn(item);
        return n;
    }
    if (const auto* dictionary = value.as<PropertyList::Dictionary>()) {
        std::size_t n = 1 + dictionary->size();
        for (const auto& [key, item] : *dictionary) n += objectsIn(item);
        return n;
    }
    return 1;
}

class Writer {
public:
    explicit Writer(unsigned refSize) : refSize_(refSize) {}

    std::size_t add(const PropertyList& value) {
        // The slot is reserved before any member is added, so a container's index comes before its
        // members' indices and the root is object 0, the top that finish writes into the trailer.
        const std::size_t index = bodies_.size();
        bodies_.emplace_back();
        std::string body;
        if (const auto* b = value.as<bool>()) {
            body.push_back(*b ? '\x09' : '\x08');
        } else if (const auto* i = value.as<std::int64_t>()) {
            putInteger(body, *i);
        } else if (const auto* r = value.as<PropertyList::Real>()) {
            if (r->single) {
                body.push_back('\x22');
                // A single-precision real is narrowed to float and stored in 4 bytes; otherwise
                // the full double is stored in 8.
                putBigEndian(body, std::bit_cast<std::uint32_t>(static_cast<float>(r->value)), 4);
            } else {
                body.push_back('\x23');
                putBigEndian(body, std::bit_cast<std::uint64_t>(r->value), 8);
            }
        } else if (const auto* d = value.as<Date>()) {
            body.push_back('\x33');
            putBigEndian(body, std::bit_cast<std::uint64_t>(d->secondsSince2001), 8);
        } else if (const auto* data = value.as<PropertyList::Data>()) {
            putHeader(body, 0x4, data->bytes.size());
            body += data->bytes;
        } else if (const auto* s = value.as<std::string>()) {
            putString(body, *s);
        } else if (const auto* array = value.as<PropertyList::Array>()) {
            std::vector<std::size_t> refs;
            for (const auto& item : *array) refs.push_back(add(item));
            putHeader(body, 0xA, refs.size());
            for (auto ref : refs) putBigEndian(body, ref, refSize_);
        } else if (const auto* dictionary = value.as<PropertyList::Dictionary>()) {
            std::vector<std::size_t> keys, values;
            // Every key is added before any value, each as a new string object, so equal strings
            // are never shared between objects.
            for (const auto& [key, item] : *dictionary) keys.push_back(add(PropertyList(key)));
            for (const auto& [key, item] : *dictionary) values.push_back(add(item));
            putHeader(body, 0xD, keys.size());
            for (auto ref : keys) putBigEndian(body, ref, refSize_);
            for (auto ref : values) putBigEndian(body, ref, refSize_);
        }
        bodies_[index] = std::move(body);
        return index;
    }

    std::string finish() const {
        std::string out(magic);
        std::vector<std::uint64_t> offsets;
        for (const auto& body : bodies_) {
            offsets.push_back(out.size());
            out += body;
        }
        const std::uint64_t table = out.size();
        // The table starts after every object, so its position exceeds each offset and its width
        // fits them all.
        const unsigned offsetSize = bytesFor(table);
        for (auto offset : offsets) putBigEndian(out, offset, offsetSize);
        // The trailer holds six unused bytes, the two sizes, the object count, top object 0 and
        // the table's position.
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetSize));
        out.push_back(static_cast<char>(refSize_));
        putBigEndian(out, bodies_.size(), 8);
        putBigEndian(out, 0, 8);
        putBigEndian(out, table, 8);
        return out;
    }

private:
    static void putString(std::string& out, const std::string& text) {
        bool ascii = true;
        // Pure ASCII is stored byte for byte with its byte count. Anything else becomes big-endian
        // UTF-16 with its unit count, so "é" is marker 61 followed by 00 E9.
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            putHeader(out, 0x5, text.size());
            out += text;
            return;
        }
        const std::u16string units = toUtf16(text);
        putHeader(out, 0x6, units.size());
        for (char16_t unit : units) putBigEndian(out, unit, 2);
    }

    unsigned refSize_;
    std::vector<std::string> bodies_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {
        // The magic, the trailer and two more bytes must be present before any field is read.
        if (bytes.size() < magic.size() + trailerSize + 2 || bytes.substr(0, magic.size()) != magic)
            fail("not a binary property list");
        const std::size_t trailer = bytes.size() - trailerSize;
        offsetSize_ = byteAt(trailer + 6);
        refSize_ = byteAt(trailer + 7);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) fail("bad trailer sizes");
        count_ = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        // The table must lie after the magic and end by the trailer. The count must be nonzero,
        // its entries must fit between the table and the trailer, and it may not exceed the object
        // area's size, since each object takes at least one byte.
        if (table_ <= magic.size() || table_ > trailer) fail("offset table outside the file");
        if (count_ == 0 || count_ > (trailer - table_) / offsetSize_ || count_ > table_) fail("bad object count");
        if (top >= count_) fail("root outside the objects");
        top_ = top;
        visiting_.assign(static_cast<std::size_t>(count_), false);
        // Shared objects could otherwise unfold into far more than the file holds.
        nodesLeft_ = 16 * bytes.size() + 1024;
        // With the node budget above, a 1,000-byte file may yield 17,024 values and 1,064,576
        // bytes of string and data content.
        bytesLeft_ = 16 * bytes.size() + (1u << 20);
    }

    PropertyList root() { return object(top_, 0); }

private:
    [[noreturn]] static void fail(const char* why) { throw PropertyListError(std::string("property list: ") + why); }

    unsigned byteAt(std::uint64_t at) const {
        if (at >= bytes_.size()) fail("read past the end");
        return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at)]);
    }

    std::uint64_t bigEndian(std::uint64_t at, unsigned size) const {
        // Compares size with the bytes left after `at` instead of adding the two, so a huge offset
        // cannot wrap around.
        if (at > bytes_.size() || size > bytes_.size() - at) fail("read past the end");
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | byteAt(at + i);
        return value;
    }

    // Reads inside the object area only.
    std::uint64_t objectBytes(std::uint64_t at, unsigned size) const {
        // The same check against the table's position, so no object's contents are read from the
        // offset table or the trailer.
        if (at > table_ || size > table_ - at) fail("object runs into the offset table");
        return bigEndian(at, size);
    }

    std::uint64_t offsetOf(std::uint64_t ref) const {
        if (ref >= count_) fail("reference past the objects");
        const std::uint64_t offset = bigEndian(table_ + ref * offsetSize_, offsetSize_);
        // Every offset must point into the object area, at or after the magic.
        if (offset < magic.size() || offset >= table_) fail("object offset outside the object area");
        return offset;
    }

    // A count in the marker's low half, or an integer object after it.
    std::uint64_t countAt(std::uint64_t& at, unsigned info, std::uint64_t unit) const {
        std::uint64_t count = info;
        if (info == 0xF) {
            const unsigned marker = static_cast<unsigned>(objectBytes(at, 1));
            // The count's integer must use 1, 2, 4 or 8 bytes.
            if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) fail("bad count");
            const unsigned size = 1u << (marker & 0xF);
            count = objectBytes(at + 1, size);
            at += 1 + size;
        }
        // Division keeps count times unit from overflowing; for example, 20 references of 2 bytes
        // need 40 bytes before the table.
        if (at > table_ || count > (table_ - at) / unit) fail("count larger than the file");
        return count;
    }

    void spend(std::uint64_t bytes) {
        // Each value costs one node plus its content bytes; reading stops at the first value that
        // would exceed either budget.
        if (nodesLeft_ == 0 || bytes > bytesLeft_) fail("more values than the file can hold");
        --nodesLeft_;
        bytesLeft_ -= bytes;
    }

    std::string utf16(std::uint64_t at, std::uint64_t units) const {
        std::u32string scalars;
        scalars.reserve(static_cast<std::size_t>(units));
        for (std::uint64_t i = 0; i < units; ++i) {
            const auto unit = static_cast<char32_t>(objectBytes(at + 2 * i, 2));
            // A high surrogate must be followed by a low one, so D83D DE00 combines to U+1F600; an
            // unpaired half of either kind is rejected.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 == units) fail("lone surrogate");
                const auto low = static_cast<char32_t>(objectBytes(at + 2 * (i + 1), 2));
                if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
                scalars.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                fail("lone surrogate");
            } else {
                scalars.push_back(unit);
            }
        }
        return fromUtf32(scalars);
    }

    PropertyList object(std::uint64_t ref, int depth) {
        if (depth > maximumDepth) fail("nested too deep");
        const std::uint64_t offset = offsetOf(ref);
        const unsigned marker = static_cast<unsigned>(objectBytes(offset, 1));
        const unsigned type = marker >> 4;
        const unsigned info = marker & 0xF;
        std::uint64_t at = offset + 1;
        switch (type) {
        case 0x0:
            spend(0);
            if (marker == 0x08) return false;
            if (marker == 0x09) return true;
            fail("unsupported value");
        case 0x1: {
            spend(0);
            if (info <= 3) {
                const unsigned size = 1u << info;
                const std::uint64_t raw = objectBytes(at, size);
                return static_cast<std::int64_t>(raw);  // eight bytes are signed, fewer unsigned
            }
            // A 16-byte integer is accepted only when its high eight bytes are zero and its low
            // eight fit in int64.
            if (info == 4 && objectBytes(at, 8) == 0) {
                const std::uint64_t low = objectBytes(at + 8, 8);
                if (low <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return static_cast<std::int64_t>(low);
            }
            fail("integer out of range");
        }
        case 0x2:
            spend(0);
            if (info == 2) return PropertyList::Real{std::bit_cast<float>(static_cast<std::uint32_t>(objectBytes(at, 4))), true};
            if (info == 3) return PropertyList::Real{std::bit_cast<double>(objectBytes(at, 8)), false};
            fail("bad real");
        case 0x3:
            spend(0);
            if (marker != 0x33) fail("bad date");
            return Date{std::bit_cast<double>(objectBytes(at, 8))};
        case 0x4: {
            const std::uint64_t n = countAt(at, info, 1);
            spend(n);
            return PropertyList::Data{std::string(bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n)))};
        }
        case 0x5: {
            const std::uint64_t n = countAt(at, info, 1);
            spend(n);
            std::string text(bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n)));
            // Type 5 must be pure ASCII, matching what Writer emits for it.
            for (unsigned char c : text)
                if (c >= 0x80) fail("ASCII string with a byte above 127");
            return text;
        }
        case 0x6: {
            const std::uint64_t n = countAt(at, info, 2);
            // Three UTF-8 bytes per UTF-16 unit bound the size of the converted text.
            spend(3 * n);
            return utf16(at, n);
        }
        case 0xA: {
            const std::uint64_t n = countAt(at, info, refSize_);
            spend(0);
            // A shared member may be read more than once, but reaching this container again while
            // it is still open fails.
            Entered entered(*this, ref);
            PropertyList::Array items;
            for (std::uint64_t i = 0; i < n; ++i) items.push_back(object(objectBytes(at + i * refSize_, refSize_), depth + 1));
            return items;
        }
        case 0xD: {
            const std::uint64_t n = countAt(at, info, 2ULL * refSize_);
            spend(0);
            Entered entered(*this, ref);
            PropertyList::Dictionary members;
            for (std::uint64_t i = 0; i < n; ++i) {
                PropertyList key = object(objectBytes(at + i * refSize_, refSize_), depth + 1);
                const auto* name = key.as<std::string>();
                if (name == nullptr) fail("dictionary key that is not a string");
                // A repeated key keeps the value of its last occurrence.
                members[*name] = object(objectBytes(at + (n + i) * refSize_, refSize_), depth + 1);
            }
            return members;
        }
        default:
            fail("unsupported value");
        }
    }

    // Marks a container as open while its members are read: a reference
    // back to it is a loop.
    struct Entered {
        // Each Entered lives on the stack of one object call, so its flag is cleared as the
        // recursion unwinds, including when a throw unwinds it.
        Entered(Reader& reader, std::uint64_t ref) : reader(reader), ref(static_cast<std::size_t>(ref)) {
            if (reader.visiting_[this->ref]) fail("reference loop");
            reader.visiting_[this->ref] = true;
        }
        ~Entered() { reader.visiting_[ref] = false; }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;
        Reader& reader;
        std::size_t ref;
    };

    std::string_view bytes_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t table_ = 0;
    std::vector<bool> visiting_;
    std::uint64_t nodesLeft_ = 0;
    std::uint64_t bytesLeft_ = 0;
};

}  // namespace

std::string write(const PropertyList& root) {
    // Reference width comes from the object count, so 300 objects take 2-byte references.
    Writer writer(bytesFor(objectsIn(root)));
    writer.add(root);
    return writer.finish();
}

PropertyList read(std::string_view bytes) {
    Reader reader(bytes);
    return reader.root();
}

}  // namespace BinaryPropertyList

}  // namespace velmoran::platform
