/*
 * Builds the panel of a finished result from a shared run controller. `FoundLine` makes a one-line
 * header for a found item, and `ResultPanel::body` stacks the copied text, that header, the result
 * text and short notes under the run's trace, above a row of pill buttons. Each button's closure
 * holds the shared run and calls it on tap, so the panel keeps no state of its own and is rebuilt
 * from the controller each time it is drawn. Whether open or insert is the primary button depends
 * on the run's openable request and `opensFirst`.
 */
#include "VelmoranKit/Keyboard/ResultPanel.hpp"

#include <utility>
#include <vector>

#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Find/ConvertFinder.hpp"
#include "VelmoranKit/Find/MapAddress.hpp"
#include "VelmoranKit/Find/OpenRequest.hpp"
#include "VelmoranKit/Keyboard/Coach.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

// Matches a CR LF pair first, so it becomes one space rather than two, and otherwise any single
// line, vertical tab, form feed or Unicode line or paragraph separator.
const Find::Pattern lineBreaks{"\\r\\n|[\\n\\r\\u000B\\u000C\\u0085\\u2028\\u2029]"};

// Items from this app get a search title and a quoted query in place of their own title and
// detail, and the panel leaves the result text out for them.
bool isWebSearch(const FoundItem& item) { return item.app == "google"; }

// The look the lines about the result share.
ui::Node aside(const KeyboardColors& colors, std::string text, std::string id) {
    // Capped at two lines; padded on the sides and bottom only, so consecutive asides stack close
    // under the text.
    return ui::Text(std::move(text), ui::Font{15})
        .lineLimit(2)
        .foregroundColor(colors.label.opacity(0.55))
        .fixedSize(false, true)
        .padding(ui::Insets{0, 16, 10, 16})
        .identifier(std::move(id));
}

}  // namespace

// A header is shown only when an `OpenRequest` can be built from the item.
bool FoundLine::shows(const FoundItem& item) { return OpenRequest::of(item).has_value(); }

std::string FoundLine::title(const FoundItem& item) {
    return isWebSearch(item) ? Words::shown("Search Google") : item.title;
}

// For a web search the detail is the quoted title. Otherwise subtitle and detail are joined with "
// · ", and each is skipped when empty or already found in the result text: subtitle "Main St" with
// a text containing "Main St" and detail "Open now" gives just "Open now".
std::string FoundLine::detail(const FoundItem& item, const std::string& text) {
    if (isWebSearch(item)) return "“" + item.title + "”";
    std::string out;
    for (const std::string* part : {&item.subtitle, &item.detail}) {
        if (part->empty() || text.find(*part) != std::string::npos) continue;
        if (!out.empty()) out += " · ";
        out += *part;
    }
    return out;
}

ui::Node FoundLine::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // The title has layout priority 1, so in a tight row the detail is the part that gets
    // truncated.
    std::vector<ui::Node> parts{
        ui::view(AppTile{item.app, 22}),
        ui::Text(title(item), ui::Font{15, ui::FontWeight::semibold, ui::FontDesign::standard})
            .lineLimit(1)
            .foregroundColor(colors.label)
            .layoutPriority(1)};
    if (const std::string more = detail(item, text); !more.empty()) {
        parts.push_back(ui::Text(more, ui::Font{15}).lineLimit(1).foregroundColor(colors.note));
    }
    // The trailing spacer keeps the row's content against its leading edge.
    parts.push_back(ui::Spacer(0));
    // Combined into one accessibility element so the tile, title and detail are read as a single
    // line.
    return ui::HStack(std::move(parts), 8)
        .padding(ui::Insets{12, 16, 0, 16})
        .element(ui::ElementMode::combine)
        .identifier("run-found");
}

ui::Node ResultPanel::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // A local copy of the shared pointer so the closures below capture it by value and keep the
    // controller alive for as long as the buttons exist.
    const std::shared_ptr<RunController> run = this->run;
    const std::optional<FoundItem>& found = run->found();

    std::vector<ui::Node> lines;
    // Line breaks become spaces so the copied text fits its single line, while the accessibility
    // label keeps the text unchanged.
    if (const auto& copied = run->copiedUsed()) {
        lines.push_back(ui::Text("“" + Find::replace(lineBreaks, copied->text, " ") + "”", ui::Font{15})
                            .lineLimit(1)
                            .foregroundColor(colors.label.opacity(0.55))
                            .padding(ui::Insets{12, 16, 0, 16})
                            .label(Words::filled("Copied message: %@", {copied->text}))
                            .identifier("run-copied"));
    }
    if (found && FoundLine::shows(*found)) lines.push_back(ui::view(FoundLine{*found, run->text()}));
    // The quoted query in the header stands in for the result text during a web search.
    if (!found || !isWebSearch(*found)) lines.push_back(ui::view(RefinedText{run}));
    if (found && found->place && MapAddress::isPartial(found->place->address, found->place->country)) {
        lines.push_back(aside(colors, Words::shown("Apple Maps has only part of the address."), "run-partial"));
    }
    if (auto note = ConvertFinder::note(found)) lines.push_back(aside(colors, std::move(*note), "run-rates"));
    if (auto left = run->leftOut()) lines.push_back(aside(colors, std::move(*left), "run-left-out"));
    if (const auto& from = run->readFrom()) {
        lines.push_back(aside(colors,
                              Words::filled("Only the part from “%@” was read. The rest stays as it is.", {*from}),
                              "run-read-from"));
    }
    ui::Node sheet = ui::view(TraceAbove{run->trace(), run->shown(), ui::VStack(std::move(lines), 0, ui::HAlign::leading)});

    const std::optional<OpenRequest> request = run->openable();
    const bool opensFirst = run->opensFirst();
    // The insert button is wrapped so it is disabled while a refinement writes, and publishes its
    // anchor under `InsertPlace::key` for whatever places itself against it.
    const auto insert = [&](PillStyle::Kind kind) {
        ui::Node button = ui::view(ui::Button{ui::Text(run->insertLabel()), PillStyle{kind}, [run] { run->insert(); },
                                              "run-insert", nullptr});
        return ui::view(WhileRefining{run, std::move(button)}).anchorPreference(std::string(InsertPlace::key));
    };
    // Dereferences `request`, so it is called only where the request has a value; the tap closure
    // keeps its own copy of the request.
    const auto open = [&](PillStyle::Kind kind) {
        return ui::view(ui::Button{ui::view(OpenLabel{request->label()}), PillStyle{kind},
                                   [run, request = *request] { run->open(request); }, "run-open", nullptr});
    };
    // Open leads only when there is a request and the run opens first; in every other case insert
    // is primary.
    ui::Node primary = request && opensFirst ? open(PillStyle::Kind::primary) : insert(PillStyle::Kind::primary);
    std::vector<ui::Node> more;
    if (opensFirst) {
        more.push_back(insert(PillStyle::Kind::plain));
    } else if (request) {
        more.push_back(open(PillStyle::Kind::plain));
    }
    if (found) {
        // A form whose text is the current result is skipped, so only other forms are offered; its
        // id makes each pill's identifier distinct.
        for (const FoundItem::Form& form : found->forms) {
            if (form.text == run->text()) continue;
            more.push_back(pill(form.label(), PillStyle::Kind::plain, "run-form-" + std::string(form.id()),
                                [run, form] { run->use(form); }));
        }
    }
    if (run->canMake()) {
        more.push_back(pill(Words::shown("Add to calendar"), PillStyle::Kind::plain, "run-make", [run] { run->makeOfIt(); }));
    }
    // Refinement pills come last; the environment's `coached` flag hides them while a coach mark
    // is up.
    for (ui::Node refine : RefinePills{run, env[coached]}.pills()) more.push_back(std::move(refine));
    return ui::view(Panel{std::move(sheet), ui::view(PillRow{std::move(primary), std::move(more)})});
}

}  // namespace velmoran
