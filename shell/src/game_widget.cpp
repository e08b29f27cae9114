#include "hollmar/shell/game_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTouchEvent>
#include <cmath>
#include <cstdlib>
#include <random>

#include "hollmar/art/piece_images.h"
#include "hollmar/audio/audio_engine.h"
#include "hollmar/audio/system_audio_output.h"
#include "hollmar/board/board_painter.h"
#include "hollmar/engine/engine_service.h"
#include "hollmar/game/debug_commands.h"
#include "hollmar/game/engine_port.h"
#include "hollmar/game/puzzle_commands.h"
#include "hollmar/game/puzzle_session.h"
#include "hollmar/games_ui/games_feature.h"
#include "hollmar/meta/layer_commands.h"
#include "hollmar/meta/meta_controller.h"
#include "hollmar/meta/sync.h"
#include "hollmar/meta/update_hook.h"
#include "hollmar/meta_ui/qt_meta_surface.h"
#include "hollmar/meta_views/reward_views.h"
#include "hollmar/platform/desktop_services.h"
#include "hollmar/resources/resources.h"
#include "hollmar/screens/qt_screens.h"
#include "hollmar/screens/screens_commands.h"
#include "hollmar/style/effects.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"

namespace hollmar {
namespace {

RandomSource systemRandom() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
}

}  // namespace

GameWidget::GameWidget(GameAppServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Touches come as themselves, so that the platform's cancel of a touch reaches us.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(false);
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        if (controller_) controller_->frame(services_.scheduler.now());
    });

    kit_ = std::make_unique<style::StyleKit>(services_.scheduler);
    kit_->fonts().setFromFontIds(services_.fontId600, services_.fontId700);
    // The game's engine raises the busy signal while it thinks; the review of finished games
    // waits on it, so no level plays weaker for a review in the background.
    auto busy = std::make_shared<BusySignal>();
    EngineService::Options engineOptions;
    engineOptions.busy = busy;
    engineService_ = std::make_unique<EngineService>(services_.scheduler, engineOptions);
    ReviewWorker::Options reviewOptions;
    reviewOptions.busy = busy;
    reviewWorker_ = std::make_unique<ReviewWorker>(services_.scheduler, reviewOptions);
    engine_ = std::make_unique<EngineServicePort>(*engineService_);
    audio_ =
        std::make_unique<AudioEngine>(services_.scheduler, [] { return openSystemAudioOutput(); });
    // The layer's widgets lie over the screens in the window's content; the reduce-motion
    // preference is asked once, when its particle layer is made, and answers in its time.
    metaSurface_ = std::make_unique<metaui::QtMetaSurface>(
        metaui::QtMetaSurfaceDeps{*kit_, *this, services_.scheduler, systemRandom(),
                                  [](QObject* context, std::function<void(bool)> answer) {
                                      readReducedMotion(context, std::move(answer));
                                  },
                                  metaui::parseGameList(QString::fromUtf8(settings::MORE_GAMES)),
                                  [](const std::string& address) { return open_url(address); },
                                  [](const std::string& text) { return writeClipboard(text); }});
    meta::MetaDeps metaDeps{services_.store, services_.scheduler, services_.clock,
                            services_.http,  services_.web,       *metaSurface_};
    if (services_.update) metaDeps.hooks.updateCheck = meta::updateCheckHook(*services_.update);
    if (services_.keyProtector && services_.secureBytes) {
        layerSync_ = std::make_unique<meta::LayerSync>(meta::LayerSync::Deps{
            services_.store, *services_.keyProtector, services_.secureBytes,
            meta::drivenByAutomation(QGuiApplication::platformName().toStdString(),
                                     std::getenv("HOLLMAR_AUTOMATION")),
            [](const std::string& text) {
                QClipboard* clipboard = QGuiApplication::clipboard();
                if (!clipboard) return false;
                clipboard->setText(QString::fromStdString(text));
                return clipboard->text() == QString::fromStdString(text);
            },
            [this] { return selectShownKey(); }});
        layerSync_->install(metaDeps.hooks);
    }
    meta_ = std::make_unique<meta::MetaController>(std::move(metaDeps));
    // The panel's views are built afresh from the layer's state each time they show.
    metaSurface_->setViewBuilder(
        [this](const QString& view, const metaui::ViewContext& context) -> QWidget* {
            metaui::ViewModel m = metaui::viewModelOf(context.layer);
            m.shopTab = QString::fromStdString(context.layer.shopTab());
            m.windowWidth = width();
            if (layerSync_ && layerSync_->key().keyOn()) {
                const std::string key = layerSync_->key().displayKey();
                if (!key.empty()) m.playerKey = QString::fromStdString(key);
            }
            return metaui::buildView(context.kit, view, m, context.act);
        });

    GameDeps deps{
        services_.scheduler,
        services_.store,
        *audio_,
        *engine_,
        *meta_,
        *this,
        [this](SaveRecord& save, Act& act) {
            ScreensDeps screensDeps{*kit_, *this, *audio_, services_.clock, services_.openSite};
            screensDeps.menuBar = [this]() -> QWidget* {
                const std::any bar = meta_->menuBar();
                const auto* widget = std::any_cast<QWidget*>(&bar);
                return widget ? *widget : nullptr;
            };
            screensDeps.openGames = [this] {
                if (games_) games_->openList();
            };
            screensDeps.replayGame = [this] {
                if (games_) games_->replayLast();
            };
            screensDeps.extendResult = [this](ResultSlots& extras) {
                metaSurface_->extendResult(QString::fromStdString(extras.result.title),
                                           extras.share, extras.more);
            };
            auto screens = std::make_unique<QtScreens>(std::move(screensDeps), save, act);
            screens_ = screens.get();
            return screens;
        },
        systemRandom()};
    controller_ = std::make_unique<GameController>(std::move(deps));
    puzzles_ = std::make_unique<PuzzleSession>(*controller_, services_.clock);
    // Finished games are kept, listed and replayed; nothing of them is read at start.
    games_ = std::make_unique<gamesui::GamesFeature>(
        gamesui::GamesFeatureDeps{*kit_, *this, services_.store, services_.clock, *audio_,
                                  *controller_, reviewWorker_.get(), &services_.scheduler});
    painter_ = std::make_unique<BoardPainter>(controller_->view());
    painter_->setCoordFont(kit_->font(12));
}

GameWidget::~GameWidget() {
    layerSync_.reset();  // answers that come later find no sync
    frameTimer_.stop();
    qApp->removeEventFilter(this);
    // The content is unloaded: an unfinished game reaches the store first.
    if (started_) controller_->hidden();
    // The screens' widgets are children of this widget: take them down while it stands.
    puzzles_.reset();
    games_.reset();
    reviewWorker_.reset();  // a review under way is abandoned; it stays waiting in the store
    controller_.reset();
    painter_.reset();
    engineService_.reset();
}

void GameWidget::start() {
    if (started_) return;
    started_ = true;
    watchWindow();
    controller_->start();
    // Reviews the last close cut short go on in the background.
    games_->resumeReviews();
    // The splash lies over everything and keeps its own time (gone at 1.8 s, or at once
    // in debug mode).
    auto* splash = new style::Splash(*kit_, this, controller_->debugMode());
    if (auto logo = loadResource("/orvane-logo.svg"))
        splash->setLogoSvg(QByteArray(logo->bytes.data(), qsizetype(logo->bytes.size())));
    splash->setGeometry(rect());
    splash->show();
    splash->raise();
    splash_ = splash;

    if (services_.addCommand) {
        addGameCommands(services_.addCommand, *controller_);
        addPuzzleCommands(services_.addCommand, *controller_);
        games_->addCommands(services_.addCommand);
        if (screens_)
            addScreensCommands(services_.addCommand, *screens_,
                               metaui::overlayControls(*metaSurface_));
        if (meta_->debugMode()) {
            meta::addLayerCommands(services_.addCommand, *meta_);
            metaui::addLayerPanelCommands(services_.addCommand, *meta_, *metaSurface_);
        }
        if (meta_->debugMode() && layerSync_)
            meta::addKeyCommands(services_.addCommand, *layerSync_);
        services_.addCommand("engine", [this](const nlohmann::json&) {
            return nlohmann::json{{"usingWorker", engineService_->usingWorker()}};
        });
    }
}

// Where the clipboard cannot be written, the key shown in the panel is selected so the
// player can copy it themselves.
bool GameWidget::selectShownKey() {
    QWidget* content = metaSurface_->panelOpen() ? metaSurface_->panel()->content() : nullptr;
    auto* key = content ? content->findChild<QLabel*>(QStringLiteral("playerKey")) : nullptr;
    if (!key || !key->isVisibleTo(content) || key->text().isEmpty()) return false;
    key->setFocus(Qt::OtherFocusReason);
    key->setSelection(0, int(key->text().size()));
    return true;
}

void GameWidget::watchWindow() {
    // The application-wide filter sees the window's own events too.
    QWidget* top = window();
    if (top && top != this) watchedWindow_ = top;
    qApp->installEventFilter(this);
}

bool GameWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchEnd:
        case QEvent::KeyPress:
        case QEvent::TabletPress: {
            // Any press in our window wakes the audio, before anyone handles it.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->window() == window() && audio_) audio_->unlock();
            break;
        }
        case QEvent::Hide:
        case QEvent::Close:
            if (watched == watchedWindow_ && started_) {
                controller_->hidden();
                if (layerSync_) layerSync_->windowHidden();
                if (audio_) audio_->setVisible(false);
            }
            break;
        case QEvent::Show:
            if (watched == watchedWindow_ && audio_ && !watchedWindow_->isMinimized())
                audio_->setVisible(true);
            break;
        case QEvent::WindowStateChange:
            if (watched == watchedWindow_ && started_ && watchedWindow_->isMinimized()) {
                controller_->hidden();
                if (layerSync_) layerSync_->windowHidden();
                if (audio_) audio_->setVisible(false);
            } else if (watched == watchedWindow_ && audio_ && watchedWindow_->isVisible()) {
                audio_->setVisible(true);  // restored
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- GameHost ----

double GameWidget::windowWidth() const {
    return width();
}
double GameWidget::windowHeight() const {
    return height();
}
double GameWidget::pixelRatio() const {
    return devicePixelRatioF();
}

void GameWidget::resizeSurface(int w, int h) {
    if (surface_.width() == w && surface_.height() == h) return;
    surface_ = QImage(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    surface_.fill(style::palette::bg);
    if (splash_) splash_->setGeometry(rect());
}

void GameWidget::loadPieceImages(const PieceColorSet& colours, std::function<void()> ready) {
    const std::uint64_t load = ++imageLoads_;
    hollmar::loadPieceImages(colours, this,
                             [this, load, ready = std::move(ready)](PieceImages imgs) {
                                 if (load != imageLoads_) return;  // a newer set is coming
                                 painter_->setImgs(std::move(imgs));
                                 ready();
                             });
}

double GameWidget::frameIntervalMs() const {
    const QScreen* s = screen();
    const double rate = s ? s->refreshRate() : 60;
    return 1000.0 / (rate >= 20 && rate <= 500 ? rate : 60);
}

void GameWidget::requestFrame() {
    if (!frameTimer_.isActive()) frameTimer_.start(int(std::lround(frameIntervalMs())));
}

void GameWidget::paint(double dt) {
    if (surface_.isNull()) return;
    dpr_ = controller_->view().dpr;  // the ratio the surface was sized with
    QPainter p(&surface_);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr_, dpr_);
    painter_->render(p, dt);
    p.end();
    update();
}

// The kit's splash keeps its own clock with the same moments.
void GameWidget::fadeSplash() {}
void GameWidget::removeSplash() {}

// A pressed mouse button (or the touch or pen it stands for) already sends every later
// event to this widget until it is released, even outside it.
void GameWidget::capturePointer() {}

// ---- Qt events ----

void GameWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (surface_.isNull()) {
        p.fillRect(rect(), style::palette::bg);
        return;
    }
    // Drawn at its own pixel size: no scaling and no copy of the surface.
    style::drawCovering(p, event->region(), surface_, dpr_);
}

void GameWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (started_) controller_->relayout();
    if (splash_) splash_->setGeometry(rect());
}

void GameWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    controller_->pointerPress(event->position().x(), event->position().y());
}

void GameWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    controller_->pointerMove(event->position().x(), event->position().y());
}

void GameWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    controller_->pointerRelease(event->position().x(), event->position().y());
}

void GameWidget::cancelPointer() {
    if (!pressed_) return;
    pressed_ = false;
    controller_->pointerCancel();
}

bool GameWidget::event(QEvent* event) {
    switch (event->type()) {
        // A touch on the board stands for the mouse: its first point presses, moves and
        // releases; the platform's cancel of it cancels.
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            auto* touch = static_cast<QTouchEvent*>(event);
            if (touch->points().isEmpty()) break;
            const QEventPoint& point = touch->points().front();
            const QPointF at = point.position();
            if (event->type() == QEvent::TouchBegin) {
                pressed_ = true;
                controller_->pointerPress(at.x(), at.y());
            } else if (event->type() == QEvent::TouchUpdate && pressed_) {
                controller_->pointerMove(at.x(), at.y());
            } else if (event->type() == QEvent::TouchEnd && pressed_) {
                pressed_ = false;
                controller_->pointerRelease(at.x(), at.y());
            }
            event->accept();
            return true;
        }
        // A press whose release will never come: the touch was cancelled, the window lost
        // the input to another one, or the board went away.
        case QEvent::TouchCancel:
        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            cancelPointer();
            if (event->type() == QEvent::TouchCancel) {
                event->accept();
                return true;
            }
            break;
        // Moved to a display with another scale factor: the surface is sized in device
        // pixels, so lay out again for the new ratio.
        case QEvent::ScreenChangeInternal:
            if (started_ && devicePixelRatioF() != controller_->view().dpr) controller_->relayout();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

}  // namespace hollmar
