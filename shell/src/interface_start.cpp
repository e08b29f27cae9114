/*
 * Packs the shell's services into the bundle the game widget takes, then creates the widget, hands
 * it to the window and starts it. The bundle borrows from the shell through pointers and
 * references, so those services must outlive the widget.
 */
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/desktop_services.h"
#include "hollmar/platform/secure_random.h"
#include "hollmar/shell/debug_channel.h"
#include "hollmar/shell/game_widget.h"
#include "hollmar/shell/main_window.h"
#include "hollmar/shell/shell_services.h"

namespace hollmar {

namespace {

// The player key's protection is the platform's data protector.
class ProtectorForKey final : public meta::SecretProtector {
  public:
    explicit ProtectorForKey(DataProtector& protector) : protector_(protector) {}
    std::optional<std::string> protect(std::string_view plain) override {
        return protector_.protect(plain);
    }
    std::optional<std::string> unprotect(std::string_view stored) override {
        return protector_.unprotect(stored);
    }

  private:
    DataProtector& protector_;
};

}  // namespace

// The game's interface fills the window; it lives as the window's content until the
// window closes.
void startInterface(ShellServices& services) {
    GameAppServices app{services.store, services.scheduler, services.clock, services.fonts.id600,
                        services.fonts.id700};
    // Without a debug channel addCommand stays empty, and the widget's start() then registers no
    // commands.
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
    // The bundle shares ownership of the adapter, but the adapter only refers to the shell's
    // protector.
    app.keyProtector = std::make_shared<ProtectorForKey>(services.protector);
    app.secureBytes = [](std::size_t n) { return secureRandomBytes(n); };
    auto* game = new GameWidget(std::move(app));
    // The content must be set before start(): that call looks up the enclosing window to watch for
    // hiding and minimizing, and finds it only once the widget has a parent.
    services.window.setContent(game);
    game->start();
}

}  // namespace hollmar
