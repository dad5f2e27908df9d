/*
 * Keeps one registry of named fixture roots for the whole program, and registers a sample that
 * draws in the environment's colour scheme. The map is built on first use, so static registration
 * objects in any file find it ready. Adding a name again replaces its root, and finding an unknown
 * name gives null.
 */
#include "Platform/UI/Fixtures.hpp"

namespace velmoran::platform::ui::Fixtures {

namespace {
std::map<std::string, FixtureRoot>& table() {
    // A function-local static is made on its first call, so registrations running while statics
    // initialize never see an unbuilt map.
    static std::map<std::string, FixtureRoot> fixtures;
    return fixtures;
}
}  // namespace

void add(std::string name, FixtureRoot root) { table()[std::move(name)] = std::move(root); }

const std::map<std::string, FixtureRoot>& all() { return table(); }

const FixtureRoot* find(std::string_view name) {
    auto found = table().find(std::string(name));
    // std::map keeps entries in place across later insertions, so the pointer stays valid while
    // the entry exists.
    return found == table().end() ? nullptr : &found->second;
}

}  // namespace velmoran::platform::ui::Fixtures

// A sample of what the stand-in draws: stacks, texts, a capsule, a gradient,
// a symbol and a button. It lives here so that every program that draws
// fixtures has it.
namespace velmoran::platform::ui {

namespace {

Node sample(const Env& env) {
    // In the dark scheme the ink is white, otherwise a fixed hex colour.
    const bool dark = env[colorScheme] == ColorScheme::dark;
    const Color ink = dark ? Color::white() : Color::hex("#1E1E1F");
    Gradient wash;
    wash.stops = {{Color::hex("#FF6A3D"), 0}, {Color::hex("#7A3DFF"), 1}};
    wash.start = {0, 0};
    wash.end = {1, 1};
    return VStack(
               {Text("Stand-in sample", Font{20, FontWeight::semibold, FontDesign::standard}).foregroundColor(ink),
                HStack({Symbol("sparkles", 20).foregroundColor(ink),
                        Text("Compact text", Font{15, FontWeight::regular, FontDesign::compact}).foregroundColor(ink),
                        Spacer()}),
                RoundedRectangle(12).fill(Paint(wash)).framed(FrameSpec{std::nullopt, 60, std::nullopt, std::nullopt,
                                                                        infinity, std::nullopt, std::nullopt,
                                                                        std::nullopt, {}}),
                Text("Tap me", Font{17, FontWeight::medium, FontDesign::standard})
                    .foregroundColor(Color::white())
                    .padding(Insets{10, 24, 10, 24})
                    .background(Capsule().fill(Paint(Color::hex("#0A84FF"))))
                    .identifier("sample-button")
                    .label("Tap me")
                    .button()
                    .onTap([] {})},
               12)
        .padding(16);
}

const FixtureRegistration registration{"stand-in-sample", sample};

}  // namespace

}  // namespace velmoran::platform::ui
