// Binary property lists: our writer and reader agree with each other and with
// a file written by Python's plistlib, and hostile files are refused cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "Platform/Foundation/PropertyList.hpp"
#include "tests/support/PlistlibMemory.hpp"

namespace velmoran::platform {
namespace {

using PL = PropertyList;

PL everyKind() {
    PL::Array many;
    for (int i = 0; i < 40; ++i) many.emplace_back(i * 1000);
    return PL::Dictionary{
        {"ints", PL::Array{0, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL,
                           std::numeric_limits<std::int64_t>::max(), -1, std::numeric_limits<std::int64_t>::min()}},
        {"reals", PL::Array{PL::Real{0.25, true}, PL::Real{-1e300, false}, PL::Real{3.5, false}}},
        {"date", Date{789012345.5}},
        {"data", PL::Array{PL::Data{""}, PL::Data{std::string(15, 'x')}, PL::Data{std::string(70000, '\0')}}},
        {"strings", PL::Array{"", "plain", "안녕 👩‍👩‍👧", std::string(300, 'a')}},
        {"many", std::move(many)},
        {"flags", PL::Array{true, false}},
        {"키", PL::Dictionary{{"nested", PL::Dictionary{}}, {"empty", PL::Array{}}}},
    };
}

TEST(BinaryPropertyList, WritesAndReadsEveryKind) {
    const PL tree = everyKind();
    const std::string bytes = BinaryPropertyList::write(tree);
    EXPECT_EQ(bytes.substr(0, 8), "bplist00");
    EXPECT_EQ(BinaryPropertyList::read(bytes), tree);
    // More than 255 objects need two-byte references.
    PL::Array wide;
    for (int i = 0; i < 300; ++i) wide.emplace_back("item " + std::to_string(i));
    EXPECT_EQ(BinaryPropertyList::read(BinaryPropertyList::write(wide)), PL(wide));
}

TEST(BinaryPropertyList, ReadsWhatPythonsPlistlibWrites) {
    const PL read = BinaryPropertyList::read(testing::plistlibMemory);
    // The fixture's script names the same values.
    ASSERT_NE(read.member("since"), nullptr);
    EXPECT_EQ(*read.member("since")->as<Date>(), Date::fromUnix(1767323045));
    EXPECT_EQ(read.member("words")->member("en")->member("seen")->as<PL::Real>()->value, 12.5);
    EXPECT_EQ(read.member("words")->member("en")->member("words")->as<PL::Data>()->bytes.size(), 15u);
    EXPECT_NE(read.member("words")->member("안녕"), nullptr);
    const auto& kept = *read.member("kept")->as<PL::Array>();
    ASSERT_EQ(kept.size(), 21u);
    EXPECT_EQ(*kept.back().as<std::int64_t>(), 4294967295LL);
    EXPECT_EQ(*read.member("firm")->as<PL::Array>()->back().as<std::int64_t>(), 2147483648LL);
    // Ours writes what it read, and reads it back the same.
    EXPECT_EQ(BinaryPropertyList::read(BinaryPropertyList::write(read)), read);
}

// A file assembled object by object, with any trailer field overridden.
struct Raw {
    std::vector<std::string> objects;
    std::optional<std::uint64_t> count = std::nullopt, top = std::nullopt, table = std::nullopt,
                                 firstOffset = std::nullopt;
    unsigned refSize = 1;

    std::string bytes() const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects) {
            offsets.push_back(out.size());
            out += o;
        }
        if (firstOffset && !offsets.empty()) offsets[0] = *firstOffset;
        const std::uint64_t at = out.size();
        for (auto o : offsets) {
            out.push_back(static_cast<char>(o >> 8));
            out.push_back(static_cast<char>(o));
        }
        out.append(6, '\0');
        out.push_back(2);
        out.push_back(static_cast<char>(refSize));
        auto put = [&](std::uint64_t v) {
            for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(count.value_or(objects.size()));
        put(top.value_or(0));
        put(table.value_or(at));
        return out;
    }
};

std::string raw(std::vector<std::string> objects) { return Raw{std::move(objects)}.bytes(); }

TEST(BinaryPropertyList, RefusesHostileFiles) {
    using namespace std::string_literals;
    const std::string good = BinaryPropertyList::write(everyKind());
    std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""},
        {"not a property list", "bplist01" + good.substr(8)},
        {"trailer cut off", good.substr(0, good.size() - 1)},
        {"object count of 2^62", Raw{{"\x09"}, 1ULL << 62}.bytes()},
        {"root past the objects", Raw{{"\x09"}, std::nullopt, 5}.bytes()},
        {"offset table past the end", Raw{{"\x09"}, std::nullopt, std::nullopt, 1ULL << 40}.bytes()},
        {"offset table inside the header", Raw{{"\x09"}, std::nullopt, std::nullopt, 3}.bytes()},
        {"object offset in the offset table", Raw{{"\x09"}, std::nullopt, std::nullopt, std::nullopt, 9}.bytes()},
        {"object offset past the file", Raw{{"\x09"}, std::nullopt, std::nullopt, std::nullopt, 60000}.bytes()},
        {"array holding itself", raw({"\xA1\x00"s})},
        {"dictionary holding itself", raw({"\xD1\x01\x00"s, "\x51k"})},
        {"reference past the objects", raw({"\xA1\x07"})},
        {"data of 2^62 bytes", raw({"\x4F\x13\x40\x00\x00\x00\x00\x00\x00\x00"s})},
        {"array of 2^62 members", raw({"\xAF\x13\x40\x00\x00\x00\x00\x00\x00\x00"s})},
        {"sixteen-byte integer past 63 bits", raw({"\x14"s + std::string(8, '\0') + std::string(8, '\xFF')})},
        {"lone surrogate", raw({"\x61\xD8\x00"s})},
        {"ASCII above 127", raw({"\x51\xE9"})},
        {"integer key", raw({"\xD1\x01\x01", "\x10\x05"})},
        {"null", raw({"\x00"s})},
        {"UID", raw({"\x80\x01"})},
        {"string running into the table", raw({"\x5E" "abc"})},
    };
    // Nesting past the bound.
    PL deep = PL::Array{};
    for (int i = 0; i < BinaryPropertyList::maximumDepth + 5; ++i) deep = PL::Array{deep};
    cases.emplace_back("nested too deep", BinaryPropertyList::write(deep));
    // Arrays that share one array below them unfold into 2^40 values.
    {
        Raw laughs;
        laughs.objects.push_back("\x10\x01");
        for (int i = 1; i <= 40; ++i) laughs.objects.push_back("\xA2"s + char(i - 1) + char(i - 1));
        laughs.top = 40;
        cases.emplace_back("shared arrays unfolding", laughs.bytes());
    }
    for (const auto& [name, bytes] : cases) {
        EXPECT_THROW(BinaryPropertyList::read(bytes), PropertyListError) << name;
    }
    // Every cut of a good file is refused, never read past its end.
    for (std::size_t n = 0; n < good.size(); n += 97) {
        EXPECT_THROW(BinaryPropertyList::read(good.substr(0, n)), PropertyListError) << n;
    }
    // Sixteen-byte integers within 63 bits and not-a-number reals are values.
    EXPECT_EQ(BinaryPropertyList::read(raw({"\x14"s + std::string(15, '\0') + "\x05"})), PL(5));
    EXPECT_TRUE(std::isnan(BinaryPropertyList::read(raw({"\x23\x7F\xF8\x00\x00\x00\x00\x00\x00"s}))
                               .as<PL::Real>()
                               ->value));
}

// Random damage to a good file: every outcome is a value or a clean refusal.
TEST(BinaryPropertyList, SurvivesRandomDamage) {
    const std::string good = BinaryPropertyList::write(everyKind());
    std::mt19937 random(20261215);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
            case 2: bytes.erase(at, 1 + random() % 8); break;
            default: bytes.insert(at, 1 + random() % 4, static_cast<char>(random())); break;
            }
            if (bytes.empty()) bytes = "b";
        }
        try {
            (void)BinaryPropertyList::read(bytes);
        } catch (const PropertyListError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace velmoran::platform
