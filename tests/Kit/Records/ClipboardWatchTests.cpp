#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Records/ClipboardWatch.hpp"
#include "tests/support/ScriptedPasteboard.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using platform::Date;
using testing::ScriptedPasteboard;
const Date now = Date::now();

struct Noted {
    std::string name;
    std::map<std::string, double> measures;
    std::map<std::string, std::string> tags;
};

struct WatchFixture {
    testing::TempHome home;
    ClipboardStore store = *ClipboardStore::shared();
    std::shared_ptr<platform::Defaults> marks = platform::Defaults::atFile(home.path() / "marks.json");
    std::int64_t seen = 0;
    std::vector<std::int64_t> seenCalls;
    int heldBack = 0;
    std::vector<Noted> notes;
    CopyMemory memory;
    ScriptedPasteboard board;

    ClipboardWatch watch(ClipRetention retention = ClipRetention::week, bool allowed = false) {
        return ClipboardWatch{store, retention, marks, seen, &memory, allowed, [this] { ++heldBack; },
                              [this](const std::string& name, const std::map<std::string, double>& measures,
                                     const std::map<std::string, std::string>& tags) {
                                  notes.push_back({name, measures, tags});
                              },
                              [this](std::int64_t value) {
                                  seen = value;
                                  seenCalls.push_back(value);
                              }};
    }
    bool asked(const std::string& requirement) const {
        return std::find(board.asked.begin(), board.asked.end(), requirement) != board.asked.end();
    }
    int count(const std::string& name) const {
        return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const Noted& n) { return n.name == name; }));
    }
};

PreparedPicture onePixel() { return *ClipPictures::prepare(*ClipPictures::encode(PictureImage{1, 1, false, {9, 9, 9, 255}}, "public.png", 1, 1), "public.png"); }

TEST(ClipboardWatches, privateCopiesAreNeverRead) {
    WatchFixture f;
    f.board.copy(std::string("hunter2"), {}, {"org.nspasteboard.ConcealedType"});
    f.marks->set("lastKeptCopy", "X");
    auto look = f.watch(ClipRetention::week, true).read(f.board, now, false, ClipReason::paste);
    EXPECT_TRUE(look.items.empty());
    EXPECT_FALSE(f.asked("string"));
    EXPECT_FALSE(f.asked("data"));
    EXPECT_EQ(f.seen, f.board.count);
    EXPECT_FALSE(f.marks->object("lastKeptCopy"));
    EXPECT_FALSE(f.watch().offerable(f.board, 60, now));
    ASSERT_EQ(f.count("clip.change"), 1);
    EXPECT_EQ(f.notes[0].measures.at("mark"), 1);
}

TEST(ClipboardWatches, readsStoresAndRemembersText) {
    WatchFixture f;
    f.board.copy(std::string("meet at noon"));
    auto look = f.watch().read(f.board, now, false, ClipReason::paste);
    ASSERT_EQ(look.items.size(), 1u);
    EXPECT_EQ(look.items[0].text, "meet at noon");
    EXPECT_EQ(f.marks->string("lastKeptCopy"), look.items[0].id);
    EXPECT_EQ(f.count("clip.read"), 1);
    EXPECT_EQ(f.notes.back().tags.at("by"), "paste");
    f.board.asked.clear();
    f.watch().read(f.board, now, false, ClipReason::paste);
    EXPECT_FALSE(f.asked("string")) << "a copy already seen stops at the change count";
    EXPECT_EQ(f.count("clip.change"), 1) << "reported once per change count";
    EXPECT_EQ(f.watch().copied(f.board), "meet at noon") << "remembered, not read again";

    f.board.copy(std::string("not for a tick"));
    f.watch().read(f.board, now, false, ClipReason::tick);
    EXPECT_FALSE(f.asked("string")) << "a look of its own may not read";

    f.board.copy(std::string("moving"));
    f.board.moveDuringReads = true;
    const auto before = f.board.count;
    f.watch().read(f.board, now, false, ClipReason::clipboard);
    EXPECT_EQ(f.seen, before + 1) << "the new change count is seen too";
    EXPECT_EQ(f.memory.text(before + 1), "moving");
}

TEST(ClipboardWatches, aRefusedReadIsWithheldUntilThePasteboardChanges) {
    WatchFixture f;
    f.seen = 41;
    f.board.count = 41;
    f.board.copy(std::string("secret"));
    f.board.refuseReads = true;
    auto look = f.watch().read(f.board, now, false, ClipReason::paste);
    EXPECT_TRUE(look.items.empty());
    EXPECT_EQ(f.marks->integer("textWithheld"), 42);
    EXPECT_EQ(f.heldBack, 1);
    EXPECT_EQ(f.seen, 41) << "set back to the value the watch was made with";
    ASSERT_EQ(f.count("clip.read"), 1);
    EXPECT_EQ(f.notes.back().measures.at("withheld"), 1);
    EXPECT_EQ(ClipboardWatch::withheld(*f.marks), ClipboardWatch::Withheld::copy);
    f.board.refuseReads = false;
    f.board.copy(std::string("next"));
    f.watch().read(f.board, now, false, ClipReason::field);
    EXPECT_FALSE(f.marks->object("textWithheld"));
    f.marks->set("textWithheld", 1);
    f.marks->set("pictureWithheld", 2);
    EXPECT_EQ(ClipboardWatch::withheld(*f.marks), ClipboardWatch::Withheld::picture);
}

TEST(ClipboardWatches, retentionOffReadsOnlyForAnOffer) {
    WatchFixture f;
    f.board.copy(std::string("offer me"));
    auto quiet = f.watch(ClipRetention::off, true).read(f.board, now, false, ClipReason::paste);
    EXPECT_FALSE(f.asked("string"));
    auto offered = f.watch(ClipRetention::off, true).read(f.board, now, true, ClipReason::paste);
    EXPECT_TRUE(offered.items.empty());
    EXPECT_TRUE(f.asked("string"));
    EXPECT_FALSE(std::filesystem::exists(f.store.url()));
    EXPECT_EQ(f.watch(ClipRetention::off).copied(f.board), "offer me");
}

TEST(ClipboardWatches, pictureCopiesAreHandedBackAndKeptOnlyWhenAsked) {
    WatchFixture f;
    const auto png = *ClipPictures::encode(PictureImage{2, 2, false, std::vector<std::uint8_t>(16, 200)}, "public.png", 1, 1);
    f.board.copy(std::string("https://example.com/cat"), {{"public.png", png}});
    auto look = f.watch().read(f.board, now, false, ClipReason::clipboard);
    ASSERT_TRUE(look.picture);
    EXPECT_EQ(look.picture->link, "https://example.com/cat");
    EXPECT_FALSE(f.asked("data")) << "not read until kept";
    EXPECT_EQ(look.shown().at(0).picture, ClipPicture::coming);
    EXPECT_EQ(f.marks->string("lastKeptCopy"), look.picture->id);

    f.board.refuseReads = true;
    auto items = ClipboardWatch::keep(*look.picture, f.board, f.store, ClipRetention::week, *f.marks, [&] { ++f.heldBack; });
    EXPECT_EQ(f.marks->integer("pictureWithheld"), f.board.count);
    EXPECT_EQ(f.heldBack, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "https://example.com/cat") << "the link is kept as text";
    EXPECT_EQ(f.marks->string("lastKeptCopy"), items[0].id);

    f.board.refuseReads = false;
    f.seen = f.board.count;
    auto again = f.watch().read(f.board, now, false, ClipReason::clipboard);
    ASSERT_TRUE(again.picture);
    EXPECT_TRUE(again.picture->again);
    EXPECT_EQ(again.shown().size(), again.items.size());
    auto kept = f.watch().look(f.board, now);
    ASSERT_EQ(kept.size(), 2u) << kept.size() << " " << (kept.empty() ? "" : kept[0].text);
    ASSERT_TRUE(kept[0].picture);
    EXPECT_FALSE(f.marks->object("pictureWithheld"));
    EXPECT_TRUE(std::filesystem::exists(*f.store.pictureURL(kept[0])));

    f.board.copy(std::string("a real sentence about the picture"), {{"public.png", png}});
    auto asText = f.watch().read(f.board, now, false, ClipReason::clipboard);
    EXPECT_FALSE(asText.picture);
    EXPECT_EQ(asText.items.at(0).text, "a real sentence about the picture");

    f.board.copy(std::nullopt, {{"public.png", png}});
    f.board.moveDuringReads = true;
    auto moved = f.watch().read(f.board, now, false, ClipReason::clipboard);
    ASSERT_TRUE(moved.picture);
    const auto before = f.store.load(Date::now(), ClipRetention::week).size();
    ClipboardWatch::keep(*moved.picture, f.board, f.store, ClipRetention::week, *f.marks, {});
    EXPECT_EQ(f.store.load(Date::now(), ClipRetention::week).size(), before) << "bytes read while the count moved are dropped";
}

TEST(ClipboardWatches, forgetPastedPutBackAndOffers) {
    WatchFixture f;
    f.board.copy(std::string("copied then cleared"));
    f.seen = f.board.count - 1;
    f.watch().read(f.board, now, false, ClipReason::paste);
    ASSERT_EQ(f.store.load(now, ClipRetention::week).size(), 1u);
    f.board.clear();
    auto items = f.watch().read(f.board, now, false, ClipReason::appeared);
    EXPECT_TRUE(items.items.empty()) << "the app emptied the pasteboard right after";
    EXPECT_EQ(f.seen, f.board.count);

    f.board.copy(std::string("kept"));
    f.watch().read(f.board, now, false, ClipReason::paste);
    f.board.clear();
    f.board.clear();
    EXPECT_EQ(f.watch().forget(f.board).size(), 1u) << "not the very next change " << f.seen << " " << f.board.count;
    EXPECT_EQ(f.seen, f.board.count);

    EXPECT_TRUE(f.watch().pasted("file:///etc/passwd", f.board, f.board.count, now).empty());
    auto pasted = f.watch().pasted("pasted text", f.board, f.board.count, now);
    EXPECT_EQ(pasted.at(0).text, "pasted text");
    EXPECT_EQ(f.notes.back().tags.at("by"), "pasteButton");
    EXPECT_EQ(f.watch().copied(f.board), "pasted text");

    const auto picture = f.store.add(onePixel(), "0A1B2C3D-0000-4000-8000-00000000000A", now, ClipRetention::week).at(0);
    EXPECT_FALSE(f.watch().putBack(pasted.at(0), f.board, now));
    EXPECT_FALSE(f.watch().putBack(ClipItem{"x", "", now, false, ClipPicture::coming}, f.board, now));
    f.board.asked.clear();
    EXPECT_TRUE(f.watch().putBack(picture, f.board, now.adding(5)));
    EXPECT_TRUE(f.asked("put"));
    EXPECT_EQ(f.seen, f.board.count);
    EXPECT_EQ(f.store.load(now.adding(5), ClipRetention::week).at(0).id, picture.id);

    // Offers: looks at 0 s and 40 s, a copy made at 30 s.
    WatchFixture o;
    o.board.copy(std::string("first"));
    const Date t0 = now;
    o.watch().offerable(o.board, 60, t0);
    o.board.copy(std::string("second"));
    EXPECT_EQ(o.watch().offerable(o.board, 60, t0.adding(40)), t0);
    EXPECT_EQ(o.watch().offerable(o.board, 60, t0.adding(70)), t0.adding(40));
    EXPECT_EQ(o.watch().offerable(o.board, 60, t0.adding(99)), t0.adding(40));
    EXPECT_FALSE(o.watch().offerable(o.board, 60, t0.adding(100)));
    EXPECT_FALSE(o.asked("string"));
}

TEST(ClipboardWatches, packingAndFilePaths) {
    EXPECT_EQ(ClipboardWatch::packed({"a", "bb"}, 4), std::vector<std::string>{"a,bb"});
    EXPECT_EQ(ClipboardWatch::packed({"abc", "d"}, 4), (std::vector<std::string>{"abc", "d"}));
    const std::string seventy(70, 'x');
    EXPECT_EQ(ClipboardWatch::packed({"a", seventy, "b"}, 64), (std::vector<std::string>{"a", seventy, "b"}));
    const std::pair<const char*, bool> paths[] = {{"  FILE:///Users/me/a.txt \n", true}, {"file:///a\nb", false},
                                                  {"files are here", false}, {"file:", true}};
    for (const auto& [text, isPath] : paths) EXPECT_EQ(ClipboardWatch::isFilePath(text), isPath) << text;

    WatchFixture f;
    f.board.copy(std::string("x"), {}, {"public.png", std::string(40, 'a'), std::string(30, 'b')});
    f.watch(ClipRetention::week, true).noteChange(f.board, ClipReason::tick);
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_EQ(f.notes[0].name, "clip.change");
    EXPECT_EQ(f.notes[0].tags.at("by"), "tick");
    EXPECT_EQ(f.notes[0].tags.at("t0"), "public.utf8-plain-text,public.png");
    EXPECT_EQ(f.notes[0].measures.at("n"), 4);
    EXPECT_EQ(f.notes[0].measures.at("may"), 1);
}

}  // namespace
}  // namespace velmoran
