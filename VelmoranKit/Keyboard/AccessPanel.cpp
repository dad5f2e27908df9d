#include "VelmoranKit/Keyboard/AccessPanel.hpp"

#include <algorithm>
#include <utility>

#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

ui::Node AccessPanel::body(const ui::Env&) const {
    const std::shared_ptr<RunController> run = this->run;
    const auto open = openApp;
    const std::string app = this->app;
    const Connections& connections = hub ? *hub : *Connections::shared();
    const auto [title, why] = AppCatalog::needs(app, connections);
    ui::Node card = ui::view(PanelCard{"access-card", title, why, ui::view(AppTile{app, 40})});

    const bool service = AppService::of(app).has_value();
    ui::Node primary;
    if (service && AppCatalog::remedy(app, connections) == AppCatalog::Remedy::tryAgain) {
        primary = pill(Words::shown("Try again"), PillStyle::Kind::primary, "access-retry", [run] { run->again(); });
    } else if (connections.canReach() || (!service && !Assistant::isAssistant(app))) {
        const auto& phone = AppCatalog::phoneApps();
        const bool onPhone = std::any_of(phone.begin(), phone.end(), [&](const auto& info) { return info.id == app; });
        const std::string page = AppCatalog::page(app);
        primary = pill(Words::shown(onPhone ? "Allow in Velmoran" : "Open Velmoran"), PillStyle::Kind::primary,
                       "access-open", [open, page] {
                           if (open) open(page);
                       });
    } else {
        primary = pill(Words::shown("Allow permission"), PillStyle::Kind::primary, "access-allow", [open] {
            if (open) open("permissions");
        });
    }
    std::vector<ui::Node> more{
        pill(Words::shown("Skip"), PillStyle::Kind::plain, "access-skip", [run, app] { run->skip(app); })};
    return ui::view(Panel{std::move(card), ui::view(PillRow{std::move(primary), std::move(more)})});
}

ui::Node FailedPanel::body(const ui::Env&) const {
    const std::shared_ptr<RunController> run = this->run;
    const std::string line = Words::shown(message);
    ui::Node sheet = ui::view(TraceAbove{run->trace(), line, ui::view(PanelText{line, "run-error"})});
    ui::Node primary = ui::EmptyView();
    if (const auto& skill = run->skill()) {
        primary = pill(Words::shown("Try again"), PillStyle::Kind::primary, "run-retry",
                       [run, skill = *skill] { run->start(skill); });
    }
    return ui::view(Panel{std::move(sheet), ui::view(PillRow{std::move(primary), {}})});
}

}  // namespace velmoran
