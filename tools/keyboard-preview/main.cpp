// keyboard-preview: draws a registered view fixture to PNG, or prints its
// laid-out tree as JSON, for a person to look at; or plays a script of a
// user's steps on the whole phone keyboard and tells what came of it.
//   keyboard-preview --list
//   keyboard-preview NAME --out FILE.png [--width W] [--height H] [--scale S] [--dark]
//   keyboard-preview NAME --tree [--width W] [--height H] [--dark]
//   keyboard-preview --script FILE [--out FILE.png] [--width W]
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "Platform/UI/Fixtures.hpp"
#include "Platform/UI/Host.hpp"
#include "Platform/UI/Picture.hpp"
#include "VelmoranKit/Design/LightRenderer.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"

namespace ui = velmoran::platform::ui;

namespace {

int usage(const std::string& problem) {
    std::cerr << "keyboard-preview: " << problem << "\n"
              << "usage: keyboard-preview --list\n"
              << "       keyboard-preview NAME (--out FILE.png | --tree) [--width W] [--height H] [--scale S] [--dark]\n"
              << "       keyboard-preview --script FILE [--out FILE.png] [--width W]\n";
    return 2;
}

std::optional<double> positive(std::string_view text) {
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v <= 0 || v > 100000) return std::nullopt;
    return v;
}

int draw(const ui::FixtureRoot& root, const std::optional<std::string>& out, bool tree, bool dark, double width,
         double height, double scale);

nlohmann::json describe(const ui::Node& node, int depth) {
    nlohmann::json out = nlohmann::json::object();
    out["tag"] = node.tag;
    if (!node.a11y->identifier.empty()) out["id"] = node.a11y->identifier;
    if (node.a11y->label && !node.a11y->label->empty()) out["label"] = *node.a11y->label;
    if (node.a11y->value && !node.a11y->value->empty()) out["value"] = *node.a11y->value;
    if (node.text && !node.text->text.empty()) out["text"] = node.text->text;
    out["frame"] = {node.frame.minX(), node.frame.minY(), node.frame.width(), node.frame.height()};
    if (node.a11y->hidden) out["hidden"] = true;
    if (!node.children.empty() && depth < ui::maxDepth) {
        nlohmann::json children = nlohmann::json::array();
        for (const auto& child : node.children) children.push_back(describe(child, depth + 1));
        out["children"] = std::move(children);
    }
    return out;
}

// The kit draws no light of its own; this one lays a soft band of the
// palette's colours along the keys, at the light's level, so a person can
// see it. It draws the light as it stands (a still picture steps nothing).
velmoran::LightRenderer previewLight() {
    using velmoran::KeyboardLight;
    using velmoran::LightPalette;
    const auto bandOf = [](const KeyboardLight& light, LightPalette palette) {
        const auto band = velmoran::LightPalettes::band(palette);
        ui::Gradient gradient;
        gradient.start = {0, 0.5};
        gradient.end = {1, 0.5};
        const std::string_view order[] = {band.below, band.mid, band.above, band.core,
                                          band.above, band.mid, band.below};
        for (std::size_t i = 0; i < std::size(order); ++i) {
            gradient.stops.push_back({ui::Color::hex(order[i]).opacity(light.level()), i / 6.0});
        }
        return gradient;
    };
    return velmoran::LightRenderer{
        [bandOf](KeyboardLight& light, LightPalette palette) {
            const auto motion = light.motion(0);
            return ui::Capsule()
                .fill(ui::Paint(bandOf(light, palette)))
                .framed(ui::FrameSpec{std::nullopt, 18, std::nullopt, std::nullopt, 220, std::nullopt, std::nullopt,
                                      std::nullopt, {}})
                .offset(motion.offset * 126, 0)
                .framed(ui::FrameSpec{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100000, std::nullopt,
                                      std::nullopt, 100000, ui::Alignment::bottom()})
                .padding(ui::Insets{0, 0, 12, 0});
        },
        [bandOf](KeyboardLight& light, LightPalette palette, double length) {
            return ui::RoundedRectangle(length).fill(ui::Paint(bandOf(light, palette)));
        },
    };
}

int script(const std::string& file, const std::optional<std::string>& out, double width);

// The views' models are gone with their host, but a main-queue task of one
// that still waited (words read off the main thread) ends only on the queue's
// next turns, and its thread is joined only then. The queue is served while
// tasks keep ending, so that none is left unjoined; one that runs on (a
// fixture's own ticking) ends the serving after a fifth of a second.
void finishTasks() {
    using Steady = std::chrono::steady_clock;
    using velmoran::platform::TaskGroup;
    auto& queue = velmoran::platform::MainQueue::shared();
    const auto giveUp = Steady::now() + std::chrono::seconds(20);
    auto running = TaskGroup::runningEverywhere();
    auto lastEnded = Steady::now();
    while (running > 0 && Steady::now() < giveUp && Steady::now() - lastEnded < std::chrono::milliseconds(200)) {
        queue.runUntil([] { return false; }, std::chrono::milliseconds(10));
        if (const auto now = TaskGroup::runningEverywhere(); now < running) {
            running = now;
            lastEnded = Steady::now();
        }
    }
    queue.drain();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--script") {
        if (args.size() < 2) return usage("--script takes a file");
        const std::string file(args[1]);
        std::optional<std::string> out;
        double width = 402;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--out" && i + 1 < args.size()) {
                out = std::string(args[++i]);
            } else if (args[i] == "--width" && i + 1 < args.size()) {
                auto v = positive(args[++i]);
                if (!v) return usage("--width takes a positive number of points");
                width = *v;
            } else {
                return usage("unknown option " + std::string(args[i]));
            }
        }
        const int status = script(file, out, width);
        finishTasks();
        ui::finishPictures();
        return status;
    }
    if (args.size() == 1 && args[0] == "--list") {
        for (const auto& [name, root] : ui::Fixtures::all()) std::cout << name << "\n";
        return 0;
    }
    if (args.empty() || args[0].starts_with("--")) return usage("name a fixture, or ask for --list");
    const std::string name(args[0]);
    std::optional<std::string> out;
    bool tree = false, dark = false;
    double width = 402, height = 300, scale = 2;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto arg = args[i];
        auto number = [&](double& slot) {
            if (i + 1 >= args.size()) return false;
            auto v = positive(args[++i]);
            if (!v) return false;
            slot = *v;
            return true;
        };
        if (arg == "--out" && i + 1 < args.size()) {
            out = std::string(args[++i]);
        } else if (arg == "--tree") {
            tree = true;
        } else if (arg == "--dark") {
            dark = true;
        } else if (arg == "--width") {
            if (!number(width)) return usage("--width takes a positive number of points");
        } else if (arg == "--height") {
            if (!number(height)) return usage("--height takes a positive number of points");
        } else if (arg == "--scale") {
            if (!number(scale)) return usage("--scale takes a positive number");
        } else {
            return usage("unknown option " + std::string(arg));
        }
    }
    const ui::FixtureRoot* root = ui::Fixtures::find(name);
    if (!root) {
        std::cerr << "keyboard-preview: no fixture named \"" << name << "\" (see --list)\n";
        return 2;
    }
    if (!out && !tree) return usage("say --out FILE.png or --tree");

    const int status = draw(*root, out, tree, dark, width, height, scale);
    finishTasks();
    ui::finishPictures();
    return status;
}

namespace {

// What the views' tasks compute (words off the main thread, say) is shown:
// the queue is served until the tree has stayed put for a while, two
// seconds at most.
void settle(ui::Host& host) {
    auto& queue = velmoran::platform::MainQueue::shared();
    int quiet = 0;
    for (int round = 0; round < 200 && quiet < 5; ++round) {
        queue.runUntil([] { return false; }, std::chrono::milliseconds(10));
        quiet = host.update() == 0 ? quiet + 1 : 0;
    }
}

int draw(const ui::FixtureRoot& root, const std::optional<std::string>& out, bool tree, bool dark, double width,
         double height, double scale) {
    ui::Env env = ui::Env().with(ui::colorScheme, dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
    env = env.with(ui::displayScale, scale);
    env = env.with(velmoran::lightRenderer, previewLight());
    ui::Host host(root, {width, height}, env);
    host.setMeasurer(ui::fontMeasurer());
    settle(host);
    const ui::Node& laidOut = host.tree();
    if (tree) std::cout << describe(laidOut, 0).dump() << "\n";
    if (out) {
        ui::PictureOptions options;
        options.scale = scale;
        options.appearance = dark ? ui::Appearance::darkAqua : ui::Appearance::aqua;
        if (auto error = ui::writePNG(laidOut, {width, height}, options, *out)) {
            std::cerr << "keyboard-preview: " << *error << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

namespace {

int script(const std::string& file, const std::optional<std::string>& out, double width) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "keyboard-preview: cannot read " << file << "\n";
        return 2;
    }
    velmoran::KeyboardHost::Options options;
    options.width = width;
    options.world = true;
    // As a new user's keyboard has it; a script's mic and speech lines let it
    // listen inside the keyboard.
    options.voice = true;
    options.env = ui::Env().with(velmoran::lightRenderer, previewLight());
    velmoran::KeyboardHost host(options);

    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (raw.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            host.play(raw);
        } catch (const std::exception& problem) {
            std::cerr << "keyboard-preview: " << file << ":" << number << ": " << problem.what() << "\n";
            return 2;
        }
    }
    host.settle();

    auto& field = host.field()->field();
    nlohmann::json said = nlohmann::json::object();
    said["field"] = field.text();
    said["before"] = field.before().value_or("");
    said["after"] = field.after().value_or("");
    said["phase"] = std::string(velmoran::RunController::name(host.run()->phase()));
    said["events"] = nlohmann::json::array();
    for (auto event : host.events()) said["events"].push_back(std::string(velmoran::KeyboardHost::name(event)));
    said["opened"] = host.opened();
    said["announcements"] = host.announcements();
    host.report(said);
    std::cout << said.dump() << "\n";

    if (out) {
        host.screen().setMeasurer(ui::fontMeasurer());
        host.screen().update();
        ui::PictureOptions picture;
        picture.scale = 2;
        if (auto error = ui::writePNG(host.screen().tree(), host.size(), picture, *out)) {
            std::cerr << "keyboard-preview: " << *error << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace
