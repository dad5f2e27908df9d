// Letter packs: the pack file and its model, the change thresholds, the
// pack folder, and the manifest sync against a local server.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"
#include "VelmoranKit/Keyboard/CrossoverThresholds.hpp"
#include "VelmoranKit/Keyboard/LetterPackSync.hpp"
#include "VelmoranKit/Keyboard/LetterPacks.hpp"
#include "tests/support/LetterPackWriter.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using testing::LetterPackWriter;
using Letters = std::vector<std::string>;

// a = 1, b = 2 (B = 3); order 2 with "b after a" listed and the context "a" backing off.
LetterPackWriter twoLetters() {
    LetterPackWriter pack;
    pack.order = 2;
    pack.alphabet = {"a", "b"};
    pack.unigram = {std::log(0.2f), std::log(0.5f), std::log(0.3f)};
    // Listed grams and back-offs store indices into lpBook and backBook, not the log values
    // themselves.
    pack.lpBook[0] = std::log(0.9f);
    pack.lpBook[1] = std::log(0.25f);
    pack.backBook[0] = std::log(0.5f);
    // Keys are B × context + symbol.
    pack.levels = {{{{3 * 1 + 2, 0}, {3 * 2 + 0, 1}}, {{1, 0}}}};
    return pack;
}

class LetterPacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own settings file and pack folder under a temporary home. The model's
        // cache, clock and environment are reset so no state carries over from another test.
        settings = std::make_unique<KeyboardSettings>(platform::Defaults::atFile(home.path() / "settings.json"));
        LetterPacks::setSettings(*settings);
        LetterPacks::setFolder(home.path() / "packs");
        CrossoverLetterModel::forgetAll();
        CrossoverLetterModel::setClock(clock);
        // The environment is read from the fixture's map, so a test sets CROSSOVER_LETTERS by
        // writing into it.
        CrossoverLetterModel::setEnvironment([this](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            if (found == environment.end()) return std::nullopt;
            return found->second;
        });
    }
    // The static state is put back so later tests do not see this fixture's clock, environment or
    // folder.
    void TearDown() override {
        CrossoverLetterModel::forgetAll();
        CrossoverLetterModel::setClock(nullptr);
        CrossoverLetterModel::setEnvironment([](std::string_view) { return std::optional<std::string>(); });
        LetterPacks::setFolder(std::nullopt);
    }
    // Six seconds is past the five-second interval after which the choice and the installed packs
    // are read again.
    void later() { clock->advance(std::chrono::seconds(6)); }

    testing::TempHome home;
    std::unique_ptr<KeyboardSettings> settings;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::map<std::string, std::string> environment;
};

TEST_F(LetterPacksTest, CostsWithBackOffBoundaryAndUnknownLetters) {
    const auto model = CrossoverLetterModel::read(twoLetters().bytes(), {"en"});
    ASSERT_TRUE(model);
    const float a = -std::log(0.5f), b = -std::log(0.3f);
    // a costs its unigram, then b after a is listed at log 0.9. The start of the word is not used
    // as a context.
    EXPECT_FLOAT_EQ(model->cost({"a", "b"}, false), a - std::log(0.9f));
    // "a after a": the gram is missing, the context backs off first.
    EXPECT_FLOAT_EQ(model->cost({"a", "a"}, false), a + (-std::log(0.5f) + a));
    // The word's end after b is listed.
    EXPECT_FLOAT_EQ(model->cost({"b"}, true), b - std::log(0.25f));
    // No letters and no word end cost nothing.
    EXPECT_FLOAT_EQ(model->cost({}, false), 0);
    // Ending an empty word costs the boundary's unigram, index 0.
    EXPECT_FLOAT_EQ(model->cost({}, true), -std::log(0.2f));
    // An unknown letter costs 7.6 and starts the history again.
    EXPECT_FLOAT_EQ(model->cost({"a", "x", "b"}, false), a + 7.6f + b);
    // Folded and canonically equivalent letters are the letter.
    EXPECT_FLOAT_EQ(model->cost({"á"}, false), a);
    // Folding strips the accent but not the case, so "A" counts as unknown.
    EXPECT_FLOAT_EQ(model->cost({"A"}, false), 7.6f);

    LetterPackWriter one;
    one.alphabet = {"é", "b"};
    one.unigram = {std::log(0.1f), std::log(0.6f), std::log(0.3f)};
    const auto order1 = CrossoverLetterModel::read(one.bytes(), {"fr"});
    ASSERT_TRUE(order1);
    // The decomposed e plus U+0301 is é. With no grams, each symbol and the end cost their
    // unigrams: é 0.6, b 0.3, end 0.1.
    EXPECT_FLOAT_EQ(order1->cost({"e\u0301", "b"}, true), -std::log(0.6f) - std::log(0.3f) - std::log(0.1f));
}

TEST_F(LetterPacksTest, BrokenAndCraftedPacksAreRefused) {
    const std::string good = twoLetters().bytes();
    // Copies the good pack with one byte replaced at the given offset.
    const auto with = [&](std::size_t at, char byte) {
        auto bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    // Cuts the last 2 × 5 + 5 + 8 = 23 bytes. In their place it puts two 32-bit counts of 2^32 − 1
    // and 40 zero bytes.
    std::string hugeCounts = good.substr(0, good.size() - (2 * 5 + 5 + 8));
    hugeCounts += LetterPackWriter::u32(0xFFFFFFFF) + LetterPackWriter::u32(0xFFFFFFFF) + std::string(40, '\0');
    LetterPackWriter twoGraphemes = twoLetters();
    twoGraphemes.alphabet[0] = "ab";
    LetterPackWriter badUtf8 = twoLetters();
    // A lone lead byte of a two-byte UTF-8 sequence.
    badUtf8.alphabet[0] = "\xC3";
    // 255 symbols of order 5: gram keys would pass 2^32.
    LetterPackWriter wide;
    wide.order = 5;
    // 254 CJK letters from U+4E00, each encoded as three-byte UTF-8 by hand. With the boundary
    // that makes 255 symbols.
    for (char32_t c = 0x4E00; c < 0x4E00 + 254; ++c) {
        std::string letter;
        letter += static_cast<char>(0xE0 | (c >> 12));
        letter += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        letter += static_cast<char>(0x80 | (c & 0x3F));
        wide.alphabet.push_back(letter);
    }
    wide.unigram.assign(255, -5);
    wide.levels.assign(4, {});
    // Order 4 still fits: 255^4 = 4,228,250,625 is below 2^32 = 4,294,967,296, while 255^5 is
    // about 1.08 × 10^12.
    LetterPackWriter fits = wide;
    fits.order = 4;
    fits.levels.assign(3, {});
    // This pack reads, so the refusal of the order-5 one can only come from its key range.
    ASSERT_TRUE(CrossoverLetterModel::read(fits.bytes(), {"zh"}));

    // Offsets used below: 0 is the magic, 4 the version, 5 the order, and 6 is B.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"8 bytes", good.substr(0, 8)},
        {"16 bytes", good.substr(0, 16)},
        {"magic", with(0, 'X')},
        {"version", with(4, 2)},
        {"order 0", with(5, 0)},
        {"order 8", with(5, 8)},
        {"B 0", with(6, 0)},
        {"B 1", with(6, 1)},
        {"B 255 over a small file", with(6, static_cast<char>(255))},
        {"two graphemes", twoGraphemes.bytes()},
        {"invalid UTF-8", badUtf8.bytes()},
        {"counts of 2^32 - 1", hugeCounts},
        {"truncated last level", good.substr(0, good.size() - 1)},
        {"truncated codebook", good.substr(0, 8 + 4 + 100)},
        {"keys past 32 bits", wide.bytes()},
    };
    // Every case must give no model at all.
    for (const auto& c : cases) EXPECT_FALSE(CrossoverLetterModel::read(c.bytes, {"en"})) << c.what;
}

TEST_F(LetterPacksTest, ChoiceFromEnvironmentAndSettingEveryFiveSeconds) {
    EXPECT_EQ(CrossoverLetterModel::choice(), CrossoverLetterModel::Choice{false});  // the setting's default
    settings->setChatLetters(false);
    EXPECT_EQ(CrossoverLetterModel::choice(), CrossoverLetterModel::Choice{false}) << "re-read after 5 s only";
    later();
    // Once the interval has passed, the setting that was turned off gives no choice.
    EXPECT_EQ(CrossoverLetterModel::choice(), std::nullopt);
    // The exact values "model" and "all" turn letter models on whatever the setting, and "table"
    // turns them off. A value not matched exactly, such as "Model", defers to the setting.
    const struct {
        const char* value;
        bool setting;
        std::optional<CrossoverLetterModel::Choice> choice;
    } cases[] = {
        {"model", false, CrossoverLetterModel::Choice{false}}, {"all", false, CrossoverLetterModel::Choice{true}},
        {"table", true, std::nullopt},                         {"Model", true, CrossoverLetterModel::Choice{false}},
        {"Model", false, std::nullopt},
    };
    for (const auto& c : cases) {
        environment["CROSSOVER_LETTERS"] = c.value;
        settings->setChatLetters(c.setting);
        // Each case waits out the interval so both changes are read.
        later();
        EXPECT_EQ(CrossoverLetterModel::choice(), c.choice) << c.value;
    }
}

TEST_F(LetterPacksTest, CacheNoticesPacksAndAsksForAMissingOneOnce) {
    environment["CROSSOVER_LETTERS"] = "model";
    ASSERT_TRUE(CrossoverLetterModel::choice());
    const KeyboardLanguage english{"en"};
    // A missing pack gives no model and files a request for it in the settings.
    EXPECT_FALSE(CrossoverLetterModel::of(english));
    EXPECT_EQ(LetterPacks::requests(*settings), std::set<std::string>{"en"});
    EXPECT_EQ(CrossoverLetterModel::weighing(english), CrossoverLetterModel::Weighing::missing);

    LetterPacks::install(twoLetters().bytes(), "en");
    EXPECT_FALSE(CrossoverLetterModel::of(english)) << "the disk is looked at every 5 s";
    later();
    const auto first = CrossoverLetterModel::of(english);
    ASSERT_TRUE(first);
    // Once read, the language counts as weighed and is listed as used.
    EXPECT_EQ(CrossoverLetterModel::weighing(english), CrossoverLetterModel::Weighing::weighed);
    EXPECT_TRUE(CrossoverLetterModel::cost({"a", "b"}, english, false));
    EXPECT_TRUE(CrossoverLetterModel::used().contains("en"));
    EXPECT_EQ(LetterPacks::used(), CrossoverLetterModel::used()) << "the host reads it through the pack folder";

    auto changed = twoLetters();
    changed.unigram[1] = std::log(0.9f);
    LetterPacks::install(changed.bytes(), "en");
    later();
    const auto second = CrossoverLetterModel::of(english);
    ASSERT_TRUE(second);
    // A new file gives a new model object. A caller still holding the old one keeps its old costs.
    EXPECT_NE(first, second);
    EXPECT_FLOAT_EQ(first->cost({"a"}, false), -std::log(0.5f)) << "a holder keeps its model";
    EXPECT_FLOAT_EQ(second->cost({"a"}, false), -std::log(0.9f));

    LetterPacks::remove("en");
    later();
    EXPECT_FALSE(CrossoverLetterModel::of(english));
    // Clearing the stored request does not bring a new one, since en was already asked for in this
    // process.
    settings->defaults()->remove("chatLettersWanted");
    later();
    EXPECT_FALSE(CrossoverLetterModel::of(english));
    EXPECT_TRUE(LetterPacks::requests(*settings).empty()) << "a pack is asked for once per process";

    // Letter models off: no cost, nothing asked.
    environment["CROSSOVER_LETTERS"] = "table";
    later();
    // With "table", cost gives nothing for any language and files no request.
    EXPECT_FALSE(CrossoverLetterModel::cost({"a"}, {"de"}, true));
    EXPECT_TRUE(LetterPacks::requests(*settings).empty());
}

TEST_F(LetterPacksTest, MeasuredLanguagesEveryLanguageAndPairs) {
    LetterPacks::install(twoLetters().bytes(), "ta");
    environment["CROSSOVER_LETTERS"] = "model";
    // ta is not measured, so "model" leaves it out. "all" takes in every installed pack.
    EXPECT_FALSE(CrossoverLetterModel::cost({"a"}, {"ta"}, true));
    environment["CROSSOVER_LETTERS"] = "all";
    later();
    EXPECT_TRUE(CrossoverLetterModel::cost({"a"}, {"ta"}, true));
    // A pack that is read but not measured weighs as unmeasured, just like vi with no pack.
    EXPECT_EQ(CrossoverLetterModel::weighing({"ta"}), CrossoverLetterModel::Weighing::unmeasured);
    EXPECT_EQ(CrossoverLetterModel::weighing({"vi"}), CrossoverLetterModel::Weighing::unmeasured);
    // en is not paired with vi-VN, but it is paired with ko.
    EXPECT_FALSE(CrossoverLetterModel::pairs({"en"}, {"vi-VN"}));
    EXPECT_TRUE(CrossoverLetterModel::pairs({"en"}, {"ko"}));
    EXPECT_EQ(CrossoverLetterModel::measuredLanguages().size(), 16u);
}

TEST_F(LetterPacksTest, Thresholds) {
    environment["CROSSOVER_LETTERS"] = "table";
    const struct {
        const char *from, *to;
        float threshold;
    } plain[] = {{"en", "fr", 3},   {"de", "en", 3.7f},  {"de", "ko", 5.8f}, {"vi", "en", 6.4f}, {"en-GB", "uk", 3.1f},
                 {"ja", "en", 4.2f}, {"en", "en", 4.2f}, {"fr", "en", 7},    {"th", "ko", 3.2f}, {"ru", "vi", 7}};
    // With "table" each pair gets its plain threshold, whatever packs exist.
    for (const auto& c : plain) EXPECT_FLOAT_EQ(CrossoverThresholds::changes({c.from}, {c.to}), c.threshold) << c.from << c.to;

    environment["CROSSOVER_LETTERS"] = "all";
    later();
    for (const auto* name : {"de", "en"}) LetterPacks::install(twoLetters().bytes(), name);
    // With both packs weighed, de to en rises from its plain 3.7 to 7.
    EXPECT_FLOAT_EQ(CrossoverThresholds::changes({"de"}, {"en"}), 7);
    EXPECT_FLOAT_EQ(CrossoverThresholds::changes({"de"}, {"ko"}), 6) << "ko missing: the larger";
    EXPECT_FLOAT_EQ(CrossoverThresholds::changes({"th"}, {"ko"}), 3.2f) << "neither weighed";
    EXPECT_FLOAT_EQ(CrossoverThresholds::changes({"vi"}, {"en"}), 6.4f);
    LetterPacks::install(twoLetters().bytes(), "ko");
    later();
    // Once ko is installed, th to ko rises from 3.2 to 4.9. en to fr stays at 3 because there is
    // no fr pack.
    EXPECT_FLOAT_EQ(CrossoverThresholds::changes({"th"}, {"ko"}), 4.9f);
    EXPECT_FLOAT_EQ(CrossoverThresholds::changes({"en"}, {"fr"}), 3);
}

TEST_F(LetterPacksTest, FolderNamesAndStatus) {
    const auto env = [](std::map<std::string, std::string> values) {
        return [values](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(std::string(name));
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    };
    // LETTERS_FOLDER takes precedence over VL_STORE_DIR.
    EXPECT_EQ(LetterPacks::folderFrom(env({{"LETTERS_FOLDER", "/x"}, {"VL_STORE_DIR", "/y"}})), std::filesystem::path("/x"));
    // VL_STORE_DIR alone gives its LetterModels subfolder.
    EXPECT_EQ(LetterPacks::folderFrom(env({{"VL_STORE_DIR", "/y"}})), std::filesystem::path("/y/LetterModels"));
    // With neither variable set, the default folder is still named LetterModels.
    const auto container = LetterPacks::folderFrom(env({}));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->filename(), "LetterModels");

    const struct {
        const char* code;
        std::optional<std::string> pack;
    } packs[] = {{"de-CH", "de"}, {"eu-FR", "eu"}, {"pt-PT", "pt-PT"}, {"sr-Latn", "sr-Latn"},
                 {"hi-Latn", std::nullopt}, {"zh-Hant", std::nullopt}, {"zh", std::nullopt}, {"ja", std::nullopt}};
    for (const auto& c : packs) EXPECT_EQ(LetterPacks::pack({c.code}), c.pack) << c.code;
    // names lists the exact pack first, then the base language.
    EXPECT_EQ(LetterPacks::names({"pt-PT"}), (std::vector<std::string>{"pt-PT", "pt"}));
    EXPECT_EQ(LetterPacks::published().size(), 70u);

    const auto folder = *LetterPacks::folder();
    // The magic with only 12 more bytes is refused, and so are 40 bytes without the magic. A name
    // with a path step throws a different error and creates no folder.
    EXPECT_THROW(LetterPacks::install(std::string("VLLM") + std::string(12, 'x'), "en"), LetterPacks::Failure);
    EXPECT_THROW(LetterPacks::install(std::string(40, 'x'), "en"), LetterPacks::Failure);
    EXPECT_THROW(LetterPacks::install(twoLetters().bytes(), "../en"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is made for a refused pack";
    // 17 bytes with the magic are accepted, so install does not read the model itself.
    LetterPacks::install(std::string("VLLM") + std::string(13, 'x'), "en");
    LetterPacks::install(twoLetters().bytes(), "en");
    // Installing the same name twice replaces the file.
    LetterPacks::install(twoLetters().bytes(), "en");
    std::ofstream(folder / "notes.txt") << "x";
    std::ofstream(folder / ".crossover-letters-de.bin.0000") << "x";
    std::ofstream(folder / "crossover-letters-.bin") << "x";
    // Files named crossover-letters-<name>.bin count, and the empty name counts as "". notes.txt
    // and the dotted temporary-style name do not count.
    EXPECT_EQ(LetterPacks::installed(), (std::set<std::string>{"en", ""}));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    // The four entries are en's file and the three files written above.
    EXPECT_EQ(entries, 4u) << "no temporary file is left";
    // The pack file can be read and written by its owner alone.
    EXPECT_EQ(std::filesystem::status(folder / "crossover-letters-en.bin").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Asking for ko twice keeps it once, in the order first asked.
    LetterPacks::want("ko");
    LetterPacks::want("en");
    LetterPacks::want("ko");
    EXPECT_EQ(settings->defaults()->stringArray("chatLettersWanted"), (std::vector<std::string>{"ko", "en"}));

    settings->setLanguages({"en", "sr-Latn", "de-CH", "ja"});
    // Without the flag, en and de (from de-CH) are wanted. With it, sr-Latn joins them. ja has no
    // pack either way.
    EXPECT_EQ(LetterPacks::wanted(*settings, false), (std::set<std::string>{"en", "de"}));
    EXPECT_EQ(LetterPacks::wanted(*settings, true), (std::set<std::string>{"en", "de", "sr-Latn"}));
    using Status = LetterPacks::Status;
    // en is installed, so it is here. de is wanted but not there, so it is waiting. sr-Latn and ja
    // are not in the plain wanted set.
    EXPECT_EQ(LetterPacks::status("en", *settings, nullptr), Status::here);
    EXPECT_EQ(LetterPacks::status("de", *settings, nullptr), Status::waiting);
    EXPECT_EQ(LetterPacks::status("sr-Latn", *settings, nullptr), Status::none);
    EXPECT_EQ(LetterPacks::status("ja", *settings, nullptr), Status::none);
    settings->setChatLetters(false);
    // With the setting off every status is off and nothing is wanted.
    EXPECT_EQ(LetterPacks::status("en", *settings, nullptr), Status::off);
    EXPECT_TRUE(LetterPacks::wanted(*settings, true).empty());

    LetterPacks::setFolder(std::nullopt);
    // Without a folder, install fails and nothing is listed.
    EXPECT_THROW(LetterPacks::install(twoLetters().bytes(), "en"), LetterPacks::Failure);
    EXPECT_TRUE(LetterPacks::installed().empty());
}

// ---- sync ---------------------------------------------------------------------------

struct Noted {
    // One call of the sync's note callback: event name, numbers, tags and whether it is urgent.
    std::string event;
    std::map<std::string, double> measures;
    std::map<std::string, std::string> tags;
    bool urgent;
};

class LetterPackSyncTest : public LetterPacksTest {
protected:
    void SetUp() override {
        LetterPacksTest::SetUp();
        // de differs from en only in b's unigram, so the two files and their digests differ.
        packs["en"] = twoLetters().bytes();
        auto german = twoLetters();
        german.unigram[1] = std::log(0.4f);
        packs["de"] = german.bytes();
        // A pack path serves the named entry of packs, or 404 when there is none.
        server.routes().Get(R"(/packs/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            const auto found = packs.find(request.matches[1]);
            if (found == packs.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "application/octet-stream");
        });
        server.routes().Get("/manifest.json", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(manifestText, "application/json");
        });
        // A redirect to a file URL, for the source's redirect check.
        server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "file:///etc/passwd");
        });
        server.start();
        base = "http://127.0.0.1:" + std::to_string(server.port());
        // Version 7, with every pack listed under its own name, size and digest.
        LetterManifest manifest{"7", base + "/packs", {}};
        for (const auto& [name, bytes] : packs) manifest.files[name] = listing(name, bytes);
        manifestText = manifest.encode();
        settings->setLanguages({"en", "de"});
        // The sync's clock reads wall, so a test moves time by changing it. The note callback
        // appends every event to noted.
        sync = std::make_shared<LetterPackSync>(std::make_shared<HttpLetterPackSource>(), base + "/manifest.json",
                                                [this] { return platform::Date::fromUnix(wall); },
                                                [this](std::string_view event, const auto& measures, const auto& tags,
                                                       bool urgent) {
                                                    noted.push_back({std::string(event), measures, tags, urgent});
                                                });
    }

    static LetterManifest::File listing(const std::string& name, const std::string& bytes) {
        // The test's own digest: the listed hash of the bytes.
        return {name, static_cast<std::int64_t>(bytes.size()), digest(bytes)};
    }
    static std::string digest(const std::string& bytes);

    void run() {
        auto task = sync->sync(*settings);
        // The pass runs on the main queue, and the assertion fails if runUntil gives up before the
        // task ends.
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return task.isFinished(); }));
    }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& n : noted) out.push_back(n.event);
        return out;
    }

    testing::LocalServer server;
    std::map<std::string, std::string> packs;
    std::string manifestText;
    std::string base;
    // Seconds since the Unix epoch.
    double wall = 1'700'000'000;
    std::shared_ptr<LetterPackSync> sync;
    std::vector<Noted> noted;
};

std::string LetterPackSyncTest::digest(const std::string& bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 of the bytes; length is set to the digest size, 32.
    EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", out[i]);  // upper case: the check folds it
        hex += two;
    }
    return hex;
}

TEST_F(LetterPackSyncTest, DownloadsChecksInstallsAndNotes) {
    run();
    EXPECT_EQ(LetterPacks::installed(), (std::set<std::string>{"de", "en"}));
    // Packs are fetched in name order, de before en, so noted[1] is de.
    EXPECT_EQ(events(), (std::vector<std::string>{"letters.manifest", "letters.file", "letters.file"}));
    EXPECT_EQ(noted[0].tags.at("version"), "7");
    EXPECT_EQ(noted[0].measures.at("missing"), 2);
    EXPECT_EQ(noted[1].tags.at("lang"), "de");
    EXPECT_EQ(noted[1].measures.at("bytes"), static_cast<double>(packs["de"].size()));
    // The time of the last check and the manifest version are stored.
    EXPECT_EQ(settings->defaults()->real("chatLettersChecked"), wall);
    EXPECT_EQ(settings->defaults()->string("chatLettersVersion"), "7");
    EXPECT_TRUE(sync->downloading().empty());
    EXPECT_TRUE(sync->failed().empty());

    // A fresh check with nothing missing fetches nothing; a day later it does.
    noted.clear();
    const int served = server.served();
    // 86,399 s after the last check, nothing is fetched, not even the manifest.
    wall += 86'399;
    run();
    EXPECT_EQ(server.served(), served);
    // At 86,400 s, one full day, the manifest is fetched again.
    wall += 1;
    run();
    EXPECT_EQ(server.served(), served + 1) << "only the manifest: both packs are up to date";
    EXPECT_EQ(events(), std::vector<std::string>{"letters.manifest"});

    // A language dropped: its pack is removed.
    noted.clear();
    settings->setLanguages({"en"});
    run();
    EXPECT_EQ(LetterPacks::installed(), std::set<std::string>{"en"});
    EXPECT_EQ(events(), std::vector<std::string>{"letters.removed"});
    // files counts the packs removed.
    EXPECT_EQ(noted[0].measures.at("files"), 1);
}

TEST_F(LetterPackSyncTest, FailuresAreNotedAndLeaveNothingHalfWritten) {
    LetterManifest manifest{"8", base + "/packs/", {}};
    manifest.files["en"] = listing("en", packs["en"]);
    // Flips the first hex digit of en's digest so its bytes fail the check.
    manifest.files["en"].sha256[0] = manifest.files["en"].sha256[0] == 'A' ? 'B' : 'A';
    const std::string notAPack = std::string(40, 'x');
    packs["notapack"] = notAPack;
    // de is listed with the path, size and digest of 40 bytes that are not a pack. The download
    // matches its listing, but the model does not read.
    manifest.files["de"] = listing("notapack", notAPack);
    manifestText = manifest.encode();
    run();
    EXPECT_TRUE(LetterPacks::installed().empty());
    EXPECT_EQ(sync->failed(), (std::set<std::string>{"de", "en"}));
    // Failures are noted in the order de, en.
    ASSERT_EQ(events(), (std::vector<std::string>{"letters.manifest", "letters.file.failed", "letters.file.failed"}));
    EXPECT_EQ(noted[1].tags.at("why"), "notmodel");
    EXPECT_EQ(noted[2].tags.at("why"), "checksum");
    // A checksum mismatch is noted as urgent.
    EXPECT_TRUE(noted[2].urgent);

    // A 404 is a network failure with the server's answer.
    noted.clear();
    // en now points at a path the server has no entry for.
    manifest.files["en"] = listing("gone", packs["en"]);
    manifest.files.erase("de");
    manifestText = manifest.encode();
    run();
    ASSERT_EQ(events(), (std::vector<std::string>{"letters.manifest", "letters.file.failed"}));
    EXPECT_EQ(noted[1].tags.at("why"), "network");
    // de is no longer listed, so its failure is neither retried nor cleared.
    EXPECT_EQ(sync->failed(), (std::set<std::string>{"de", "en"})) << "an unlisted pack keeps its old mark";

    // A manifest that is not JSON: every missing pack fails, nothing is stored.
    noted.clear();
    // A text value that the failed pass must leave as it is.
    settings->defaults()->set("chatLettersChecked", "yesterday");
    // en is wanted, and the failed manifest leaves that request in place.
    settings->defaults()->set("chatLettersWanted", platform::DefaultsValue::strings({"en"}));
    manifestText = "{not json";
    run();
    ASSERT_EQ(events(), std::vector<std::string>{"letters.manifest.failed"});
    // code is 0 here: the server answered, but the body did not decode.
    EXPECT_EQ(noted[0].measures.at("code"), 0);
    EXPECT_EQ(noted[0].measures.at("missing"), 2);
    // Nothing is written when the manifest fails.
    EXPECT_EQ(settings->defaults()->string("chatLettersChecked"), "yesterday");
    EXPECT_TRUE(settings->defaults()->stringArray("chatLettersWanted"));
}

TEST_F(LetterPackSyncTest, ManifestsDecodeStrictly) {
    const struct {
        const char* what;
        std::string json;
        bool decodes;
    } cases[] = {
        {"complete", R"({"version":"1","base":"https://x","files":{"en":{"path":"en.bin","bytes":5,"sha256":"ab"}}})", true},
        {"extra members", R"({"version":"1","base":"b","files":{},"more":1})", true},
        {"no files", R"({"version":"1","base":"b"})", false},
        {"bytes as text", R"({"version":"1","base":"b","files":{"en":{"path":"p","bytes":"5","sha256":"ab"}}})", false},
        {"no sha256", R"({"version":"1","base":"b","files":{"en":{"path":"p","bytes":5}}})", false},
        {"version a number", R"({"version":1,"base":"b","files":{}})", false},
        {"an array", "[]", false},
        {"bytes -1", R"({"version":"1","base":"b","files":{"en":{"path":"p","bytes":-1,"sha256":"ab"}}})", true},
    };
    // Decoding is strict about types and required members but allows extra members. A negative
    // size still decodes.
    for (const auto& c : cases) EXPECT_EQ(LetterManifest::decode(c.json).has_value(), c.decodes) << c.what;
    const LetterManifest::File negative{"p", -1, digest("")};
    // matches refuses a negative or huge size even when the digest is right.
    EXPECT_FALSE(LetterManifest::matches("", negative));
    const LetterManifest::File huge{"p", std::int64_t{1} << 62, digest("")};
    EXPECT_FALSE(LetterManifest::matches("", huge));
    // An empty file matches a size of 0 with the full digest, given in upper case. A digest one
    // character short does not match.
    EXPECT_TRUE(LetterManifest::matches("", {"p", 0, digest("")}));
    EXPECT_FALSE(LetterManifest::matches("", {"p", 0, digest("").substr(1)}));
    LetterManifest slash{"1", "https://h/a/", {{"en", {"x.bin", 1, ""}}}};
    LetterManifest bare{"1", "https://h/a", {{"en", {"x.bin", 1, ""}}}};
    // A trailing slash on base makes no difference to the URL, and an unlisted language has no
    // URL.
    EXPECT_EQ(slash.url("en"), bare.url("en"));
    EXPECT_EQ(slash.url("de"), std::nullopt);
}

TEST_F(LetterPackSyncTest, HttpSourceRefusesPlainRemoteHostsAndRedirects) {
    HttpLetterPackSource source;
    EXPECT_THROW(source.fetch("http://example.com/pack", {}), platform::Http::Error);
    EXPECT_THROW(source.fetch("file:///etc/passwd", {}), platform::Http::Error);
    EXPECT_THROW(source.fetch(base + "/moved", {}), platform::Http::Error);
    EXPECT_THROW(source.fetch(base + "/packs/none", {}), platform::Http::Error);
    EXPECT_EQ(source.fetch(base + "/packs/en", {}), packs["en"]);
    // With a 10-byte limit, the larger pack is refused with length_error.
    HttpLetterPackSource small(nullptr, 10);
    EXPECT_THROW(small.fetch(base + "/packs/en", {}), std::length_error);
}

TEST_F(LetterPackSyncTest, CallsDuringAPassAskForOneMorePass) {
    // The first pass waits on its fetches while the other two calls arrive.
    auto first = sync->sync(*settings);
    // Both calls arrive while the first pass is still fetching.
    auto second = sync->sync(*settings);
    auto third = sync->sync(*settings);
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return first.isFinished(); }));
    // They have finished by the time the first does: the pass they asked for runs before the first
    // task reports finished.
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(third.isFinished());
    // The second pass found both packs installed and its check fresh.
    EXPECT_EQ(events(), (std::vector<std::string>{"letters.manifest", "letters.file", "letters.file"}));
}

}  // namespace
}  // namespace velmoran
