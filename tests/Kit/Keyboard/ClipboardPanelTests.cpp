#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/SerialQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/ClipboardPanel.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Records/ClipPictures.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

ClipItem text(const std::string& id, const std::string& words, bool pinned = false) {
    return ClipItem{id, words, platform::Date{0}, pinned};
}

ClipItem picture(const std::string& id, const std::string& digest) {
    return ClipItem{id, "", platform::Date{0}, false, ClipPicture{"public.png", 4, 4, digest, digest}};
}

std::shared_ptr<const ui::Bitmap> solid(std::uint8_t red) {
    auto out = std::make_shared<ui::Bitmap>();
    out->width = 2;
    out->height = 2;
    out->rgbx = std::vector<std::uint8_t>(16, red);
    return out;
}

std::string dump(const ui::Node& node, int depth = 0) {
    std::string out = std::string(depth * 2, ' ') + node.tag + " " + node.a11y->identifier + " " + node.path + "\n";
    for (const auto& child : node.children) out += dump(child, depth + 1);
    return out;
}

bool serveUntil(const std::function<bool()>& pred) { return platform::MainQueue::shared().runUntil(pred); }

// The bitmap the row draws, if any.
std::shared_ptr<const ui::Bitmap> drawn(ui::Host& host) {
    for (const ui::Node* node : host.findAll("Image")) {
        if (node->bitmap) return node->bitmap;
    }
    return nullptr;
}

std::vector<std::string> symbols(ui::Host& host) {
    std::vector<std::string> out;
    for (const ui::Node* node : host.findAll("Image")) {
        if (node->kind == ui::Kind::symbol) out.push_back(node->symbol);
    }
    return out;
}

bool has(const std::vector<std::string>& all, std::string_view one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

// Every read under way has ended and handed its answer to the main queue:
// no task is at work anywhere. A queue's thread waiting for work has nothing
// in hand (the process's diagnostics journal keeps one once anything noted),
// and is no read.
void settleReads() {
    ASSERT_TRUE(testing::eventually(
        [] { return platform::TaskGroup::runningEverywhere() == platform::SerialQueue::idleEverywhere(); }));
    platform::MainQueue::shared().drain();
}

std::vector<std::string> texts(ui::Host& host) {
    std::vector<std::string> out;
    for (const ui::Node* node : host.findAll("Text")) out.push_back(node->text->text);
    return out;
}

TEST(ClipRow, ShowsALinkShort) {
    struct Case {
        const char* url;
        const char* shown;
    };
    for (const Case& c : {
             Case{"https://www.example.org/", "example.org"},
             Case{"https://www.example.org", "example.org"},
             Case{"https://www.example.org/menus/lunch?day=2#top", "example.org/menus/lunch"},
             Case{"http://news.www.example.org:8080/a%20b/", "news.www.example.org/a%20b/"},
             Case{"https://wwwexample.org/x", "wwwexample.org/x"},
             Case{"https://xn--caf-dma.example/caf%C3%A9", "xn--caf-dma.example/caf%C3%A9"},
             Case{"file:///tmp/notes.txt", "/tmp/notes.txt"},
             Case{"not a url at all", ""},
         }) {
        EXPECT_EQ(ClipRow::shown(c.url), c.shown) << c.url;
    }
}

TEST(ClipboardPanel, ListsPinnedFirstAndPicksByRow) {
    const std::vector<ClipItem> items{
        text("aaaaaa11-0000-4000-8000-000000000001", "A"), text("bbbbbb22-0000-4000-8000-000000000002", "B", true),
        text("cccccc33-0000-4000-8000-000000000003", "C"), text("dddddd44-0000-4000-8000-000000000004", "D", true)};
    std::vector<std::string> picked;
    auto host = ui::Host::of(
        ClipboardPanel{items, {}, std::nullopt, [] {}, [&](const ClipItem& item) { picked.push_back(item.text); }},
        {402, 400});
    ASSERT_TRUE(host->find("clipboard-list"));
    EXPECT_FALSE(host->find("clipboard-empty"));
    EXPECT_FALSE(host->find("clipboard-withheld"));
    std::vector<double> tops;
    for (const char* id : {"clip-BBBBBB", "clip-DDDDDD", "clip-AAAAAA", "clip-CCCCCC"}) {
        const ui::Node* row = host->find(id);
        ASSERT_TRUE(row) << id;
        tops.push_back(row->frame.minY());
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(ClipRow::identifier(items[0]).size(), 11u);
    EXPECT_TRUE(host->tap("clip-DDDDDD"));
    EXPECT_TRUE(host->tap("clip-AAAAAA"));
    EXPECT_EQ(picked, (std::vector<std::string>{"D", "A"}));
    // A pinned row carries the pin, read as part of the row.
    const ui::Node* pin = host->find("pin-mark");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->symbol, "pin.fill");
    EXPECT_EQ(pin->a11y->label, "Pinned");
}

// Every "clip-" identifier is a row's, eleven characters long; the pin, the
// link line and the picture cell inside rows go by other names.
TEST(ClipboardPanel, OnlyRowsAreNamedClip) {
    const std::vector<ClipItem> items{text("aaaaaa11-0000-4000-8000-000000000001", "see https://www.example.org/menus soon", true),
                                      picture("bbbbbb22-0000-4000-8000-000000000002", "k1")};
    auto host = ui::Host::of(ClipboardPanel{items, {}, std::nullopt, [] {}, [](const ClipItem&) {}}, {402, 400});
    std::vector<std::string> named;
    std::function<void(const ui::Node&)> walk = [&](const ui::Node& node) {
        if (node.a11y->identifier.starts_with("clip-")) named.push_back(node.a11y->identifier);
        for (const auto& child : node.children) walk(child);
    };
    walk(host->tree());
    EXPECT_EQ(named, (std::vector<std::string>{"clip-AAAAAA", "clip-BBBBBB"}));
    EXPECT_TRUE(host->find("pin-mark"));
    EXPECT_TRUE(host->find("link-caption"));
    EXPECT_TRUE(host->find("picture-cell"));
}

TEST(ClipboardPanel, EmptyAndWithheld) {
    struct Case {
        std::vector<ClipItem> items;
        std::optional<ClipboardWatch::Withheld> withheld;
        bool empty, list, line;
        const char* says;
    };
    const ClipItem one = text("11111111-0000-4000-8000-000000000001", "one");
    for (const Case& c : {
             Case{{}, std::nullopt, true, false, false, "What you copy shows up here.\nIt stays on this iPhone."},
             Case{{}, ClipboardWatch::Withheld::copy, false, false, true, "A copy was held back."},
             Case{{one}, ClipboardWatch::Withheld::picture, false, true, true, "A picture was held back."},
         }) {
        int allowed = 0;
        auto host = ui::Host::of(ClipboardPanel{c.items, {}, c.withheld, [&] { ++allowed; }, nullptr}, {402, 300});
        EXPECT_EQ(host->find("clipboard-empty") != nullptr, c.empty);
        EXPECT_EQ(host->find("clipboard-list") != nullptr, c.list);
        EXPECT_EQ(host->find("clipboard-withheld") != nullptr, c.line);
        const auto shown = texts(*host);
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.says), shown.end()) << c.says;
        if (c.line) {
            // The line sits at the top of the panel.
            EXPECT_LT(host->find("clipboard-withheld")->frame.minY(), 60);
            EXPECT_TRUE(host->tap("clipboard-allow-paste"));
            EXPECT_EQ(allowed, 1);
        }
    }
}

TEST(ClipRow, TextLinesAndLinks) {
    struct Case {
        const char* words;
        ui::Truncation cut;
        const char* tile;  // the tile's symbol kind
        std::optional<std::string> second;
    };
    for (const Case& c : {
             Case{"first line\nsecond line", ui::Truncation::tail, "text", std::nullopt},
             Case{"https://www.example.org/menus", ui::Truncation::middle, "link", std::nullopt},
             Case{"see https://www.example.org/menus soon", ui::Truncation::tail, "text", "example.org/menus"},
         }) {
        auto host = ui::Host::of(ClipRow{text("22222222-0000-4000-8000-000000000002", c.words)}, {380, 56});
        const ui::Node* first = nullptr;
        for (const ui::Node* node : host->findAll("Text")) {
            if (node->text->font.size == 17) first = node;
        }
        ASSERT_TRUE(first) << c.words;
        std::string oneLine = c.words;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        EXPECT_EQ(first->text->text, oneLine);
        EXPECT_EQ(first->text->truncation, c.cut) << c.words;
        EXPECT_EQ(first->text->lineLimit, 1);
        const ui::Node* tile = host->findTag("PanelTile");
        ASSERT_TRUE(tile);
        const PanelTileKind kind = std::string_view(c.tile) == "link" ? PanelTileKind::link : PanelTileKind::text;
        EXPECT_TRUE(has(symbols(*host), symbol(kind))) << c.words;
        const ui::Node* link = host->find("link-caption");
        EXPECT_EQ(link != nullptr, c.second.has_value()) << c.words;
        if (c.second) {
            const auto shown = texts(*host);
            EXPECT_NE(std::find(shown.begin(), shown.end(), *c.second), shown.end());
        }
    }
}

TEST(ClipRow, PictureThumbnails) {
    // A picture still being kept: the placeholder tile, no tap, no read.
    std::atomic<int> asked{0};
    ClipThumbnail counting = [&](const ClipItem&, std::stop_token) {
        ++asked;
        return solid(200);
    };
    ClipItem coming{"33333333-0000-4000-8000-000000000003", "", platform::Date{0}, false, ClipPicture::coming};
    int picked = 0;
    auto waiting = ui::Host::of(ClipboardPanel{{coming}, counting, std::nullopt, nullptr, [&](const ClipItem&) { ++picked; }});
    waiting->tree();
    platform::MainQueue::shared().drain();
    waiting->tree();
    EXPECT_FALSE(waiting->tap("clip-333333"));
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(asked.load(), 0);
    EXPECT_TRUE(waiting->findTag("PanelTile")) << dump(waiting->tree());

    // A kept picture: the thumbnail with a border one device pixel wide.
    auto shown = ui::Host::of(ClipRow{picture("44444444-0000-4000-8000-000000000004", "k1"), counting}, {380, 56},
                              ui::Env().with(ui::displayScale, 3.0));
    ASSERT_TRUE(serveUntil([&] { return drawn(*shown) != nullptr; })) << dump(shown->tree());
    EXPECT_EQ(*drawn(*shown), *solid(200));
    const ui::Node* cell = shown->find("picture-cell");
    ASSERT_TRUE(cell);
    bool border = false;
    for (const ui::Node* shape : shown->findAll("RoundedRectangle")) {
        border |= shape->strokePaint && std::abs(shape->strokePaint->width - 1.0 / 3) < 1e-9;
    }
    EXPECT_TRUE(border);
    EXPECT_EQ(asked.load(), 1);

    // No thumbnail to be had: the placeholder stays, without a border.
    std::atomic<bool> done{false};
    ClipThumbnail nothing = [&](const ClipItem&, std::stop_token) {
        done = true;
        return std::shared_ptr<const ui::Bitmap>();
    };
    auto none = ui::Host::of(ClipRow{picture("55555555-0000-4000-8000-000000000005", "k2"), nothing}, {380, 56});
    none->tree();
    ASSERT_TRUE(serveUntil([&] { return done.load(); }));
    platform::MainQueue::shared().drain();
    EXPECT_FALSE(drawn(*none));
    EXPECT_TRUE(none->findTag("PanelTile"));
    for (const ui::Node* shape : none->findAll("RoundedRectangle")) EXPECT_FALSE(shape->strokePaint);
}

// Reads that finish only when the test lets them, one gate per kept digest.
struct Gates {
    std::mutex lock;
    std::condition_variable_any changed;
    std::map<std::string, bool> open;
    std::map<std::string, int> started;
    std::atomic<int> finished{0};

    ClipThumbnail reader(std::map<std::string, std::shared_ptr<const ui::Bitmap>> pictures) {
        return [this, pictures](const ClipItem& item, std::stop_token token) -> std::shared_ptr<const ui::Bitmap> {
            const std::string digest = item.picture->keptDigest;
            std::unique_lock held(lock);
            ++started[digest];
            changed.notify_all();
            // A read called off ends at once, still answering: what it gives must not show.
            changed.wait(held, token, [&] { return open[digest]; });
            ++finished;
            return pictures.at(digest);
        };
    }
    void release(const std::string& digest) {
        std::lock_guard held(lock);
        open[digest] = true;
        changed.notify_all();
    }
    bool hasStarted(const std::string& digest) {
        std::lock_guard held(lock);
        return started[digest] > 0;
    }
};

TEST(ClipRow, AReadForAnOlderPictureNeverShows) {
    // The picture is kept anew after its first read began; that read answers
    // before the row is shown with the new picture, and the new read finds
    // no thumbnail: the older thumbnail must not stand for the new picture.
    Gates gates;
    ClipThumbnail read = gates.reader({{"old", solid(10)}, {"new", nullptr}});
    ClipItem item = picture("66666666-0000-4000-8000-000000000006", "old");
    ui::Host host([&](const ui::Env& env) { return ClipboardPanel{{item}, read, std::nullopt, nullptr, nullptr}.body(env); },
                  {402, 300});
    host.tree();
    ASSERT_TRUE(serveUntil([&] { return gates.hasStarted("old"); }));
    item.picture->keptDigest = "new";
    gates.release("old");
    settleReads();
    host.setSize({402, 300});
    host.tree();
    EXPECT_FALSE(drawn(host));
    ASSERT_TRUE(serveUntil([&] { return gates.hasStarted("new"); }));
    gates.release("new");
    settleReads();
    EXPECT_FALSE(drawn(host));
    EXPECT_TRUE(host.findTag("PanelTile"));

    // A row that leaves while its read is under way: the read is called off
    // and stores nothing; the row coming back asks again and starts empty.
    ClipItem other = picture("77777777-0000-4000-8000-000000000007", "late");
    std::vector<ClipItem> items{other};
    Gates slow;
    const auto late = solid(99);
    ClipThumbnail reading = slow.reader({{"late", late}});
    ui::Host leaving([&](const ui::Env& env) { return ClipboardPanel{items, reading, std::nullopt, nullptr, nullptr}.body(env); },
                     {402, 300});
    leaving.tree();
    ASSERT_TRUE(serveUntil([&] { return slow.hasStarted("late"); }));
    items.clear();
    leaving.setSize({402, 300});
    leaving.tree();
    ASSERT_TRUE(serveUntil([&] { return slow.finished.load() == 1; }));
    settleReads();
    items = {other};
    leaving.setSize({402, 300});
    leaving.tree();
    EXPECT_FALSE(drawn(leaving));
    slow.release("late");
    ASSERT_TRUE(serveUntil([&] { return drawn(leaving) == late; }));
}

TEST(ClipboardPictures, ThumbnailsFromTheStore) {
    testing::TempHome home;
    const ClipItem item = picture("88888888-0000-4000-8000-000000000008", "d");
    EXPECT_FALSE(ClipboardPictures::thumbnails(std::nullopt)(item, {}));
    EXPECT_FALSE(ClipboardPictures::thumbnails(std::nullopt)(text("99999999-0000-4000-8000-000000000009", "x"), {}));

    PictureImage image{8, 6, false, std::vector<std::uint8_t>(8 * 6 * 4, 0)};
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
        image.rgba[at] = 200;
        image.rgba[at + 3] = 255;
    }
    const auto png = ClipPictures::encode(image, ClipPictures::png, 1, 1);
    ASSERT_TRUE(png);
    const auto prepared = ClipPictures::prepare(*png, ClipPictures::png);
    ASSERT_TRUE(prepared);
    ClipboardStore store = *ClipboardStore::shared();
    const auto items = store.add(*prepared, platform::uuidString(), platform::Date::now(), ClipRetention::month);
    ASSERT_EQ(items.size(), 1u);
    const auto bitmap = ClipboardPictures::thumbnails(store)(items[0], {});
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(bitmap->valid());
    EXPECT_EQ(bitmap->width, 8);
    EXPECT_EQ(bitmap->rgbx[0], 200);
    // A picture the store no longer has gives none.
    EXPECT_FALSE(ClipboardPictures::thumbnails(store)(item, {}));

    // A see-through pixel shows what lies behind it as white.
    PictureImage clear{1, 1, true, {0, 0, 0, 0}};
    const auto white = ClipboardPictures::bitmap(clear);
    ASSERT_TRUE(white);
    EXPECT_EQ(std::vector<std::uint8_t>(white->rgbx.begin(), white->rgbx.begin() + 3), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_FALSE(ClipboardPictures::bitmap(PictureImage{3, 3, false, {1, 2}}));

    const ClipboardPictures none = ClipboardPictures::none();
    EXPECT_FALSE(none.thumbnail(item, {}));
    EXPECT_FALSE(none.kept());
    EXPECT_FALSE(none.copy(item));
    EXPECT_FALSE(none.withheld());
}

}  // namespace
}  // namespace velmoran
