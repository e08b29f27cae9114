#include "hollmar/app/game_widget.h"
#include "hollmar/platform/desktop_services.h"
#include "hollmar/shell/debug_channel.h"
#include "hollmar/shell/main_window.h"
#include "hollmar/shell/shell_services.h"

namespace hollmar {

// The game's interface fills the window; it lives as the window's content until the
// window closes.
void startInterface(ShellServices& services) {
    GameAppServices app{services.store, services.scheduler, services.clock, services.fonts.id600,
                        services.fonts.id700};
    if (services.debug) {
        DebugChannel* channel = services.debug;
        app.addCommand = [channel](const std::string& name, DebugChannel::Handler handler) {
            channel->addCommand(name, std::move(handler));
        };
    }
    app.openSite = [site = services.web.siteHomeUrl()] { open_url(site); };
    app.http = &services.http;
    app.web = services.web;
    app.update = services.update;
    auto* game = new GameWidget(std::move(app));
    services.window.setContent(game);
    game->start();
}

}  // namespace hollmar
