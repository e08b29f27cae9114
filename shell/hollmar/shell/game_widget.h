#pragma once
// The game's interface inside the window: the board's drawing surface with the screens over
// it, and everything the game controller talks to (engine service, sound, rewards layer,
// style kit, piece images, frames, pointer input). The widget is the controller's host.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "hollmar/game/game_controller.h"
#include "hollmar/game/game_host.h"
#include "hollmar/meta/player_key.h"
#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/update_check.h"
#include "hollmar/web/web_service.h"

namespace hollmar {

class AudioEngine;
class BoardPainter;
class PuzzleSession;
class EngineService;
class ReviewWorker;
class QtScreens;
namespace meta {
class MetaController;
class LayerSync;
}  // namespace meta
namespace metaui {
class QtMetaSurface;
}  // namespace metaui
namespace gamesui {
class GamesFeature;
}  // namespace gamesui
namespace style {
class StyleKit;
class Splash;
}  // namespace style

// What the game needs from the program around it.
struct GameAppServices {
    KeyValueStore& store;
    Scheduler& scheduler;  // runs on the main thread; after() may be called from any
    const Clock& clock;
    // Font ids of the registered interface font (-1: the system's face stands in).
    int fontId600 = -1;
    int fontId700 = -1;
    // Adds a command to the debug control channel; empty without a channel.
    std::function<void(const std::string& name,
                       std::function<nlohmann::json(const nlohmann::json&)> handler)>
        addCommand = {};
    // Opens the maker's web site (the main menu's brand line).
    std::function<void()> openSite = {};
    // The network for the rewards layer; null: it stays with the files it has.
    HttpClient* http = nullptr;
    WebService web = WebService();
    // The self-update check the rewards layer runs after its start; null: none.
    UpdateCheck* update = nullptr;
    // Keeps the player key protected, and the secure random source it is made from; without
    // them there is no key and no sync.
    std::shared_ptr<meta::SecretProtector> keyProtector = {};
    meta::SecureBytes secureBytes = {};
};

class GameWidget final : public QWidget, public GameHost {
  public:
    explicit GameWidget(GameAppServices services, QWidget* parent = nullptr);
    // Stores an unfinished game (the content is unloaded) and takes the interface down
    // before the child widgets go.
    ~GameWidget() override;
    GameWidget(const GameWidget&) = delete;
    GameWidget& operator=(const GameWidget&) = delete;

    // Runs the controller's start-up. Call once the widget is in its window.
    void start();

    GameController& controller() { return *controller_; }
    QtScreens* screens() const { return screens_; }
    gamesui::GamesFeature& games() { return *games_; }
    // The board as last painted, in device pixels.
    const QImage& surface() const { return surface_; }

    // ---- GameHost ----
    double windowWidth() const override;
    double windowHeight() const override;
    double pixelRatio() const override;
    void resizeSurface(int width, int height) override;
    void loadPieceImages(const PieceColorSet& colours, std::function<void()> ready) override;
    void requestFrame() override;
    void paint(double dt) override;
    void fadeSplash() override;
    void removeSplash() override;
    void capturePointer() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchWindow();
    // Selects the player key shown in the panel; false when none is shown.
    bool selectShownKey();
    // Ends a press whose release will not come (the drag is dropped, nothing is moved).
    void cancelPointer();
    double frameIntervalMs() const;

    GameAppServices services_;
    std::unique_ptr<style::StyleKit> kit_;
    std::unique_ptr<EngineService> engineService_;
    std::unique_ptr<EnginePort> engine_;
    std::unique_ptr<ReviewWorker> reviewWorker_;  // outlives the games feature
    std::unique_ptr<AudioEngine> audio_;
    std::unique_ptr<metaui::QtMetaSurface> metaSurface_;  // outlives the layer
    std::unique_ptr<meta::MetaController> meta_;
    std::unique_ptr<meta::LayerSync> layerSync_;  // goes before the layer
    std::unique_ptr<GameController> controller_;
    std::unique_ptr<PuzzleSession> puzzles_;
    std::unique_ptr<gamesui::GamesFeature> games_;  // goes before the controller
    std::unique_ptr<BoardPainter> painter_;
    QtScreens* screens_ = nullptr;  // owned by the controller
    QPointer<style::Splash> splash_;
    QPointer<QWidget> watchedWindow_;

    QImage surface_;
    double dpr_ = 1;
    QTimer frameTimer_;
    std::uint64_t imageLoads_ = 0;  // a load finishing after a later one started is dropped
    bool started_ = false;
    bool pressed_ = false;
};

}  // namespace hollmar
